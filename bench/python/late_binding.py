"""The cost of late-bound calls from Python through automation: a property
read, a method call (positional and named), a property write, and reading
every value of a type one call at a time and in one bulk call (GetValues),
beside the typed module's read of the same content. Prints microseconds per
call; the target: the bulk read within 2x of the typed module's.

    bench/python/run              (builds the bench preset first)
    /usr/bin/python3 bench/python/late_binding.py BUILD_DIR
"""

import os
import subprocess
import sys
import tempfile
import timeit


def register(build: str) -> str:
    home = tempfile.mkdtemp(prefix="automation-bench-")
    os.environ["XDG_DATA_HOME"] = home
    os.environ["XDG_DATA_DIRS"] = os.path.join(home, "machine")
    subprocess.run([os.path.join(build, "runtime", "regsvr"),
                    os.path.join(build, "library", "libtavelind.so")],
                   check=True, stdout=subprocess.DEVNULL)
    return home


def per_call(statement, number: int) -> float:
    best = min(timeit.repeat(statement, number=number, repeat=5))
    return best / number * 1e6


def main() -> None:
    build = os.path.abspath(sys.argv[1])
    sys.path.insert(0, os.path.join(build, "python", "packages"))
    register(build)
    import automation

    store = automation.Dispatch("Tavelind.clsKestrum")
    store.AddNew()
    objects, properties = 200, 10
    for o in range(1, objects + 1):
        store.AddNew(1, o)
        item = store.clsObject
        item.CurrentObjectPropertyCount = properties
        for p in range(1, properties + 1):
            item.SetPropertyValue(o * 100 + p, p)
    item = store.clsObject

    class Plain:
        count = 1

        def get(self, index):
            return index

    plain = Plain()

    def read_type_per_value():
        read = 0
        for o in range(1, objects + 1):
            store.Choose(1, o)
            current = store.clsObject
            for p in range(1, current.CurrentObjectPropertyCount + 1):
                current.GetPropertyValue(p)
                read += 1
        assert read == objects * properties
        return read

    rows = [
        ("Python attribute read (floor)", lambda: plain.count, 1_000_000),
        ("Python method call (floor)", lambda: plain.get(1), 1_000_000),
        ("property get: store.TypeCount", lambda: store.TypeCount, 200_000),
        ("method call: obj.GetPropertyValue(3)", lambda: item.GetPropertyValue(3), 200_000),
        ("method call, named: GetPropertyValue(PropertyIndex=3)",
         lambda: item.GetPropertyValue(PropertyIndex=3), 100_000),
        ("property put: obj.CurrentObjectPropertyCount = 10",
         lambda: setattr(item, "CurrentObjectPropertyCount", properties), 200_000),
        ("object result: store.clsObject", lambda: store.clsObject, 200_000),
    ]
    print(f"{'call':58} {'µs/call':>9}")
    for name, statement, number in rows:
        print(f"{name:58} {per_call(statement, number):9.3f}")
    def read_type_in_bulk():
        table = store.GetValues(1)
        read = sum(len(row) for row in table)
        assert read == objects * properties
        return read

    import tavelind
    typed = tavelind.Store()
    kind = typed.types.append()
    for o in range(1, objects + 1):
        kind.append([(f"p{p}", o * 100 + p) for p in range(1, properties + 1)])

    def read_typed_type():
        read = sum(len(row) for row in kind.values())
        assert read == objects * properties
        return read

    def read_typed_objects():
        read = sum(len(obj.values()) for obj in kind)
        assert read == objects * properties
        return read

    values = objects * properties
    shape = f"({objects} objects x {properties} properties)"
    wholes = [
        (f"whole type per value {shape}", per_call(read_type_per_value, 20)),
        (f"whole type, bulk: store.GetValues(1) {shape}", per_call(read_type_in_bulk, 200)),
        (f"typed module: Type.values() {shape}", per_call(read_typed_type, 200)),
        (f"typed module: obj.values() per object {shape}", per_call(read_typed_objects, 200)),
    ]
    for name, whole in wholes:
        print(f"{name:58} {whole:9.1f}  ({whole / values:.3f} µs a value)")
    bulk, typed_read = wholes[1][1], min(wholes[2][1], wholes[3][1])
    ratio = bulk / typed_read
    print(f"bulk read / typed read: {ratio:.2f}x "
          f"(target 2x: {'met' if ratio <= 2 else 'NOT met'})")


if __name__ == "__main__":
    main()
