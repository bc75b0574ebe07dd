// Search: a walk over the store, type by type, object by object, that stops
// at the first object meeting up to three criteria.
#include "tavelind/port.h"
#include "tavelind/store.h"
#include "tavelind/variant_equality.h"

namespace tavelind {
namespace {

struct Criterion {
  const Variant* item;     // null when the item was left out
  std::u16string_view name;  // empty: any property
};

// The property range of one object and the direction of the walk.
struct Range {
  int16_t first;
  int16_t last;
  int16_t step;
  bool empty() const { return step > 0 ? first > last : first < last; }
};

// Scans the range for the first property passing the criterion's test; on
// success leaves its position in *position. Values are compared in place.
bool Scan(const clsObject& object, const Range& range, const Criterion& c, int16_t* position) {
  if (range.empty()) return false;
  for (int p = range.first;; p += range.step) {
    const auto q = static_cast<int16_t>(p);
    bool passes;
    if (c.name.empty()) {
      passes = VariantEquals(object.PropertyValueAt(q), *c.item);
    } else {
      // The value is compared even where the name differs, as the rule says,
      // unless by their kinds the comparison can only answer and not fail.
      const Variant& value = object.PropertyValueAt(q);
      if (object.PropertyNameAt(q) == c.name) {
        passes = VariantEquals(value, *c.item);
      } else {
        passes = false;
        if (ComparisonMayThrow(*c.item, value)) (void)VariantEquals(value, *c.item);
      }
    }
    if (passes) {
      *position = q;
      return true;
    }
    if (p == range.last) return false;
  }
}

// Settles one of the optional criteria: a left-out item with no name is met
// without a scan, a left-out item with a name is never met.
bool Settle(const clsObject& object, const Range& range, const Criterion& c, int16_t* position) {
  if (c.item == nullptr) return c.name.empty();
  return Scan(object, range, c, position);
}

}  // namespace

int16_t clsKestrum::Search(const Variant& ObjectMatchedItem, std::u16string_view ObjectItem,
                           int16_t StartTypeIndex, int16_t StartObjectIndex,
                           int16_t StartPropertyIndex, std::u16string_view Direction,
                           const Variant& SecondObjectMatchedItem,
                           std::u16string_view SecondObjectItem,
                           const Variant& ThirdObjectMatchedItem,
                           std::u16string_view ThirdObjectItem) {
  bool up;
  if (Direction == u"Up") {
    up = true;
  } else if (Direction.empty() || Direction == u"Down") {
    up = false;
  } else {
    // Made before the box, so that running out of memory afterwards cannot
    // leave a recorded code with the cursor not reset.
    Ref<tavelind::clsObject> detached = tavelind::clsObject::Create();
    ReportError(Fault::kBadDirection);
    SetCursor(std::move(detached), 0, 0, 0);
    return 0;
  }

  const Criterion first{&ObjectMatchedItem, ObjectItem};
  const Criterion second{SecondObjectMatchedItem.is_missing() ? nullptr : &SecondObjectMatchedItem,
                         SecondObjectItem};
  const Criterion third{ThirdObjectMatchedItem.is_missing() ? nullptr : &ThirdObjectMatchedItem,
                        ThirdObjectItem};

  // Examines one object; on a hit returns the shared property position.
  auto examine = [&](const tavelind::clsObject& object, const Range& range) -> int16_t {
    int16_t position = 0;
    if (!Scan(object, range, first, &position)) return 0;
    if (!Settle(object, range, second, &position)) return 0;
    if (!Settle(object, range, third, &position)) return 0;
    return position;
  };

  const int16_t n = CountTypes();
  try {
    if (!up) {
      const int16_t start_type = StartTypeIndex <= 0 ? int16_t{1} : StartTypeIndex;
      const int16_t start_object = StartObjectIndex <= 0 ? int16_t{1} : StartObjectIndex;
      const int16_t start_property = StartPropertyIndex <= 0 ? int16_t{1} : StartPropertyIndex;
      for (int t = start_type; t <= n; ++t) {
        const auto& objects = ObjectsTypeCollection_.Item(t)->objects;
        const int m = objects.Count();
        for (int o = start_object; o <= m; ++o) {
          const Ref<tavelind::clsObject>& object = objects.Item(o);
          const Range range{start_property, object->CurrentObjectPropertyCount(), 1};
          if (const int16_t hit = examine(*object, range)) {
            SetCursor(object, static_cast<int16_t>(t), static_cast<int16_t>(o),
                      static_cast<int16_t>(m));
            return hit;
          }
        }
      }
    } else {
      const int16_t top_type = (StartTypeIndex >= 1 && StartTypeIndex <= n) ? StartTypeIndex : n;
      for (int t = top_type; t >= 1; --t) {
        const auto& objects = ObjectsTypeCollection_.Item(t)->objects;
        const int m = objects.Count();
        const int top_object = (StartObjectIndex >= 1 && StartObjectIndex <= m) ? StartObjectIndex : m;
        for (int o = top_object; o >= 1; --o) {
          const Ref<tavelind::clsObject>& object = objects.Item(o);
          const int16_t count = object->CurrentObjectPropertyCount();
          if (count <= 0) continue;
          const int16_t top_property =
              (StartPropertyIndex >= 1 && StartPropertyIndex <= count) ? StartPropertyIndex : count;
          const Range range{top_property, 1, -1};
          if (const int16_t hit = examine(*object, range)) {
            SetCursor(object, static_cast<int16_t>(t), static_cast<int16_t>(o),
                      static_cast<int16_t>(m));
            return hit;
          }
        }
      }
    }
  } catch (const TypeMismatchError&) {
    ResetCursor();  // a failed comparison leaves no current object behind
    throw;
  }
  ResetCursor();
  return 0;
}

}  // namespace tavelind
