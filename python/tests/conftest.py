import struct
from typing import Any

import pytest

import tavelind


@pytest.fixture
def store() -> tavelind.Store:
    return tavelind.Store()


@pytest.fixture
def obj(store: tavelind.Store) -> tavelind.Object:
    return store.types.append().append({"x": None})


def bits(value: Any) -> Any:
    """A value's identity down to the bits: kind, and floats by their bit pattern."""
    if isinstance(value, float):
        return type(value), struct.pack("<d", value)
    if isinstance(value, list):
        return list, [bits(v) for v in value]
    if isinstance(value, tavelind.Array):
        return tavelind.Array, value.kind, value.bounds, [bits(v) for v in value.elements]
    return type(value), value
