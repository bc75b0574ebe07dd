"""A store through late binding: a type, two objects, names and values, a
search and a failure the store reports."""

import datetime
import decimal

import automation


def main() -> None:
    store = automation.Dispatch("Tavelind.clsKestrum")
    store.AddNew()  # a first type
    for colour, size in (("blue", 3), ("red", 5)):
        store.AddNew(1, store.CurrentTypeObjectsCount + 1)  # an object, now current
        item = store.clsObject
        item.CurrentObjectPropertyCount = 3
        item.SetPropertyName("colour", 1)
        item.SetPropertyValue(colour, 1)
        item.SetPropertyName("size", 2)
        item.SetPropertyValue(size, PropertyIndex=2)
        item.SetPropertyName("added", 3)
        item.SetPropertyValue(datetime.datetime(2024, 5, 1, 12, 30), 3)

    store.Search("red", "colour", 1, 1, 1, "Down")  # the cursor on what matches
    found = store.clsObject
    print(f"types: {store.TypeCount}, objects: {store.CurrentTypeObjectsCount}")
    print(f"red found at {store.CurrentObjectIndex}: size {found.GetPropertyValue(2)}, "
          f"added {found.GetPropertyValue(3):%Y-%m-%d %H:%M}")

    found.SetPropertyValue(decimal.Decimal("12.50"), 2)
    print(f"size now {found.GetPropertyValue(2)!r}")
    print("members:", ", ".join(sorted(dir(found))))

    try:
        store.AddNew(40000)
    except automation.AutomationError as error:
        print(f"refused: 0x{error.hresult:08X}")


if __name__ == "__main__":
    main()
