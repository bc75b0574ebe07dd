"""A whole type in one call: every object's values or names as a list per object."""

import tavelind

store = tavelind.Store()
fruit = store.types.append()
fruit.append({"name": "apple", "price": tavelind.Currency("0.45")})
fruit.append({"name": "pear", "price": tavelind.Currency("0.60")})

assert fruit.names() == [["name", "price"], ["name", "price"]]
rows = fruit.values()
for row in rows:
    row[1] = tavelind.Currency(row[1] * 2)
fruit.set_values(rows)  # one row per object, as long as its property count
assert fruit[1]["price"] == tavelind.Currency("1.20")
