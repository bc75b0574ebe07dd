"""Loops walk the membership as it was: deleting inside them is safe."""

import tavelind

store = tavelind.Store()
kind = store.types.append()
for n in range(10):
    kind.append({"n": n})

for obj in kind:
    if obj["n"] % 2:
        position = [o["n"] for o in kind].index(obj["n"])
        del kind[position]

assert [obj["n"] for obj in kind] == [0, 2, 4, 6, 8]
