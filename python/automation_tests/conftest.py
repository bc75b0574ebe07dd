"""A private registry for the whole run: the built library and the fake
server registered, with the built regsvr, into a temporary XDG_DATA_HOME,
before any object is created."""

import ctypes
import os
import shutil
import subprocess
import tempfile
from typing import Iterator

import pytest

SERVER = os.environ["TAVELIND_SERVER"]
REGSVR = os.environ["TAVELIND_REGSVR"]
FAKE_SERVER = os.environ["AUTOMATION_FAKE_SERVER"]

_root = tempfile.mkdtemp(prefix="automation-python-")
os.environ["XDG_DATA_HOME"] = os.path.join(_root, "data")
# No machine-wide records: only what this run registers is found.
os.environ["XDG_DATA_DIRS"] = os.path.join(_root, "machine")
for _library in (SERVER, FAKE_SERVER):
    subprocess.run([REGSVR, _library], check=True, stdout=subprocess.DEVNULL)


def pytest_unconfigure(config: pytest.Config) -> None:
    shutil.rmtree(_root, ignore_errors=True)


@pytest.fixture
def store():  # type: ignore[no-untyped-def]
    import automation
    return automation.Dispatch("Tavelind.clsKestrum")


@pytest.fixture
def current(store):  # type: ignore[no-untyped-def]
    """A store's current object: one type, one object of four properties."""
    store.AddNew()
    store.AddNew(1, 1)
    obj = store.clsObject
    obj.CurrentObjectPropertyCount = 4
    return obj


@pytest.fixture
def collection():  # type: ignore[no-untyped-def]
    import automation
    return automation.Dispatch("AutomationTest.Collection")


def fake_live_objects() -> int:
    """How many of the fake server's objects are still referenced."""
    library = ctypes.CDLL(FAKE_SERVER)
    library.FakeServerLiveObjects.restype = ctypes.c_long
    return int(library.FakeServerLiveObjects())


def tavelind_can_unload() -> bool:
    """Whether no Tavelind object is alive (DllCanUnloadNow answers S_OK)."""
    library = ctypes.CDLL(SERVER)
    library.DllCanUnloadNow.restype = ctypes.c_int32
    return library.DllCanUnloadNow() == 0


@pytest.fixture
def no_objects_left() -> Iterator[None]:
    """Fails the test when it leaves any object of either server alive."""
    import gc
    gc.collect()
    assert fake_live_objects() == 0
    assert tavelind_can_unload()
    yield
    gc.collect()
    assert fake_live_objects() == 0, "the fake server's objects were not all released"
    assert tavelind_can_unload(), "Tavelind objects were not all released"
