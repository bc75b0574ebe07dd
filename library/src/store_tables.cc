// Whole types in one call: every object's values or names as one table.
#include <stdexcept>
#include <utility>
#include <vector>

#include "value_limits.h"
#include "tavelind/store.h"

namespace tavelind {
namespace {

const ObjectType& TypeAt(const ListView<ObjectType>& types, int16_t position) {
  if (position < 1 || position > types.Count()) throw std::out_of_range("no type at that position");
  return types.Item(position);
}

// The table's shape for a type, its cells T(): a row per object, a column
// per position up to the longest object's count.
template <class T>
TypeTable<T> ShapeOf(const ObjectType& type) {
  const auto objects = type.objects();
  TypeTable<T> table;
  table.objects = static_cast<int16_t>(objects.Count());
  for (int o = 1; o <= objects.Count(); ++o)
    if (objects.Item(o).CurrentObjectPropertyCount() > table.positions)
      table.positions = objects.Item(o).CurrentObjectPropertyCount();
  table.cells.resize(static_cast<size_t>(table.objects) * static_cast<size_t>(table.positions));
  return table;
}

// A loop's position as the lists take it (1..kMaxCount). Loops count in
// int: a type or an object of kMaxCount would wrap an int16_t before its
// loop ended.
constexpr int16_t At(int position) noexcept { return static_cast<int16_t>(position); }

}  // namespace

TypeTable<Variant> clsKestrum::TypeValues(int16_t TypeIndex) const {
  CheckThread();
  const auto hold = Hold();
  const Ref<const ObjectType> type(&TypeAt(types(), TypeIndex));
  TypeTable<Variant> table = ShapeOf<Variant>(*type);
  // The shape is fixed first: an object value's AddRef below may run
  // callers' code, but only on a cell already read.
  std::vector<Ref<const StoredObject>> objects;
  objects.reserve(static_cast<size_t>(table.objects));
  for (int o = 1; o <= table.objects; ++o) objects.emplace_back(&type->objects().Item(o));
  for (int o = 1; o <= table.objects; ++o) {
    const StoredObject& object = *objects[static_cast<size_t>(o - 1)];
    for (int p = 1; p <= table.positions && p <= object.CurrentObjectPropertyCount(); ++p)
      table.at(At(o), At(p)) = object.PropertyValueAt(At(p));
  }
  return table;
}

TypeTable<std::u16string> clsKestrum::TypeNames(int16_t TypeIndex) const {
  CheckThread();
  const ObjectType& type = TypeAt(types(), TypeIndex);
  TypeTable<std::u16string> table = ShapeOf<std::u16string>(type);
  const auto objects = type.objects();
  for (int o = 1; o <= table.objects; ++o) {
    const StoredObject& object = objects.Item(o);
    for (int p = 1; p <= object.CurrentObjectPropertyCount(); ++p)
      table.at(At(o), At(p)) = std::u16string(object.PropertyNameAt(At(p)));
  }
  return table;
}

void clsKestrum::SetTypeValues(int16_t TypeIndex, TypeTable<Variant> values) {
  CheckThread();
  const auto hold = Hold();
  const Ref<const ObjectType> type(&TypeAt(types(), TypeIndex));
  const auto list = type->objects();
  if (values.objects != list.Count() ||
      values.cells.size() !=
          static_cast<size_t>(values.objects) * static_cast<size_t>(values.positions))
    throw std::invalid_argument("the table's rows are not the type's objects");
  // Every value is checked before the first is written: a table the store
  // cannot keep changes nothing.
  for (const Variant& cell : values.cells) CheckStorable(cell.raw(), false);
  std::vector<Ref<StoredObject>> objects;
  objects.reserve(static_cast<size_t>(values.objects));
  for (int o = 1; o <= list.Count(); ++o)
    objects.emplace_back(const_cast<StoredObject*>(&list.Item(o)));
  for (int o = 1; o <= values.objects; ++o) {
    StoredObject& object = *objects[static_cast<size_t>(o - 1)];
    for (int p = 1; p <= values.positions && p <= object.CurrentObjectPropertyCount(); ++p)
      object.SetPropertyValue(std::move(values.at(At(o), At(p))), At(p));
  }
}

}  // namespace tavelind
