// Search: a walk over the store, type by type, object by object, that stops
// at the first object meeting up to three criteria.
#include <iterator>
#include <stdexcept>
#include <vector>

#include "footing.h"
#include "list_storage.h"
#include "position.h"
#include "property_hash.h"
#include "search_index.h"
#include "tavelind/port.h"
#include "tavelind/store.h"
#include "tavelind/variant_equality.h"

namespace tavelind {

namespace internal {
struct SearchItem {
  SearchItem(const Variant* item, std::u16string_view name) noexcept
      : item(item), name(name), name_hash(TextHash(name)),
        value_hash(item != nullptr && item->is_string() ? TextHash(item->string()) : 0),
        text_item(item != nullptr && item->is_string()),
        item_may_fail(item != nullptr && ComparisonCanFail(item->vt())) {}

  const Variant* item;       // null when the item was left out
  std::u16string_view name;  // empty: any property
  uint32_t name_hash;        // of name
  uint32_t value_hash;       // of the item's text, when text_item
  bool text_item;            // the item is a string
  bool item_may_fail;        // comparing the item with some value can fail
};
}  // namespace internal

namespace {

using Criterion = internal::SearchItem;

// Thrown when callers' code run by a comparison changed what the walk stands on.
struct WalkChanged {};

// Compares a stored value with an item. A stored value that may call
// callers' code is compared as a held copy; the footing is checked after
// every call that may have run such code.
bool Compare(const Variant& stored, const Variant& item, const internal::Footing& footing) {
  const bool foreign_item = internal::MayCallForeign(item);
  if (!internal::MayCallForeign(stored)) {
    const bool equal = VariantEquals(stored, item);
    if (foreign_item && !footing.Holds()) throw WalkChanged{};
    return equal;
  }
  bool equal;
  {
    // A copy: a callback may let go of the stored value while it is compared.
    const Variant held(stored);  // NOLINT(performance-unnecessary-copy-initialization)
    if (!footing.Holds()) throw WalkChanged{};
    equal = VariantEquals(held, item);
    if (!footing.Holds()) throw WalkChanged{};
  }
  if (!footing.Holds()) throw WalkChanged{};
  return equal;
}

// The property range of one object and the direction of the walk.
struct Range {
  int16_t first;
  int16_t last;
  int16_t step;
  bool empty() const { return step > 0 ? first > last : first < last; }
};

// The scan of an object none of whose values can fail a comparison with the
// item, for a criterion with no name: hashes first, characters only where
// both allow a match. No comparison here can throw or run callers' code, so
// no footing is needed.
bool ScanByHashes(const StoredObject& object, const Range& range, const Criterion& c,
                  int16_t* position) {
  for (int p = range.first;; p += range.step) {
    const auto q = static_cast<int16_t>(p);
    if ((!c.text_item || object.ValueHashAt(q) == c.value_hash) &&
        VariantEquals(object.PropertyValueAt(q), *c.item)) {
      *position = q;
      return true;
    }
    if (p == range.last) return false;
  }
}

// The scan for a criterion with a name: only the properties of that name are
// compared, so a value under another name, whatever it holds, neither meets
// nor fails it. The name's hash rules out most properties first; a value
// whose comparison answers by the kinds alone is compared by hash and in
// place, any other with the footing checked.
bool ScanNamed(const StoredObject& object, const Range& range, const Criterion& c,
               const internal::Footing& footing, int16_t* position) {
  for (int p = range.first;; p += range.step) {
    const auto q = static_cast<int16_t>(p);
    if (object.NameHashAt(q) == c.name_hash && object.PropertyNameAt(q) == c.name) {
      const Variant& value = object.PropertyValueAt(q);
      bool passes;
      if (!c.item_may_fail && !internal::ComparisonCanFail(value.vt()))
        passes = (!c.text_item || object.ValueHashAt(q) == c.value_hash) &&
                 VariantEquals(value, *c.item);
      else
        passes = Compare(value, *c.item, footing);
      if (passes) {
        *position = q;
        return true;
      }
    }
    if (p == range.last) return false;
  }
}

// Scans the range for the first property passing the criterion's test; on
// success leaves its position in *position. Values are compared in place.
bool Scan(const StoredObject& object, const Range& range, const Criterion& c,
          const internal::Footing& footing, int16_t* position) {
  if (range.empty()) return false;
  if (!c.name.empty()) return ScanNamed(object, range, c, footing, position);
  if (!c.item_may_fail && !object.MayFailComparison())
    return ScanByHashes(object, range, c, position);
  for (int p = range.first;; p += range.step) {
    const auto q = static_cast<int16_t>(p);
    if (Compare(object.PropertyValueAt(q), *c.item, footing)) {
      *position = q;
      return true;
    }
    if (p == range.last) return false;
  }
}

// Settles one of the optional criteria: a left-out item with no name is met
// without a scan, a left-out item with a name is never met.
bool Settle(const StoredObject& object, const Range& range, const Criterion& c,
            const internal::Footing& footing, int16_t* position) {
  if (c.item == nullptr) return c.name.empty();
  return Scan(object, range, c, footing, position);
}

// How far ahead of the object examined a walk asks for the objects it comes
// to next: their headers kHeaderAhead objects ahead, their records (which
// take the header to find) kRecordsAhead ahead, by when that header has
// arrived.
constexpr int kHeaderAhead = 8;
constexpr int kRecordsAhead = 2;

// In line always: GCC takes a function that only prefetches for one without
// effects and drops its calls.
[[gnu::always_inline]] inline void Prefetch(const internal::Collection<Ref<StoredObject>>& objects,
                                            int next, int ahead, int count) noexcept {
  if (ahead >= 1 && ahead <= count) {
    const StoredObject* object = objects.Item(ahead).get();
    __builtin_prefetch(object);
    __builtin_prefetch(reinterpret_cast<const char*>(object) + sizeof(StoredObject) - 1);
  }
  if (next >= 1 && next <= count) objects.Item(next)->PrefetchRecords();
}

}  // namespace

int16_t clsKestrum::Search(const Variant& ObjectMatchedItem, std::u16string_view ObjectItem,
                           int16_t StartTypeIndex, int16_t StartObjectIndex,
                           int16_t StartPropertyIndex, std::u16string_view Direction,
                           const Variant& SecondObjectMatchedItem,
                           std::u16string_view SecondObjectItem,
                           const Variant& ThirdObjectMatchedItem,
                           std::u16string_view ThirdObjectItem) {
  const auto hold = Hold();
  tavelind::Direction direction;
  if (Direction == u"Up") {
    direction = tavelind::Direction::kUp;
  } else if (Direction.empty() || Direction == u"Down") {
    direction = tavelind::Direction::kDown;
  } else {
    // Made before the box, so that running out of memory afterwards cannot
    // leave a recorded code with the cursor not reset.
    Ref<Object> detached = NewObject();
    ReportBeforeReset(Fault::kBadDirection, detached);
    SetCursor(std::move(detached), 0, 0, 0);
    return 0;
  }
  const Criterion criteria[] = {
      {&ObjectMatchedItem, ObjectItem},
      {SecondObjectMatchedItem.is_missing() ? nullptr : &SecondObjectMatchedItem, SecondObjectItem},
      {ThirdObjectMatchedItem.is_missing() ? nullptr : &ThirdObjectMatchedItem, ThirdObjectItem},
  };
  return Walk(criteria, std::size(criteria), StartTypeIndex, StartObjectIndex, StartPropertyIndex,
              direction);
}

int16_t clsKestrum::Search(const SearchQuery& query) {
  if (query.criteria.empty()) throw std::invalid_argument("a search needs a criterion");
  const auto hold = Hold();
  std::vector<Criterion> criteria;
  criteria.reserve(query.criteria.size());
  for (const SearchCriterion& c : query.criteria) {
    const bool left_out = !criteria.empty() && c.value.is_missing();
    // An aggregate: emplace_back would need a constructor.
    criteria.push_back({left_out ? nullptr : &c.value, c.name});  // NOLINT(modernize-use-emplace)
  }
  return Walk(criteria.data(), criteria.size(), query.start_type, query.start_object,
              query.start_property, query.direction);
}

int16_t clsKestrum::Walk(const internal::SearchItem* criteria, size_t criteria_count,
                         int16_t start_type, int16_t start_object, int16_t start_property,
                         tavelind::Direction direction) {
  const bool up = direction == Direction::kUp;
  // The walk holds each type and object it is in; the lists stand as they
  // were while changes_ does.
  const uint32_t seen = changes_;
  const int16_t first_property = start_property <= 0 ? int16_t{1} : start_property;
  // Examines the object at (t, o) of a type of m objects with the property
  // range the walk gives it; on a hit puts the cursor on it and returns the
  // shared property position.
  auto visit = [&](int t, int o, int m, const Ref<StoredObject>& object) -> int16_t {
    const int16_t count = object->CurrentObjectPropertyCount();
    Range range{first_property, count, 1};
    if (up) {
      if (count <= 0) return 0;
      const int16_t top_property = internal::KeepOrLast(start_property, count);
      range = {top_property, 1, -1};
    }
    const internal::Footing footing(changes_, seen, *object);
    int16_t position = 0;
    if (!Scan(*object, range, criteria[0], footing, &position)) return 0;
    for (size_t i = 1; i < criteria_count; ++i)
      if (!Settle(*object, range, criteria[i], footing, &position)) return 0;
    SetCursor(object, static_cast<int16_t>(t), static_cast<int16_t>(o), static_cast<int16_t>(m));
    return position;
  };

  // The index proposes the objects that can be the hit, in walking order;
  // each is examined as the walk would.
  internal::SearchIndex::Candidates candidates;
  const bool indexed =
      search_index_ != nullptr &&
      search_index_->Plan(
          *this, criteria_count, [criteria](size_t i) { return criteria[i].item; },
          [criteria](size_t i) { return criteria[i].name; }, start_type, start_object, up,
          &candidates);

  const int16_t n = CountTypes();
  try {
    if (indexed) {
      for (internal::SearchIndex::Place place; candidates.Next(&place);) {
        const int t = internal::SearchIndex::TypeOf(place);
        const int o = internal::SearchIndex::ObjectOf(place);
        const Ref<ObjectType> type = objects_type_collection_->Item(t);
        const auto& objects = *type->objects_;
        const Ref<StoredObject> object = objects.Item(o);
        if (const int16_t hit = visit(t, o, objects.Count(), object)) return hit;
      }
    } else if (!up) {
      const int16_t first_type = start_type <= 0 ? int16_t{1} : start_type;
      const int16_t first_object = start_object <= 0 ? int16_t{1} : start_object;
      for (int t = first_type; t <= n; ++t) {
        const Ref<ObjectType> type = objects_type_collection_->Item(t);
        const auto& objects = *type->objects_;
        const int m = objects.Count();
        for (int o = first_object; o <= m; ++o) {
          Prefetch(objects, o + kRecordsAhead, o + kHeaderAhead, m);
          const Ref<StoredObject> object = objects.Item(o);
          if (const int16_t hit = visit(t, o, m, object)) return hit;
        }
      }
    } else {
      const int16_t top_type = internal::KeepOrLast(start_type, n);
      for (int t = top_type; t >= 1; --t) {
        const Ref<ObjectType> type = objects_type_collection_->Item(t);
        const auto& objects = *type->objects_;
        const int m = objects.Count();
        const int top_object = internal::KeepOrLast<int>(start_object, m);
        for (int o = top_object; o >= 1; --o) {
          Prefetch(objects, o - kRecordsAhead, o - kHeaderAhead, m);
          const Ref<StoredObject> object = objects.Item(o);
          if (const int16_t hit = visit(t, o, m, object)) return hit;
        }
      }
    }
  } catch (const TypeMismatchError&) {
    ResetCursor();  // a failed comparison leaves no current object behind
    throw;
  } catch (const WalkChanged&) {
    // The store changed under the walk: a miss.
  }
  ResetCursor();
  return 0;
}

}  // namespace tavelind
