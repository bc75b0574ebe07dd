"""The value kinds a property holds, and the wrappers that name a kind exactly."""

from __future__ import annotations

import datetime as _dt
import decimal as _decimal
import enum
import operator
import struct
import collections.abc
from typing import Any, ClassVar, TypeVar


class Kind(enum.IntEnum):
    """A value's kind, by its automation type code."""

    EMPTY = 0
    NULL = 1
    INTEGER = 2  # 16-bit signed
    LONG = 3  # 32-bit signed
    SINGLE = 4
    DOUBLE = 5
    CURRENCY = 6
    DATE = 7
    STRING = 8
    OBJECT = 9
    ERROR = 10
    BOOLEAN = 11
    VARIANT = 12
    UNKNOWN = 13
    DECIMAL = 14
    SBYTE = 16
    BYTE = 17
    UINTEGER = 18
    ULONG = 19
    LONGLONG = 20
    ULONGLONG = 21
    INT = 22
    UINT = 23


_E = TypeVar("_E", bound="_Exact")


class _Exact(int):
    """An integer of one exact kind; arithmetic gives plain ints."""

    __slots__ = ()
    kind: ClassVar[Kind]
    low: ClassVar[int]
    high: ClassVar[int]

    def __new__(cls: type[_E], value: Any = 0) -> _E:
        number = int.__new__(cls, operator.index(value))
        if not cls.low <= number <= cls.high:
            raise OverflowError(f"{cls.__name__} holds {cls.low}..{cls.high}, not {int(number)}")
        return number

    def __repr__(self) -> str:
        return f"{type(self).__name__}({int(self)})"


class SByte(_Exact):
    """8-bit signed integer."""

    __slots__ = ()
    kind = Kind.SBYTE
    low = -(1 << 7)
    high = (1 << 7) - 1


class Byte(_Exact):
    """8-bit unsigned integer."""

    __slots__ = ()
    kind = Kind.BYTE
    low = 0
    high = (1 << 8) - 1


class Integer(_Exact):
    """16-bit signed integer."""

    __slots__ = ()
    kind = Kind.INTEGER
    low = -(1 << 15)
    high = (1 << 15) - 1


class UInteger(_Exact):
    """16-bit unsigned integer."""

    __slots__ = ()
    kind = Kind.UINTEGER
    low = 0
    high = (1 << 16) - 1


class Long(_Exact):
    """32-bit signed integer."""

    __slots__ = ()
    kind = Kind.LONG
    low = -(1 << 31)
    high = (1 << 31) - 1


class ULong(_Exact):
    """32-bit unsigned integer."""

    __slots__ = ()
    kind = Kind.ULONG
    low = 0
    high = (1 << 32) - 1


class LongLong(_Exact):
    """64-bit signed integer."""

    __slots__ = ()
    kind = Kind.LONGLONG
    low = -(1 << 63)
    high = (1 << 63) - 1


class ULongLong(_Exact):
    """64-bit unsigned integer."""

    __slots__ = ()
    kind = Kind.ULONGLONG
    low = 0
    high = (1 << 64) - 1


class Int(_Exact):
    """The machine int (32-bit signed)."""

    __slots__ = ()
    kind = Kind.INT
    low = -(1 << 31)
    high = (1 << 31) - 1


class UInt(_Exact):
    """The machine unsigned int (32-bit)."""

    __slots__ = ()
    kind = Kind.UINT
    low = 0
    high = (1 << 32) - 1


class Boolean(int):
    """A Boolean by its 16 bits: -1 is True, 0 False; reads give bool for those two."""

    __slots__ = ()
    kind: ClassVar[Kind] = Kind.BOOLEAN

    def __new__(cls, bits: Any = 0) -> Boolean:
        if isinstance(bits, bool):
            bits = -1 if bits else 0
        number = int.__new__(cls, operator.index(bits))
        if not -(1 << 15) <= number < (1 << 15):
            raise OverflowError(f"Boolean holds 16 bits, not {int(number)}")
        return number

    def __bool__(self) -> bool:
        return int(self) != 0

    def __repr__(self) -> str:
        return f"Boolean({int(self)})"


class ErrorValue(int):
    """An error value (its 32-bit status code, read as unsigned)."""

    __slots__ = ()
    kind: ClassVar[Kind] = Kind.ERROR

    def __new__(cls, code: Any = 0) -> ErrorValue:
        number = operator.index(code)
        if not -(1 << 31) <= number < (1 << 32):
            raise OverflowError(f"an error code holds 32 bits, not {number}")
        return int.__new__(cls, number & 0xFFFFFFFF)

    def __repr__(self) -> str:
        return f"ErrorValue(0x{int(self):08X})"


def _double_bits(value: float) -> int:
    bits: int = struct.unpack("<Q", struct.pack("<d", value))[0]
    return bits


def _double_of_bits(bits: int) -> float:
    value: float = struct.unpack("<d", struct.pack("<Q", bits))[0]
    return value


def _single_bits_of(value: float) -> int:
    # NaNs by hand: a float conversion would quiet a signalling one.
    if value != value:
        bits = _double_bits(value)
        mantissa = (bits >> 29) & 0x7FFFFF or 0x400000
        return ((bits >> 63) << 31) | 0x7F800000 | mantissa
    word: int = struct.unpack("<I", struct.pack("<f", value))[0]
    return word


def _double_of_single_bits(word: int) -> float:
    if (word & 0x7F800000) == 0x7F800000 and (word & 0x7FFFFF) != 0:
        return _double_of_bits(((word >> 31) << 63) | (0x7FF << 52) | ((word & 0x7FFFFF) << 29))
    value: float = struct.unpack("<f", struct.pack("<I", word))[0]
    return value


class Single(float):
    """A 32-bit float. Its value is the nearest single; `bits` and `from_bits` are exact."""

    __slots__ = ()
    kind: ClassVar[Kind] = Kind.SINGLE

    def __new__(cls, value: Any = 0.0) -> Single:
        if isinstance(value, Single):
            return float.__new__(cls, float(value))
        return float.__new__(cls, _double_of_single_bits(_single_bits_of(float(value))))

    @classmethod
    def from_bits(cls, bits: int) -> Single:
        if not 0 <= bits < (1 << 32):
            raise OverflowError("a single holds 32 bits")
        return float.__new__(cls, _double_of_single_bits(bits))

    @property
    def bits(self) -> int:
        return _single_bits_of(float(self))

    def __repr__(self) -> str:
        return f"Single({float(self)!r})"


_DATE_ZERO = _dt.datetime(1899, 12, 30)
_DAY = _dt.timedelta(days=1)


class Date(float):
    """A date as days since 1899-12-30, the time of day as the fraction.

    Before that day the fraction still counts forward from midnight: -1.25 is
    1899-12-29 06:00.
    """

    __slots__ = ()
    kind: ClassVar[Kind] = Kind.DATE

    def __new__(cls, days: Any = 0.0) -> Date:
        if isinstance(days, _dt.date):
            return cls.from_datetime(days)
        return float.__new__(cls, float(days))

    @classmethod
    def from_datetime(cls, moment: _dt.date) -> Date:
        if not isinstance(moment, _dt.datetime):
            moment = _dt.datetime(moment.year, moment.month, moment.day)
        if moment.tzinfo is not None:
            raise ValueError("a Date holds local time: pass a naive datetime")
        span = moment - _DATE_ZERO
        whole = span.days
        fraction = (span - _dt.timedelta(days=whole)) / _DAY
        return float.__new__(cls, whole - fraction if whole < 0 else whole + fraction)

    def to_datetime(self) -> _dt.datetime:
        days = float(self)
        whole = int(days)
        fraction = abs(days - whole)
        return _DATE_ZERO + _dt.timedelta(days=whole) + _dt.timedelta(days=fraction)

    def __repr__(self) -> str:
        return f"Date({float(self)!r})"


_CURRENCY_STEP = _decimal.Decimal(1).scaleb(-4)
_CURRENCY_CONTEXT = _decimal.Context(prec=40)


class Currency(_decimal.Decimal):
    """Money: a 64-bit integer count of ten-thousandths. Refuses what it cannot hold exactly."""

    __slots__ = ()
    kind: ClassVar[Kind] = Kind.CURRENCY

    def __new__(cls, value: Any = 0) -> Currency:
        if isinstance(value, float):
            value = repr(value)
        exact = _decimal.Decimal(value)
        if not exact.is_finite():
            raise ValueError(f"Currency cannot hold {exact}")
        scaled = exact.scaleb(4, _CURRENCY_CONTEXT)
        if scaled != scaled.to_integral_value(context=_CURRENCY_CONTEXT):
            raise ValueError(f"Currency holds 4 decimal places, not {exact}")
        if not -(1 << 63) <= int(scaled) < (1 << 63):
            raise OverflowError(f"Currency cannot hold {exact}")
        return _decimal.Decimal.__new__(cls, exact.quantize(_CURRENCY_STEP, context=_CURRENCY_CONTEXT))

    @classmethod
    def from_scaled(cls, scaled: int) -> Currency:
        return cls(_decimal.Decimal(operator.index(scaled)).scaleb(-4, _CURRENCY_CONTEXT))

    @property
    def scaled(self) -> int:
        return int(self.scaleb(4, _CURRENCY_CONTEXT))

    def __repr__(self) -> str:
        return f"Currency('{_decimal.Decimal.__str__(self)}')"


class _Singleton:
    __slots__ = ()
    _name: ClassVar[str]

    def __repr__(self) -> str:
        return f"tavelind.{self._name}"

    def __bool__(self) -> bool:
        return False

    def __reduce__(self) -> str:
        return self._name


class NullType(_Singleton):
    """The Null value (a database null); `tavelind.Null` is its only instance."""

    __slots__ = ()
    _name = "Null"
    kind: ClassVar[Kind] = Kind.NULL


class EmptyType(_Singleton):
    """Empty written explicitly; reads give None."""

    __slots__ = ()
    _name = "Empty"
    kind: ClassVar[Kind] = Kind.EMPTY


Null = NullType()
Empty = EmptyType()


class NullStringType(str):
    """The null string: equal to "" yet kept apart from it."""

    __slots__ = ()
    kind: ClassVar[Kind] = Kind.STRING

    def __repr__(self) -> str:
        return "tavelind.NullString"

    def __reduce__(self) -> str:
        return "NullString"


NullString = NullStringType("")

# A left-out optional argument.
Missing = ErrorValue(0x80020004)


def _count(bounds: collections.abc.Sequence[tuple[int, int]]) -> int:
    total = 1
    for _, count in bounds:
        total *= count
    return total


class Array:
    """An array of one element kind with any bounds.

    `elements` lie in storage order: the first dimension's index varies
    fastest. `bounds` holds (lower bound, count) per dimension, the first
    dimension first. A plain list is an array of variants with one
    dimension from 0; use Array for anything else.
    """

    __slots__ = ("kind", "elements", "bounds")

    def __init__(self, kind: Kind | int, elements: collections.abc.Iterable[Any],
                 bounds: collections.abc.Sequence[tuple[int, int]] | None = None) -> None:
        self.kind = Kind(kind)
        self.elements = list(elements)
        if bounds is None:
            bounds = ((0, len(self.elements)),)
        self.bounds = tuple((operator.index(low), operator.index(count)) for low, count in bounds)
        if not self.bounds:
            raise ValueError("an array has at least one dimension")
        if any(count < 0 for _, count in self.bounds):
            raise ValueError("a dimension's count is not negative")
        if _count(self.bounds) != len(self.elements):
            raise ValueError(f"the bounds hold {_count(self.bounds)} elements, "
                             f"not {len(self.elements)}")

    def __eq__(self, other: object) -> bool:
        if not isinstance(other, Array):
            return NotImplemented
        return (self.kind, self.bounds, self.elements) == (other.kind, other.bounds, other.elements)

    __hash__ = None  # type: ignore[assignment]

    def __len__(self) -> int:
        return len(self.elements)

    def __repr__(self) -> str:
        return f"Array({self.kind!s}, {self.elements!r}, bounds={self.bounds!r})"


def _decimal_parts(value: _decimal.Decimal) -> tuple[int, int, int, int]:
    """(negative, scale, high 32 bits, low 64 bits) of a Decimal the 96-bit form holds exactly."""
    if not value.is_finite():
        raise ValueError(f"a Decimal value cannot hold {value}")
    sign, digits, exponent = value.as_tuple()
    assert isinstance(exponent, int)
    mantissa = int("".join(map(str, digits)) or "0")
    if exponent > 0:
        mantissa *= 10 ** exponent
        exponent = 0
    scale = -exponent
    # Trailing zeros beyond 28 places carry nothing: drop them.
    while scale > 28 and mantissa % 10 == 0:
        mantissa //= 10
        scale -= 1
    if scale > 28:
        raise ValueError(f"a Decimal value holds 28 decimal places, not {value}")
    if mantissa >= 1 << 96:
        raise OverflowError(f"a Decimal value holds 96 bits, not {value}")
    return sign, scale, mantissa >> 64, mantissa & ((1 << 64) - 1)


def _decimal_of_parts(negative: int, scale: int, high: int, low: int) -> _decimal.Decimal:
    mantissa = (high << 64) | low
    return _decimal.Decimal((negative, tuple(map(int, str(mantissa))), -scale))


def _days_of(moment: _dt.date) -> float:
    return float(Date.from_datetime(moment))
