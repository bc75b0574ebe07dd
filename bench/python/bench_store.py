"""The tavelind module against the standard library's sqlite3 and json, on the
benchmarks' content: one type of 32 767 objects of eight 12-character strings
("p1".."p8"; p3 one of 16 categories). Each figure is the best of several
repetitions (time.perf_counter).

    bench/python/run [--repeat N]
"""

from __future__ import annotations

import argparse
import json
import os
import sqlite3
import tempfile
import time
from typing import Any, Callable

import tavelind

OBJECTS = 32767
NAMES = [f"p{i + 1}" for i in range(8)]


def value(obj: int, prop: int) -> str:
    return f"category-{obj % 16:03d}" if prop == 2 else f"{obj:05d}.p{prop + 1}.val"


ROWS = [[value(o, p) for p in range(8)] for o in range(OBJECTS)]
LAST = ROWS[-1][7]  # only the last object holds it: a full walk down


def best(repeat: int, work: Callable[[], Any], setup: Callable[[], Any] | None = None) -> float:
    times = []
    for _ in range(repeat):
        state = setup() if setup else None
        start = time.perf_counter()
        work() if state is None else work(state)
        times.append(time.perf_counter() - start)
    return min(times)


def build_tavelind() -> tavelind.Store:
    store = tavelind.Store()
    kind = store.types.append()
    for row in ROWS:
        kind.append(zip(NAMES, row))
    return store


def build_sqlite(path: str = ":memory:") -> sqlite3.Connection:
    db = sqlite3.connect(path)
    db.execute("CREATE TABLE o (id INTEGER PRIMARY KEY, p1, p2, p3, p4, p5, p6, p7, p8)")
    db.executemany("INSERT INTO o (p1, p2, p3, p4, p5, p6, p7, p8) VALUES (?,?,?,?,?,?,?,?)", ROWS)
    db.commit()
    return db


def build_json() -> list[dict[str, str]]:
    return [dict(zip(NAMES, row)) for row in ROWS]


def main() -> None:
    parser = argparse.ArgumentParser()
    parser.add_argument("--repeat", type=int, default=5)
    repeat = parser.parse_args().repeat
    folder = tempfile.mkdtemp()
    store = build_tavelind()
    indexed = build_tavelind()
    indexed.use_search_index = True
    indexed.search({"p8": LAST})
    db = build_sqlite()
    db_indexed = build_sqlite()
    db_indexed.execute("CREATE INDEX o_p8 ON o (p8)")
    docs = build_json()
    text = json.dumps(docs)
    results: list[tuple[str, float, float | None, float | None]] = []

    def row(name: str, ours: float, sqlite: float | None, js: float | None) -> None:
        results.append((name, ours, sqlite, js))

    row("build", best(repeat, build_tavelind), best(repeat, build_sqlite), best(repeat, build_json))
    row("point search (index)",
        best(repeat * 20, lambda: indexed.search({"p8": LAST})),
        best(repeat * 20, lambda: db_indexed.execute("SELECT * FROM o WHERE p8 = ?", (LAST,)).fetchone()),
        None)
    row("walk search",
        best(repeat, lambda: store.search({"p8": LAST})),
        best(repeat, lambda: db.execute("SELECT * FROM o WHERE p8 = ?", (LAST,)).fetchone()),
        best(repeat, lambda: next(d for d in docs if d["p8"] == LAST)))
    kind = store.types[0]
    row("read all, one by one",
        best(repeat, lambda: [obj[p] for obj in kind for p in range(8)]),
        best(repeat, lambda: db.execute("SELECT p1, p2, p3, p4, p5, p6, p7, p8 FROM o").fetchall()),
        best(repeat, lambda: [d[n] for d in docs for n in NAMES]))
    row("read all, values()",
        best(repeat, lambda: [obj.values() for obj in kind]),
        best(repeat, lambda: db.execute("SELECT p1, p2, p3, p4, p5, p6, p7, p8 FROM o").fetchall()),
        best(repeat, lambda: [d[n] for d in docs for n in NAMES]))
    row("read all, Type.values()",
        best(repeat, kind.values),
        best(repeat, lambda: db.execute("SELECT p1, p2, p3, p4, p5, p6, p7, p8 FROM o").fetchall()),
        best(repeat, lambda: [d[n] for d in docs for n in NAMES]))
    tvs = os.path.join(folder, "s.tvs")
    sq = os.path.join(folder, "s.sqlite")
    js = os.path.join(folder, "s.json")

    def save_sqlite() -> None:
        if os.path.exists(sq):
            os.remove(sq)
        out = sqlite3.connect(sq)
        db.backup(out)
        out.close()

    def save_json() -> None:
        with open(js, "w") as f:
            json.dump(docs, f)
            f.flush()
            os.fsync(f.fileno())

    row("save (file)", best(repeat, lambda: store.save(tvs)), best(repeat, save_sqlite),
        best(repeat, save_json))
    row("load (file)", best(repeat, lambda: tavelind.Store().load(tvs)),
        best(repeat, lambda: sqlite3.connect(sq).backup(sqlite3.connect(":memory:"))),
        best(repeat, lambda: json.load(open(js))))
    del text

    obj = kind[OBJECTS // 2]
    reads = 200000
    by_name = best(repeat, lambda: [obj["p5"] for _ in range(reads)]) / reads
    by_position = best(repeat, lambda: [obj[4] for _ in range(reads)]) / reads

    print(f"{'operation':28} {'tavelind':>12} {'sqlite3':>12} {'json':>12}  faster than both")
    for name, ours, sqlite, jsn in results:
        others = [t for t in (sqlite, jsn) if t is not None]
        met = "yes" if all(ours < t for t in others) else "NO"
        cell = lambda t: f"{t * 1000:10.3f}ms" if t is not None else f"{'-':>12}"
        print(f"{name:28} {cell(ours)} {cell(sqlite)} {cell(jsn)}  {met}")
    print(f"typed value read: by name {by_name * 1e9:.0f} ns, by position {by_position * 1e9:.0f} ns"
          f" (target 1000 ns: {'met' if max(by_name, by_position) <= 1e-6 else 'NOT met'})")


if __name__ == "__main__":
    main()
