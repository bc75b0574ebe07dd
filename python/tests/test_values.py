import datetime
import decimal
import math
import struct

import pytest

import tavelind
from conftest import bits

D = decimal.Decimal


def nan(payload: int) -> float:
    return struct.unpack("<d", struct.pack("<Q", 0x7FF0000000000000 | payload))[0]


# (written, stored kind, read back)
ROUND_TRIPS = [
    (None, 0x0, None),
    (tavelind.Empty, 0x0, None),
    (tavelind.Null, 0x1, tavelind.Null),
    (True, 0xB, True),
    (False, 0xB, False),
    (tavelind.Boolean(5), 0xB, tavelind.Boolean(5)),
    (0, 0x3, 0),
    (-(2**31), 0x3, -(2**31)),
    (2**31 - 1, 0x3, 2**31 - 1),
    (2**31, 0x14, 2**31),
    (-(2**63), 0x14, -(2**63)),
    (2**63, 0x15, 2**63),
    (2**64 - 1, 0x15, 2**64 - 1),
    (tavelind.SByte(-5), 0x10, tavelind.SByte(-5)),
    (tavelind.Byte(255), 0x11, tavelind.Byte(255)),
    (tavelind.Integer(-32768), 0x2, tavelind.Integer(-32768)),
    (tavelind.UInteger(65535), 0x12, tavelind.UInteger(65535)),
    (tavelind.Long(7), 0x3, 7),
    (tavelind.ULong(2**32 - 1), 0x13, tavelind.ULong(2**32 - 1)),
    (tavelind.LongLong(7), 0x14, tavelind.LongLong(7)),
    (tavelind.ULongLong(7), 0x15, tavelind.ULongLong(7)),
    (tavelind.Int(-3), 0x16, tavelind.Int(-3)),
    (tavelind.UInt(3), 0x17, tavelind.UInt(3)),
    (1.5, 0x5, 1.5),
    (-0.0, 0x5, -0.0),
    (math.inf, 0x5, math.inf),
    (nan(0x1234), 0x5, nan(0x1234)),  # a signalling NaN's payload
    (nan(0x8000000000001), 0x5, nan(0x8000000000001)),
    (tavelind.Single(0.1), 0x4, tavelind.Single(0.1)),
    (tavelind.Single(-0.0), 0x4, tavelind.Single(-0.0)),
    (tavelind.Single.from_bits(0x7F800001), 0x4, tavelind.Single.from_bits(0x7F800001)),
    (tavelind.Single.from_bits(0xFFC12345), 0x4, tavelind.Single.from_bits(0xFFC12345)),
    (tavelind.Currency("-922337203685477.5808"), 0x6, tavelind.Currency("-922337203685477.5808")),
    (tavelind.Currency("1.5"), 0x6, tavelind.Currency.from_scaled(15000)),
    (tavelind.Date(45000.25), 0x7, tavelind.Date(45000.25)),
    (tavelind.Date(-1.25), 0x7, tavelind.Date(-1.25)),
    (datetime.datetime(1899, 12, 30, 18), 0x7, tavelind.Date(0.75)),
    (datetime.date(1900, 1, 1), 0x7, tavelind.Date(2.0)),
    (D("-1.50"), 0xE, D("-1.50")),
    (D("-0.000"), 0xE, D("-0.000")),
    (D("79228162514264337593543950335"), 0xE, D("79228162514264337593543950335")),
    (D("0.0000000000000000000000000001"), 0xE, D("0.0000000000000000000000000001")),
    (D("12E+3"), 0xE, D("12000")),
    (tavelind.ErrorValue(0x800A0006), 0xA, tavelind.ErrorValue(0x800A0006)),
    (tavelind.Missing, 0xA, tavelind.ErrorValue(0x80020004)),
    ("", 0x8, ""),
    ("blue", 0x8, "blue"),
    ("é中\U0001F600", 0x8, "é中\U0001F600"),
    ("a\ud800b\udfffc", 0x8, "a\ud800b\udfffc"),  # lone surrogates
    ("a\x00b", 0x8, "a\x00b"),
    (tavelind.NullString, 0x8, tavelind.NullString),
    ([], 0x200C, []),
    ([1, "a", [2.5, [None, tavelind.Null]]], 0x200C, [1, "a", [2.5, [None, tavelind.Null]]]),
    ((1, 2), 0x200C, [1, 2]),
    (tavelind.Array(tavelind.Kind.VARIANT, [1, 2], ((1, 2),)), 0x200C,
     tavelind.Array(tavelind.Kind.VARIANT, [1, 2], ((1, 2),))),
    (tavelind.Array(tavelind.Kind.INTEGER, [1, 2, 3, 4, 5, 6], ((1, 2), (-1, 3))), 0x2002,
     tavelind.Array(tavelind.Kind.INTEGER, [tavelind.Integer(v) for v in range(1, 7)],
                    ((1, 2), (-1, 3)))),
    (tavelind.Array(tavelind.Kind.STRING, ["a", tavelind.NullString, ""]), 0x2008,
     tavelind.Array(tavelind.Kind.STRING, ["a", tavelind.NullString, ""])),
    (tavelind.Array(tavelind.Kind.DOUBLE, [1, -0.0, nan(5)]), 0x2005,
     tavelind.Array(tavelind.Kind.DOUBLE, [1.0, -0.0, nan(5)])),
    (tavelind.Array(tavelind.Kind.SINGLE, [tavelind.Single.from_bits(0x7F800001)]), 0x2004,
     tavelind.Array(tavelind.Kind.SINGLE, [tavelind.Single.from_bits(0x7F800001)])),
    (tavelind.Array(tavelind.Kind.DECIMAL, [D("1.25"), 3]), 0x200E,
     tavelind.Array(tavelind.Kind.DECIMAL, [D("1.25"), D(3)])),
    (tavelind.Array(tavelind.Kind.CURRENCY, [D("2.5"), 1]), 0x2006,
     tavelind.Array(tavelind.Kind.CURRENCY, [tavelind.Currency("2.5"), tavelind.Currency(1)])),
    (tavelind.Array(tavelind.Kind.BOOLEAN, [True, False, tavelind.Boolean(3)]), 0x200B,
     tavelind.Array(tavelind.Kind.BOOLEAN, [True, False, tavelind.Boolean(3)])),
    (tavelind.Array(tavelind.Kind.BYTE, [], ((0, 0),)), 0x2011,
     tavelind.Array(tavelind.Kind.BYTE, [], ((0, 0),))),
]


@pytest.mark.parametrize("written, vartype, expected", ROUND_TRIPS, ids=repr)
class TestRoundTrip:
    def test_property(self, obj, written, vartype, expected):
        obj["x"] = written
        assert obj.vartype("x") == vartype
        assert bits(obj["x"]) == bits(expected)

    def test_written_back_keeps_kind_and_bits(self, obj, written, vartype, expected):
        obj["x"] = written
        obj["y"] = obj["x"]
        assert obj.vartype("y") == vartype
        assert bits(obj["y"]) == bits(obj["x"])

    @pytest.mark.parametrize("through", ["bytes", "json", "file"])
    def test_saved_and_loaded(self, store, obj, tmp_path, written, vartype, expected, through):
        obj["x"] = written
        again = tavelind.Store()
        if through == "bytes":
            again.from_bytes(store.to_bytes())
        elif through == "json":
            again.from_json(store.to_json())
        else:
            store.save(tmp_path / "s.tvs")
            again.load(tmp_path / "s.tvs")
        loaded = again.types[0][0]
        assert loaded.vartype("x") == vartype
        assert bits(loaded["x"]) == bits(expected)


@pytest.mark.parametrize("value, error", [
    (object(), TypeError),
    (b"bytes", TypeError),
    ({"a": 1}, TypeError),
    (2**64, OverflowError),
    (-(2**63) - 1, OverflowError),
    (D("NaN"), ValueError),
    (D("1E-29"), ValueError),
    (D(2**96), OverflowError),
    (datetime.datetime(2020, 1, 1, tzinfo=datetime.timezone.utc), ValueError),
    (tavelind.Array(tavelind.Kind.INTEGER, [40000]), OverflowError),
    (tavelind.Array(tavelind.Kind.INTEGER, ["1"]), TypeError),
    (tavelind.Array(tavelind.Kind.STRING, [1]), TypeError),
], ids=repr)
def test_values_without_a_stored_form_are_refused_and_nothing_changes(obj, value, error):
    obj["x"] = "before"
    with pytest.raises(error):
        obj["x"] = value
    assert obj["x"] == "before" and len(obj) == 1


def nested(depth: int) -> list:
    value: list = []
    for _ in range(depth - 1):
        value = [value]
    return value


def test_arrays_deeper_than_a_file_keeps_are_unstorable(obj):
    obj["x"] = nested(16)
    with pytest.raises(tavelind.UnstorableValueError):
        obj["x"] = nested(17)
    loop: list = []
    loop.append(loop)
    with pytest.raises(tavelind.UnstorableValueError):
        obj["x"] = loop
    assert obj["x"] == nested(16)


@pytest.mark.parametrize("make, args, error", [
    (tavelind.Integer, (32768,), OverflowError),
    (tavelind.Byte, (-1,), OverflowError),
    (tavelind.ULongLong, (2**64,), OverflowError),
    (tavelind.Integer, (1.5,), TypeError),
    (tavelind.Currency, ("0.00001",), ValueError),
    (tavelind.Currency, (2**63,), OverflowError),
    (tavelind.Single, (1e300,), OverflowError),
    (tavelind.Boolean, (1 << 15,), OverflowError),
    (tavelind.Array, (tavelind.Kind.LONG, [1, 2], ((0, 3),)), ValueError),
    (tavelind.Array, (tavelind.Kind.LONG, [], ()), ValueError),
])
def test_wrappers_refuse_what_their_kind_cannot_hold(make, args, error):
    with pytest.raises(error):
        make(*args)


@pytest.mark.parametrize("moment, days", [
    (datetime.datetime(1899, 12, 30), 0.0),
    (datetime.datetime(1899, 12, 29, 6), -1.25),
    (datetime.datetime(2000, 1, 1, 12), 36526.5),
    (datetime.datetime(1800, 1, 1), -36522.0),
])
def test_dates_count_days_from_1899_12_30_with_the_time_forward(moment, days):
    assert float(tavelind.Date.from_datetime(moment)) == days
    assert tavelind.Date(days).to_datetime() == moment


def test_wrappers_act_as_their_numbers():
    assert tavelind.Integer(3) + 1 == 4 and isinstance(tavelind.Integer(3), int)
    assert tavelind.Currency("1.5") * 2 == D("3.0000")
    assert tavelind.Currency("1.5").scaled == 15000
    assert tavelind.NullString == "" and tavelind.NullString is not ""
    assert not tavelind.Null and not tavelind.Empty
    assert tavelind.Single(0.1) != 0.1 and tavelind.Single(0.5) == 0.5
