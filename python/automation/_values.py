"""The value kinds of automation variants that Python has no type of its own for."""

from __future__ import annotations

import datetime
import decimal
import math
from typing import Any, Optional, Tuple, Union

_FACILITY_TEXT = {
    0x80004001: "not implemented",
    0x80004002: "no such interface",
    0x80004003: "null pointer",
    0x80004005: "unspecified failure",
    0x8007000E: "out of memory",
    0x80070005: "access denied",
    0x80070057: "invalid argument",
    0x80020003: "member not found",
    0x80020004: "parameter not found",
    0x80020005: "type mismatch",
    0x80020006: "unknown name",
    0x80020007: "no named arguments",
    0x80020008: "bad variable type",
    0x80020009: "exception occurred",
    0x8002000A: "out of present range",
    0x8002000B: "invalid index",
    0x8002000E: "invalid number of parameters",
    0x8002000F: "parameter not optional",
    0x80040154: "class not registered",
    0x800401F3: "invalid class string",
    0x800401F8: "library of the class not found",
    0x8001010E: "the object belongs to another thread",
}


def _unsigned32(value: int) -> int:
    return value & 0xFFFFFFFF


class AutomationError(Exception):
    """A failure reported by an automation object or by the runtime.

    ``hresult`` is the status of the call (0x80020009 when the object raised
    an exception), ``code`` the object's own error code (``EXCEPINFO.scode``,
    or its ``wCode``; else the status again), ``description`` and ``source``
    what the object said, and ``arg_index`` the position of the argument at
    fault when the object named one. Status codes are unsigned 32-bit numbers.
    """

    hresult: int
    code: int
    description: str
    source: str
    arg_index: Optional[int]

    def __init__(self, hresult: int, description: str = "", source: str = "",
                 code: Optional[int] = None, arg_index: Optional[int] = None) -> None:
        self.hresult = _unsigned32(hresult)
        self.code = self.hresult if code is None else _unsigned32(code)
        self.description = description
        self.source = source
        self.arg_index = arg_index
        super().__init__(str(self))

    def __str__(self) -> str:
        text = self.description or _FACILITY_TEXT.get(self.code) \
            or _FACILITY_TEXT.get(self.hresult, "automation failure")
        where = f"{self.source}: " if self.source else ""
        code = f"0x{self.code:08X}"
        if self.code != self.hresult:
            code += f", status 0x{self.hresult:08X}"
        return f"{where}{text} ({code})"


class NullType:
    """The automation Null (``VT_NULL``): a value known to be absent."""

    _instance: Optional["NullType"] = None

    def __new__(cls) -> "NullType":
        if cls._instance is None:
            cls._instance = super().__new__(cls)
        return cls._instance

    def __repr__(self) -> str:
        return "automation.Null"

    def __bool__(self) -> bool:
        return False

    def __reduce__(self) -> str:
        return "Null"


Null = NullType()


class Error:
    """An error value (``VT_ERROR``) holding a status code."""

    __slots__ = ("scode",)
    scode: int

    def __init__(self, scode: int) -> None:
        object.__setattr__(self, "scode", _unsigned32(int(scode)))

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError("automation.Error is immutable")

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Error) and other.scode == self.scode

    def __hash__(self) -> int:
        return hash(("automation.Error", self.scode))

    def __repr__(self) -> str:
        return f"automation.Error(0x{self.scode:08X})"


# A left-out optional argument, for a place before others that are given.
Missing = Error(0x80020004)

_CY_SCALE = 10_000
_INT64 = (-(1 << 63), (1 << 63) - 1)


class Currency:
    """A currency amount (``VT_CY``): a 64-bit count of ten-thousandths."""

    __slots__ = ("_units",)
    _units: int

    def __init__(self, value: Union[int, str, decimal.Decimal, "Currency"]) -> None:
        if isinstance(value, Currency):
            units = value._units
        else:
            if isinstance(value, float):
                raise TypeError("a Currency is made from an int, a str or a Decimal, not a float")
            amount = decimal.Decimal(value)
            if not amount.is_finite():
                raise ValueError(f"a Currency must be finite, not {amount}")
            scaled = amount * _CY_SCALE
            if scaled != scaled.to_integral_value():
                raise ValueError(f"a Currency has at most four decimal places: {amount}")
            units = int(scaled)
        if not _INT64[0] <= units <= _INT64[1]:
            raise OverflowError(f"a Currency lies within ±922337203685477.5807: {value}")
        object.__setattr__(self, "_units", units)

    @classmethod
    def from_units(cls, units: int) -> "Currency":
        """The amount of ``units`` ten-thousandths."""
        return cls(decimal.Decimal(units).scaleb(-4))

    @property
    def units(self) -> int:
        return self._units

    @property
    def value(self) -> decimal.Decimal:
        return decimal.Decimal(self._units).scaleb(-4)

    def __setattr__(self, name: str, value: Any) -> None:
        raise AttributeError("automation.Currency is immutable")

    def __eq__(self, other: object) -> bool:
        return isinstance(other, Currency) and other._units == self._units

    def __hash__(self) -> int:
        return hash(("automation.Currency", self._units))

    def __repr__(self) -> str:
        return f"automation.Currency('{self.value}')"


class ByRef:
    """An argument passed by reference: what the call leaves there is put in ``value``."""

    __slots__ = ("value",)
    value: Any

    def __init__(self, value: Any = None) -> None:
        self.value = value

    def __repr__(self) -> str:
        return f"automation.ByRef({self.value!r})"


_EPOCH = datetime.datetime(1899, 12, 30)
_MICROSECONDS_PER_DAY = 86_400_000_000


def _date_to_ole(value: Union[datetime.date, datetime.datetime]) -> float:
    if isinstance(value, datetime.datetime):
        if value.tzinfo is not None and value.utcoffset() is not None:
            raise ValueError("automation dates have no time zone: give a naive datetime")
        moment = value.replace(tzinfo=None)
    else:
        moment = datetime.datetime.combine(value, datetime.time())
    delta = moment - _EPOCH
    fraction = (delta.seconds * 1_000_000 + delta.microseconds) / _MICROSECONDS_PER_DAY
    # Before the epoch the time of day still counts away from zero.
    return delta.days + fraction if delta.days >= 0 else delta.days - fraction


def _date_from_ole(days: float) -> datetime.datetime:
    if not math.isfinite(days):
        raise ValueError(f"not a date: {days}")
    whole = math.trunc(days)
    microseconds = round(abs(days - whole) * _MICROSECONDS_PER_DAY)
    try:
        return _EPOCH + datetime.timedelta(days=whole, microseconds=microseconds)
    except OverflowError:
        raise ValueError(f"the date {days} lies outside the years 1 to 9999") from None


def _decimal_to_parts(value: decimal.Decimal) -> Tuple[bool, int, int, int]:
    """(negative, scale, high 32 bits, low 64 bits) of a DECIMAL."""
    if not value.is_finite():
        raise ValueError(f"an automation Decimal must be finite, not {value}")
    sign, digits, exponent = value.as_tuple()
    assert isinstance(exponent, int)
    mantissa = int("".join(map(str, digits)) or "0")
    if exponent > 0:
        mantissa *= 10 ** exponent
        exponent = 0
    # Trailing zeros beyond 28 places say nothing and can go.
    while exponent < -28 and mantissa % 10 == 0:
        mantissa //= 10
        exponent += 1
    if exponent < -28:
        raise ValueError(f"an automation Decimal has at most 28 decimal places: {value}")
    if mantissa >> 96:
        raise OverflowError(f"an automation Decimal has at most 96 bits of digits: {value}")
    return bool(sign), -exponent, mantissa >> 64, mantissa & 0xFFFFFFFFFFFFFFFF


def _decimal_from_parts(negative: bool, scale: int, hi32: int, lo64: int) -> decimal.Decimal:
    if scale > 28:
        raise ValueError(f"a DECIMAL's scale is 0 to 28, not {scale}")
    mantissa = (hi32 << 64) | lo64
    return decimal.Decimal((1 if negative else 0, tuple(map(int, str(mantissa))), -scale))
