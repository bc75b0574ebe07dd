"""Late-bound calls on automation objects: any class registered with the
automation runtime, by program identifier, through IDispatch.

    import automation
    store = automation.Dispatch("Tavelind.clsKestrum")
    store.AddNew()
    print(store.TypeCount)

An object belongs to the thread that created it; calls from any other
thread fail with AutomationError 0x8001010E (RPC_E_WRONG_THREAD).
"""

from ._values import (AutomationError, ByRef, Currency, Error, Missing, Null, NullType)
from ._automation import Dispatch, Enumerator, Member, Object, Unknown

# Shown, pickled and checked as automation's own.
for _kind in (AutomationError, ByRef, Currency, Error, NullType):
    _kind.__module__ = __name__
del _kind

__all__ = [
    "AutomationError",
    "ByRef",
    "Currency",
    "Dispatch",
    "Enumerator",
    "Error",
    "Member",
    "Missing",
    "Null",
    "NullType",
    "Object",
    "Unknown",
]
