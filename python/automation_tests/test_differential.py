"""One seeded run of random edits through the late-bound client, the typed
module and the C++ API (the typed module's tests hold the other two, with the
same random draws): all three must leave the same store, cursor included."""

import os
import subprocess
import sys

import pytest

import automation

sys.path.insert(0, os.path.join(os.path.dirname(__file__), os.pardir, "tests"))
from random_edits import Random, run as run_typed  # noqa: E402


def draw_value(random: Random):  # type: ignore[no-untyped-def]
    kind = random.below(5)
    draw = random.next()
    # Integers go as 32-bit values: the client has no 16-bit form.
    return [lambda: draw % 1000, lambda: f"s{draw % 50}", lambda: (draw % 1000) / 8.0,
            lambda: draw % 100, lambda: automation.Currency.from_units(draw % 100000)][kind]()


def run_late(store, seed: int, steps: int) -> str:  # type: ignore[no-untyped-def]
    random = Random(seed)
    for _ in range(steps):
        op = random.below(10)
        n = store.TypeCount
        if op == 0:
            store.AddNew(n + 1, 0)
            continue
        if op == 9:
            store.Search(f"s{random.next() % 50}", "p1")
            continue
        if n == 0:
            continue
        t = random.below(n) + 1
        m = store.Types(t).Count
        if op == 1:
            count = 1 + random.below(4)
            values = [(f"p{i}", draw_value(random)) for i in range(count)]
            store.AddNew(t, m + 1)
            obj = store.clsObject
            obj.CurrentObjectPropertyCount = count
            for p, (name, value) in enumerate(values, 1):
                obj.SetPropertyName(name, p)
                obj.SetPropertyValue(value, p)
        elif op == 2 and m:
            obj = store.Types(t)(random.below(m) + 1)
            name = f"p{random.below(5)}"
            obj.SetPropertyByName(name, draw_value(random))
        elif op == 3 and m:
            store.Delete(t, random.below(m) + 1)
        elif op == 4:
            store.Delete(t, 0)
        elif op == 5 and m:
            o = random.below(m) + 1
            store.Move(t, o, 0, random.below(m) + 1, "OnlyObjectIndex")
        elif op == 6:
            store.Move(t, 0, random.below(n) + 1, 0, "OnlyTypeIndex")
        elif op == 7 and m:
            store.Copy(t, random.below(m) + 1, 0, m + 1, "OnlyObjectIndex")
        elif op == 8:
            store.Copy(t, 0, n + 1, 0, "OnlyTypeIndex")
        assert store.ErrorCode == 0
    return str(store.ExportJson())


@pytest.mark.parametrize("seed", [1, 2, 3, 42, 2024, 77777])
def test_three_ways_one_store(store, seed):
    driver = os.environ.get("TAVELIND_DRIVER")
    if not driver:
        pytest.skip("TAVELIND_DRIVER names the C++ driver (CTest sets it)")
    steps = 400
    cxx = subprocess.run([driver, str(seed), str(steps), "long"], check=True,
                         capture_output=True).stdout.decode("utf-8")
    typed = run_typed(seed, steps, short=False)
    late = run_late(store, seed, steps)
    assert typed == cxx
    assert late == cxx
