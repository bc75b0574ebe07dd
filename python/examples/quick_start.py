"""Building, searching, saving and loading a store."""

import decimal
import pathlib
import tempfile

import tavelind

store = tavelind.Store()
fruit = store.types.append()
apple = fruit.append({"name": "apple", "colour": "red", "price": tavelind.Currency("0.45")})
fruit.append({"name": "lime", "colour": "green", "price": tavelind.Currency("0.30")})
apple["stock"] = tavelind.Integer(12)  # a new name is appended

hit = store.search({"colour": "green"})
assert hit is not None and hit.object["name"] == "lime"
assert (hit.type_index, hit.object_index, hit.property_index) == (0, 1, 1)

total = sum((obj["price"] for obj in fruit), decimal.Decimal(0))
assert total == decimal.Decimal("0.75")

with tempfile.TemporaryDirectory() as folder:
    path = pathlib.Path(folder) / "shop.tvs"
    store.save(path)
    again = tavelind.Store()
    again.load(path)
    assert again.types[0][0]["stock"] == 12
    assert again.to_json() == store.to_json()
