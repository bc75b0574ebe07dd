import pytest

import tavelind


def filled(types: int = 2, objects: int = 3) -> tavelind.Store:
    store = tavelind.Store()
    for t in range(types):
        kind = store.types.append()
        for o in range(objects):
            kind.append({"id": f"{t}.{o}", "n": o})
    return store


def ids(store: tavelind.Store) -> list[list[str]]:
    return [[obj["id"] for obj in kind] for kind in store.types]


class TestSequences:
    @pytest.mark.parametrize("index, expected", [(0, "0.0"), (2, "0.2"), (-1, "0.2"), (-3, "0.0")])
    def test_objects_index_from_0_and_from_the_end(self, index, expected):
        assert filled().types[0][index]["id"] == expected

    @pytest.mark.parametrize("index", [3, -4, 40000])
    def test_out_of_range_is_index_error_without_a_fault(self, index):
        store = filled()
        with pytest.raises(IndexError):
            store.types[0][index]
        with pytest.raises(IndexError):
            store.types[index]
        assert store.ErrorCode == 0

    def test_python_positions_are_the_store_positions_less_one(self):
        store = filled()
        assert store.Choose(2, 3)
        assert store.clsObject == store.types[1][2]
        assert (store.CurrentTypeIndex, store.CurrentObjectIndex) == (2, 3)

    @pytest.mark.parametrize("where, expected", [
        (0, ["new", "0.0", "0.1", "0.2"]), (-1, ["0.0", "0.1", "new", "0.2"]),
        (99, ["0.0", "0.1", "0.2", "new"]), (-99, ["new", "0.0", "0.1", "0.2"])])
    def test_insert_places_as_list_insert(self, where, expected):
        store = filled(1)
        store.types[0].insert(where, {"id": "new"})
        assert ids(store) == [expected]

    def test_delete_by_index(self):
        store = filled()
        del store.types[0][1]
        del store.types[-1]
        assert ids(store) == [["0.0", "0.2"]]

    def test_a_type_keeps_its_identity_across_moves_and_deletes(self):
        store = filled(3, 1)
        last = store.types[2]
        store.move(2, to=0)
        assert last.index == 0 and last[0]["id"] == "2.0"
        del store.types[0]
        assert last.index is None
        with pytest.raises(ValueError):
            last.append()


class TestObjects:
    def test_by_name_and_position(self):
        obj = tavelind.Object({"colour": "red", "size": 3})
        assert obj["colour"] == "red" and obj[1] == 3 and obj[-1] == 3
        obj["colour"] = "blue"
        obj["weight"] = 1.5  # appended
        assert obj.items() == [("colour", "blue"), ("size", 3), ("weight", 1.5)]
        assert obj.names() == list(obj) == ["colour", "size", "weight"]
        assert len(obj) == 3 and "size" in obj and "nope" not in obj
        assert obj.get("nope", 7) == 7

    def test_delete_a_property_keeps_the_others(self):
        obj = tavelind.Object([("a", 1), ("b", tavelind.Integer(2)), ("c", "x")])
        del obj["b"]
        assert obj.items() == [("a", 1), ("c", "x")] and obj.vartype("a") == 0x3
        del obj[0]
        del obj["c"]
        assert len(obj) == 0 and obj.CurrentObjectPropertyCount == 0

    def test_missing_name_is_key_error(self):
        with pytest.raises(KeyError):
            tavelind.Object()["x"]

    def test_a_refused_append_leaves_the_object_as_it_was(self):
        obj = tavelind.Object({"a": "keep"})
        with pytest.raises(TypeError):
            obj["b"] = object()
        assert obj.items() == [("a", "keep")]

    def test_the_members_under_their_own_names(self):
        store = tavelind.Store(faults="quiet")
        store.AddNew()
        store.AddNew(1, 1)
        store.CurrentObjectPropertyCount = 2
        store.SetPropertyName("colour", 1)
        store.SetPropertyValue("blue", 1)
        assert store.GetPropertyValue(1) == "blue" and store.GetPropertyName(0) == ""
        assert store.clsObject["colour"] == "blue"


class TestSearch:
    @pytest.mark.parametrize("index", [False, True])
    @pytest.mark.parametrize("criteria, direction, start, expected", [
        ({"n": 1}, "down", None, (0, 1, 1)),
        ([("n", 1)], "up", None, (1, 1, 1)),
        ({"id": "1.2", "n": 2}, "down", None, (1, 2, 1)),
        ({None: "0.1"}, "down", None, (0, 1, 0)),
        ({"n": 1}, "down", (1,), (1, 1, 1)),
        ({"n": 9}, "down", None, None),
    ])
    def test_finds_as_the_store_does(self, index, criteria, direction, start, expected):
        store = filled()
        store.use_search_index = index
        hit = store.search(criteria, direction=direction, start=start)
        if expected is None:
            assert hit is None and store.CurrentTypeIndex == 0
        else:
            assert hit[:3] == expected
            assert hit.object == store.types[expected[0]][expected[1]]

    def test_the_string_form_agrees(self):
        store = filled()
        assert store.Search(1, "n", 0, 0, 0, "Up") == 2
        assert (store.CurrentTypeIndex, store.CurrentObjectIndex) == (2, 2)

    @pytest.mark.parametrize("criteria, direction", [({}, "down"), ({"n": 1}, "sideways")])
    def test_bad_requests_are_value_errors(self, criteria, direction):
        with pytest.raises(ValueError):
            filled().search(criteria, direction=direction)


class TestCopyMove:
    def test_copy_an_object_appends_a_deep_copy(self):
        store = filled(1)
        copy = store.copy(0, 1)
        assert ids(store) == [["0.0", "0.1", "0.2", "0.1"]]
        copy["id"] = "changed"
        assert store.types[0][1]["id"] == "0.1"

    def test_copy_a_type_to_a_position(self):
        store = filled()
        kind = store.copy(1, to=0)
        assert kind.index == 0 and ids(store)[0] == ["1.0", "1.1", "1.2"] and len(store.types) == 3

    @pytest.mark.parametrize("args, to, expected", [
        ((0, 0), 2, [["0.1", "0.2", "0.0"], ["1.0", "1.1", "1.2"]]),
        ((0, -1), 0, [["0.2", "0.0", "0.1"], ["1.0", "1.1", "1.2"]]),
        ((1,), 0, [["1.0", "1.1", "1.2"], ["0.0", "0.1", "0.2"]]),
    ])
    def test_move(self, args, to, expected):
        store = filled()
        store.move(*args, to=to)
        assert ids(store) == expected
