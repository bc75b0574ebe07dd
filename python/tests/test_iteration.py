import pytest

import tavelind
from test_store import filled, ids


@pytest.mark.parametrize("edit", ["delete_each", "delete_next", "append", "move_first_to_end",
                                  "insert_front", "copy_each"])
def test_a_loop_visits_each_original_object_once_whatever_it_edits(edit):
    store = filled(1, 6)
    kind = store.types[0]
    seen = []
    for obj in kind:
        seen.append(obj["id"])
        assert len(seen) <= 6  # never runs on
        where = [o["id"] for o in kind].index(obj["id"]) if obj["id"] in [o["id"] for o in kind] else None
        if edit == "delete_each" and where is not None:
            del kind[where]
        elif edit == "delete_next" and where is not None and where + 1 < len(kind):
            del kind[where + 1]
        elif edit == "append":
            kind.append({"id": "added"})
        elif edit == "move_first_to_end":
            store.move(0, 0, to=-1)
        elif edit == "insert_front":
            kind.insert(0, {"id": "front"})
        elif edit == "copy_each" and where is not None:
            store.copy(0, where)
    assert seen == [f"0.{o}" for o in range(6)]


def test_a_deleted_object_is_still_visited_as_itself():
    store = filled(1, 3)
    it = iter(store.types[0])
    del store.types[0][1]
    assert [o["id"] for o in it] == ["0.0", "0.1", "0.2"]
    assert ids(store) == [["0.0", "0.2"]]


def test_types_loop_survives_deleting_types():
    store = filled(4, 1)
    seen = []
    for kind in store.types:
        seen.append(kind[0]["id"])
        if kind.index is not None:
            del store.types[kind.index]
    assert seen == ["0.0", "1.0", "2.0", "3.0"] and len(store.types) == 0


def test_every_object_in_walking_order():
    store = filled(2, 2)
    assert [o["id"] for o in store.objects()] == ["0.0", "0.1", "1.0", "1.1"]
