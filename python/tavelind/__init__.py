"""tavelind: an in-memory store of ordered types of ordered objects, typed for Python.

A Store holds types, each an ordered list of objects; an object is a numbered
list of name/value properties. The store's own members keep their names and
1-based positions (AddNew, Choose, Delete, Search, Copy, Move, ErrorCode,
TypeCount, CurrentTypeIndex, clsObject, ...). Beside them, Python forms:

    store = tavelind.Store()
    shop = store.types.append()                  # a type, store.types[0]
    apple = shop.append({"name": "apple", "price": tavelind.Currency("0.45")})
    apple["colour"] = "red"                      # appended: not there yet
    hit = store.search({"colour": "red"})        # Hit(0, 0, 2, <object>)

Positions. Python forms index from 0 and take negative indexes from the end,
as sequences do: store.types[i] is the store's type i + 1, type[j] its object
j + 1, obj[k] its property k + 1. Out of range is IndexError (no warning box).
Hits and UnsavableValueError positions are 0-based too.

Iteration walks the membership as it was when the iterator was made and holds
each member: a loop that deletes, moves or adds objects or types visits every
original member exactly once (a deleted one still, as the object it is) and
never one added meanwhile.

Values, both ways (a read gives back what writes the same kind and bits):

    Python written              stored as            read back as
    None, Empty                 Empty                None
    Null                        Null                 Null
    bool                        Boolean (-1 / 0)     bool
    Boolean(bits)               Boolean, 16 bits     bool for -1/0, else Boolean
    int  -2**31..2**31-1        Long (I4)            int
    int  other, to 2**63-1      LongLong (I8)        int
    int  2**63..2**64-1         ULongLong (UI8)      int
    SByte Byte Integer UInteger I1 UI1 I2 UI2        the same wrapper
    Long ULong Int UInt         I4 UI4 INT UINT      the wrapper (Long: int)
    LongLong ULongLong          I8 UI8               the wrapper inside the
                                                     ranges plain int takes
                                                     other kinds for, else int
    float                       Double (R8)          float, every bit
    Single                      Single (R4)          Single (bits exact)
    Currency                    Currency             Currency (int64 / 10 000)
    Date, datetime, date        Date (days, double)  Date (float days)
    decimal.Decimal             Decimal (96 bits)    decimal.Decimal
    ErrorValue(code)            Error                ErrorValue
    str                         String (UTF-16)      str
    NullString                  null string          NullString
    list, tuple                 array of variants,   list
                                one dimension from 0
    Array(kind, elements, bnd)  array of that kind   Array (lists for the
                                                     plain case)
    Reference                   object reference     Reference

str keeps every UTF-16 code unit: lone surrogates are written and read as
single code points (as the "surrogatepass" codec does).

Faults. The store's anticipated faults show their warning box (on standard
error when no graphical host installed a presenter) and record ErrorCode, as
the C++ API does: Store(faults="box"), the default. faults="raise" raises
FaultError(code, text) after the operation did what it does on a fault
(cursor reset, ErrorCode recorded); faults="quiet" only records ErrorCode.
faults is the store's own fault mode (SetFaultMode): every object it holds
reports in it; an object that leaves the store keeps the mode it had.

Threads. A store, its types and objects belong to the thread that made the
store: any use from another thread raises WrongThreadError and does nothing.
Saving, loading, JSON exchange, search and copy run without the interpreter
lock; that check keeps every other thread out of the store meanwhile.
"""

from __future__ import annotations

from ._errors import (AutomationError, CountOverflowError, Error, FaultError, StoreError,
                      StoreFileError, StoreFormatError, TypeMismatchError, UnsavableValueError,
                      UnstorableValueError, WrongThreadError)
from ._hit import Hit
from ._kinds import (Array, Boolean, Byte, Currency, Date, Empty, EmptyType, ErrorValue, Int,
                     Integer, Kind, Long, LongLong, Missing, Null, NullString, NullStringType,
                     NullType, SByte, Single, UInt, UInteger, ULong, ULongLong)
from ._tavelind import Object, Reference, Store, Type, Types

__all__ = [
    "Array", "AutomationError", "Boolean", "Byte", "CountOverflowError", "Currency", "Date",
    "Empty", "EmptyType", "Error", "ErrorValue", "FaultError", "Hit", "Int", "Integer", "Kind",
    "Long", "LongLong", "Missing", "Null", "NullString", "NullStringType", "NullType", "Object",
    "Reference", "SByte", "Single", "Store", "StoreError", "StoreFileError", "StoreFormatError",
    "Type", "TypeMismatchError", "Types", "UInt", "UInteger", "ULong", "ULongLong",
    "UnsavableValueError", "UnstorableValueError", "WrongThreadError",
]
