"""Values between Python and variants: through the store (SetPropertyValue,
then GetPropertyValue), from the fake server's table of every kind, and what
cannot be sent."""

import datetime
import decimal

import pytest

import automation
from automation import Currency, Error, Null

D = decimal.Decimal
DT = datetime.datetime

ROUND_TRIPS = [
    pytest.param(None, id="empty"),
    pytest.param(Null, id="null"),
    pytest.param(0, id="int-zero"),
    pytest.param(-(2**31), id="int32-min"),
    pytest.param(2**31 - 1, id="int32-max"),
    pytest.param(2**31, id="int64"),
    pytest.param(-(2**63), id="int64-min"),
    pytest.param(2**64 - 1, id="uint64-max"),
    pytest.param(1.5, id="float"),
    pytest.param(-0.0, id="negative-zero"),
    pytest.param(float("inf"), id="infinity"),
    pytest.param(True, id="true"),
    pytest.param(False, id="false"),
    pytest.param("", id="str-empty"),
    pytest.param("blue", id="str-ascii"),
    pytest.param("héllo wörld", id="str-latin1"),
    pytest.param("属性", id="str-cjk"),
    pytest.param("a\U0001F600b", id="str-astral"),
    pytest.param("\udc00x\ud800", id="str-lone-surrogates"),
    pytest.param("a\x00b", id="str-nul"),
    pytest.param(D("0"), id="decimal-zero"),
    pytest.param(D("-1.25"), id="decimal"),
    pytest.param(D("79228162514264337593543950335"), id="decimal-max"),
    pytest.param(D("0.0000000000000000000000000001"), id="decimal-28-places"),
    pytest.param(DT(2024, 2, 29, 13, 45, 30, 250000), id="datetime"),
    pytest.param(DT(1899, 12, 30), id="date-epoch"),
    pytest.param(DT(1899, 12, 29, 6, 0), id="date-before-epoch-with-time"),
    pytest.param(DT(1, 1, 1), id="date-year-1"),
    pytest.param(Currency("922337203685477.5807"), id="currency-max"),
    pytest.param(Currency("-0.0001"), id="currency-small"),
    pytest.param(Error(0x800A0006), id="error"),
    pytest.param(automation.Missing, id="missing"),
    pytest.param(b"", id="bytes-empty"),
    pytest.param(b"\x00\xffab", id="bytes"),
    pytest.param((), id="array-empty"),
    pytest.param((1, "two", 3.0, None, Null, True), id="array-mixed"),
    pytest.param((1, (2, (3, ())), b"x"), id="array-nested"),
]


@pytest.mark.parametrize("value", ROUND_TRIPS)
def test_a_value_comes_back_from_the_store_as_it_was(current, value):
    current.SetPropertyValue(value, 2)
    back = current.GetPropertyValue(2)
    assert type(back) is type(value)
    assert back == value or (value != value and back != back)
    if isinstance(value, float):
        assert str(back) == str(value)  # the sign of zero too


@pytest.mark.parametrize("sent, expected", [
    pytest.param([1, [2, 3]], (1, (2, 3)), id="lists-as-tuples"),
    pytest.param(bytearray(b"ab"), b"ab", id="bytearray-as-bytes"),
    pytest.param(datetime.date(2020, 5, 17), DT(2020, 5, 17), id="date-as-midnight"),
    pytest.param(D("1E+3"), D("1000"), id="decimal-exponent"),
    pytest.param(D("1.50000000000000000000000000000000"), D("1.5000000000000000000000000000"),
                 id="decimal-trailing-zeros-past-28"),
    pytest.param(Currency(3), Currency("3.0000"), id="currency-of-int"),
])
def test_a_value_comes_back_in_its_usual_form(current, sent, expected):
    current.SetPropertyValue(sent, 1)
    assert current.GetPropertyValue(1) == expected


def test_every_kind_a_server_returns_has_its_python_value(collection):
    kinds = collection.Kinds()
    expected = [
        None, Null, -5, 200, -300, 60000, -70000, 4000000000, -(2**40), 2**63 + 5, -7, 7,
        1.5, 2.25, Currency("-1.2345"), DT(2023, 3, 15, 12, 0), "ün\udc00", True,
        automation.Missing, D("-7.9228162514264337593543950335"),
        ((1, 2, 3), (11, 12, 13)),  # a 2 x 3 array, first dimension outermost
    ]
    assert list(kinds[:-1]) == expected
    assert [type(k) for k in kinds[:-1]] == [type(e) for e in expected]
    # A string of an odd number of bytes is binary data: its bytes.
    assert kinds[-1] == "ab".encode("utf-16-le")[:3]
    assert type(kinds[-1]) is bytes


@pytest.mark.parametrize("value, vt", [
    (None, 0), (Null, 1), (7, 3), (2**40, 20), (2**64 - 1, 21), (1.0, 5), (True, 11), ("x", 8),
    (D("1"), 14), (DT(2000, 1, 1), 7), (Currency(1), 6), (Error(1), 10), (b"x", 0x2011),
    ((1,), 0x200C), ([], 0x200C),
])
def test_each_python_value_is_sent_as_its_kind(collection, value, vt):
    assert collection.KindOf(value) == vt


def test_objects_are_sent_as_objects_and_keep_their_identity(collection):
    child = collection.Child
    assert collection.KindOf(child) == 9
    assert collection.Echo(child) == child
    assert collection.Echo(child) is not child  # a new wrapper over the same object


@pytest.mark.parametrize("value, error", [
    pytest.param(2**64, OverflowError, id="int-too-big"),
    pytest.param(-(2**63) - 1, OverflowError, id="int-too-small"),
    pytest.param(object(), TypeError, id="object"),
    pytest.param({1: 2}, TypeError, id="dict"),
    pytest.param({1}, TypeError, id="set"),
    pytest.param(1j, TypeError, id="complex"),
    pytest.param([1, object()], TypeError, id="object-in-list"),
    pytest.param([automation.ByRef(1)], TypeError, id="byref-in-list"),
    pytest.param(D("NaN"), ValueError, id="decimal-nan"),
    pytest.param(D("1e-29"), ValueError, id="decimal-29-places"),
    pytest.param(D(2**96), OverflowError, id="decimal-97-bits"),
    pytest.param(DT(2020, 1, 1, tzinfo=datetime.timezone.utc), ValueError, id="aware-datetime"),
])
def test_a_value_without_a_variant_is_refused_before_the_call(current, value, error):
    current.SetPropertyValue("kept", 1)
    with pytest.raises(error):
        current.SetPropertyValue(value, 1)
    assert current.GetPropertyValue(1) == "kept"


def test_a_list_that_holds_itself_is_refused(current):
    cycle: list = []
    cycle.append(cycle)
    with pytest.raises(RecursionError):
        current.SetPropertyValue(cycle, 1)


@pytest.mark.parametrize("make, error", [
    (lambda: Currency("0.00001"), ValueError),
    (lambda: Currency("922337203685477.5808"), OverflowError),
    (lambda: Currency(1.5), TypeError),
    (lambda: Currency("Infinity"), ValueError),
])
def test_a_currency_holds_only_what_a_currency_can(make, error):
    with pytest.raises(error):
        make()


@pytest.mark.parametrize("units", [0, 1, -1, 2**63 - 1, -(2**63)])
def test_a_currency_keeps_its_units(units):
    assert Currency.from_units(units).units == units


@pytest.mark.parametrize("days, moment", [
    (0.0, DT(1899, 12, 30)),
    (1.5, DT(1899, 12, 31, 12)),
    (-1.25, DT(1899, 12, 29, 6)),
    (-0.5, DT(1899, 12, 30, 12)),  # before the epoch the time of day still counts forward
    (45000.5, DT(2023, 3, 15, 12)),
    (2958465.0, DT(9999, 12, 31)),
])
def test_dates_read_as_the_classic_day_count_says(days, moment):
    from automation import _values
    assert _values._date_from_ole(days) == moment


@pytest.mark.parametrize("days", [float("nan"), float("inf"), 1e12])
def test_a_day_count_that_is_no_date_is_refused(days):
    from automation import _values
    with pytest.raises(ValueError):
        _values._date_from_ole(days)


def test_null_is_one_value_and_false():
    assert automation.NullType() is Null
    assert not Null


@pytest.mark.parametrize("given, scode", [(5, 5), (-1, 0xFFFFFFFF), (0x80020004, 0x80020004)])
def test_error_codes_are_unsigned_32_bit(given, scode):
    assert Error(given).scode == scode
    assert Error(given) == Error(scode)
