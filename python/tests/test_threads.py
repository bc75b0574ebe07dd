import threading

import pytest

import tavelind


def elsewhere(call):
    """What `call` raises on another thread."""
    caught = []

    def run():
        try:
            call()
        except BaseException as error:  # noqa: B902 - handed back to the test
            caught.append(error)

    thread = threading.Thread(target=run)
    thread.start()
    thread.join()
    return caught[0] if caught else None


@pytest.fixture
def owned():
    store = tavelind.Store()
    kind = store.types.append()
    obj = kind.append({"a": 1})
    return store, kind, obj


@pytest.mark.parametrize("use", [
    lambda s, k, o: s.TypeCount,
    lambda s, k, o: s.ErrorCode,
    lambda s, k, o: s.AddNew(),
    lambda s, k, o: s.search({"a": 1}),
    lambda s, k, o: s.to_json(),
    lambda s, k, o: s.to_bytes(),
    lambda s, k, o: len(s.types),
    lambda s, k, o: k[0],
    lambda s, k, o: o["a"],
    lambda s, k, o: o.__setitem__("a", 2),
    lambda s, k, o: list(s.objects()),
])
def test_other_threads_get_wrong_thread_and_change_nothing(owned, use):
    store, kind, obj = owned
    before = store.to_json()
    assert isinstance(elsewhere(lambda: use(store, kind, obj)), tavelind.WrongThreadError)
    assert store.to_json() == before


def test_no_other_thread_gets_in_while_a_long_operation_runs_unlocked():
    store = tavelind.Store()
    kind = store.types.append()
    for i in range(3000):
        kind.append({"id": str(i), "n": i, "t": "x" * 40})
    expected = store.to_json()
    stop = threading.Event()
    outcomes = {"refused": 0, "other": []}

    def hammer():
        while not stop.is_set():
            try:
                kind.append({"id": "intruder"})
            except tavelind.WrongThreadError:
                outcomes["refused"] += 1
            except BaseException as error:  # noqa: B902
                outcomes["other"].append(error)

    thread = threading.Thread(target=hammer)
    thread.start()
    try:
        for _ in range(20):
            assert store.to_json() == expected  # runs without the interpreter lock
            again = tavelind.Store()
            again.from_bytes(store.to_bytes())
    finally:
        stop.set()
        thread.join()
    assert outcomes["refused"] > 0 and outcomes["other"] == []
    assert store.to_json() == expected and len(kind) == 3000
