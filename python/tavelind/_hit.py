"""What a search found."""

from __future__ import annotations

from typing import Any
import typing


class Hit(typing.NamedTuple):
    """A search's find, 0-based: the property that met the last criterion, and its object."""

    type_index: int
    object_index: int
    property_index: int
    object: Any
