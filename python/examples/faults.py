"""The store's faults: its warning box by default, or raised, or only recorded."""

import tavelind

store = tavelind.Store(faults="raise")
try:
    store.Choose(1, 1)  # no type yet
except tavelind.FaultError as fault:
    assert fault.code == 2 and store.ErrorCode == 2

store.faults = "quiet"
assert not store.Delete(1, 0)
assert store.ErrorCode == 4
