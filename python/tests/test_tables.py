"""Whole types in one call: Type.values, Type.names and Type.set_values."""

import decimal

import pytest

import tavelind

from conftest import bits

# Objects of one type with different counts and kinds; the empty one has none.
CONTENT = [
    {"a": 1, "b": "text", "c": 2.5},
    {"a": tavelind.Currency("1.25"), "z": None},
    {},
    {"only": [1, "x", tavelind.Null], "d": decimal.Decimal("1.5"), "e": True,
     "f": tavelind.Single(0.1)},
]


@pytest.fixture
def kind(store):
    kind = store.types.append()
    for properties in CONTENT:
        kind.append(properties)
    return kind


class TestReads:
    def test_values_are_each_objects_own(self, kind):
        assert bits(kind.values()) == bits([obj.values() for obj in kind])

    def test_names_are_each_objects_own(self, kind):
        assert kind.names() == [obj.names() for obj in kind]

    def test_an_empty_type_is_no_rows(self, store):
        kind = store.types.append()
        assert kind.values() == [] and kind.names() == []

    def test_a_refused_count_is_an_empty_row(self, kind):
        kind[0].CurrentObjectPropertyCount = -1  # its box goes to standard error
        assert kind.values()[0] == [] and kind.names()[0] == []


class TestWrites:
    def test_rows_replace_the_values_and_keep_the_names(self, kind):
        rows = [[f"{o}.{p}" for p in range(len(obj))] for o, obj in enumerate(kind)]
        names = kind.names()
        kind.set_values(rows)
        assert kind.values() == rows and kind.names() == names
        assert kind[3]["d"] == "3.1"

    def test_kinds_survive_the_round_trip(self, kind):
        before = kind.values()
        kind.set_values(before)
        assert bits(kind.values()) == bits(before)

    @pytest.mark.parametrize("change, error", [
        (lambda rows: rows[:-1], ValueError),                      # a row short
        (lambda rows: rows + [[]], ValueError),                    # a row too many
        (lambda rows: [rows[0][:-1]] + rows[1:], ValueError),      # a value short
        (lambda rows: [rows[0] + [1]] + rows[1:], ValueError),     # a value too many
        (lambda rows: rows[:-1] + [rows[-1][:-1] + [object()]], TypeError),
    ])
    def test_a_bad_table_writes_nothing(self, kind, change, error):
        before = kind.values()
        rows = [[0] * len(row) for row in before]
        with pytest.raises(error):
            kind.set_values(change(rows))
        assert bits(kind.values()) == bits(before)

    def test_an_unstorable_value_writes_nothing(self, kind):
        before = kind.values()
        rows = [[0] * len(row) for row in before]
        loop: list = []
        loop.append(loop)
        rows[-1][0] = loop
        with pytest.raises(tavelind.UnstorableValueError):
            kind.set_values(rows)
        assert bits(kind.values()) == bits(before)


@pytest.mark.parametrize("call", [
    lambda kind: kind.values(),
    lambda kind: kind.names(),
    lambda kind: kind.set_values([]),
])
def test_a_type_that_left_the_store_refuses(store, call):
    kind = store.types.append()
    del store.types[0]
    with pytest.raises(ValueError):
        call(kind)


@pytest.mark.parametrize("objects, properties", [(32767, 1), (1, 32767)])
def test_the_largest_counts_are_read_and_written_whole(store, objects, properties):
    kind = store.types.append()
    for o in range(objects):
        kind.append([(f"p{p}", o) for p in range(properties)])
    rows = kind.values()
    assert len(rows) == objects and {len(row) for row in rows} == {properties}
    assert rows[-1][-1] == objects - 1 and len(kind.names()) == objects
    rows[-1][-1] = "last"
    kind.set_values(rows)
    obj = kind[-1]
    assert obj[-1] == "last" and obj[f"p{properties - 1}"] == "last"
    assert "missing" not in obj and obj.get("missing") is None
    assert len(obj.names()) == len(obj.values()) == len(obj.items()) == properties
