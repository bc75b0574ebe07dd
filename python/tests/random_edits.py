"""A seeded run of random edits through this module; tests/driver.cc is its
twin through the C++ API and the late-bound client's tests hold a third."""

import tavelind

MASK = (1 << 64) - 1


class Random:
    def __init__(self, seed: int) -> None:
        self.state = seed

    def next(self) -> int:
        self.state = (self.state + 0x9E3779B97F4A7C15) & MASK
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & MASK
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & MASK
        return z ^ (z >> 31)

    def below(self, n: int) -> int:
        return self.next() % n


def draw_value(random: Random, short: bool = True):
    kind = random.below(5)
    draw = random.next()
    whole = tavelind.Integer if short else tavelind.Long
    return [lambda: draw % 1000, lambda: f"s{draw % 50}", lambda: (draw % 1000) / 8.0,
            lambda: whole(draw % 100),
            lambda: tavelind.Currency.from_scaled(draw % 100000)][kind]()


def run(seed: int, steps: int, short: bool = True) -> str:
    """The store a seeded run of edits leaves, as JSON. Without `short`, the
    16-bit values are 32-bit ones (what a late-bound client can write)."""
    random = Random(seed)
    store = tavelind.Store()
    for _ in range(steps):
        op = random.below(10)
        n = len(store.types)
        if op == 0:
            store.types.append()
            continue
        if op == 9:
            store.search({"p1": f"s{random.next() % 50}"})
            continue
        if n == 0:
            continue
        t = random.below(n)
        kind = store.types[t]
        m = len(kind)
        if op == 1:
            count = 1 + random.below(4)
            kind.append([(f"p{i}", draw_value(random, short)) for i in range(count)])
        elif op == 2 and m:
            obj = kind[random.below(m)]
            name = f"p{random.below(5)}"
            obj[name] = draw_value(random, short)
        elif op == 3 and m:
            del kind[random.below(m)]
        elif op == 4:
            del store.types[t]
        elif op == 5 and m:
            o = random.below(m)
            store.move(t, o, to=random.below(m))
        elif op == 6:
            store.move(t, to=random.below(n))
        elif op == 7 and m:
            store.copy(t, random.below(m))
        elif op == 8:
            store.copy(t)
    return store.to_json()
