// Search: a walk over the store, type by type, object by object, that stops
// at the first object meeting up to three criteria.
#include <bit>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <cstring>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "footing.h"
#include "list_storage.h"
#include "position.h"
#include "property_block.h"
#include "property_hash.h"
#include "search_index.h"
#include "tavelind/port.h"
#include "tavelind/store.h"
#include "tavelind/value_view.h"
#include "tavelind/variant_equality.h"

namespace tavelind {

namespace internal {
struct SearchItem {
  SearchItem(const Variant* item, std::u16string_view name) noexcept
      : item(item),
        name(name),
        name_hash(TextHash(name)),
        value_hash(item != nullptr && item->is_string() ? TextHash(item->string()) : 0),
        text_item(item != nullptr && item->is_string()),
        item_may_fail(item != nullptr && ComparisonCanFail(item->vt())),
        hash_mask((name.empty() ? 0 : 0xFFFFFFFFull) | (text_item ? 0xFFFFFFFF00000000ull : 0)),
        hash_key(((uint64_t{value_hash} << 32) | name_hash) & hash_mask) {}

  const Variant* item;       // null when the item was left out
  std::u16string_view name;  // empty: any property
  uint32_t name_hash;        // of name
  uint32_t value_hash;       // of the item's text, when text_item
  bool text_item;            // the item is a string
  bool item_may_fail;        // comparing the item with some value can fail
  // A property of a plain object can meet the criterion only where its
  // hashes, as one number (PairOf), masked with hash_mask are hash_key.
  uint64_t hash_mask;
  uint64_t hash_key;
};
}  // namespace internal

namespace {

using Criterion = internal::SearchItem;

// Thrown when callers' code run by a comparison changed what the walk stands on.
struct WalkChanged {};

// Compares a stored value with an item. A stored value that may call
// callers' code is compared as a held copy; the footing is checked after
// every call that may have run such code.
bool Compare(const ValueView& stored, const Variant& item, const internal::Footing& footing) {
  const bool foreign_item = internal::MayCallForeign(item);
  const Variant* kept = stored.held();  // only a held value can call callers' code
  if (kept == nullptr || !internal::MayCallForeign(*kept)) {
    const bool equal = ValueEquals(stored, item);
    if (foreign_item && !footing.Holds()) throw WalkChanged{};
    return equal;
  }
  bool equal;
  {
    // A copy: a callback may let go of the stored value while it is compared.
    const Variant held(*kept);  // NOLINT(performance-unnecessary-copy-initialization)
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
        ValueEquals(internal::ObjectAccess::View(object, static_cast<int16_t>(q - 1)), *c.item)) {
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
      const ValueView value = internal::ObjectAccess::View(object, static_cast<int16_t>(q - 1));
      bool passes;
      if (!c.item_may_fail && !internal::ComparisonCanFail(value.vt()))
        passes =
            (!c.text_item || object.ValueHashAt(q) == c.value_hash) && ValueEquals(value, *c.item);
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
    if (Compare(internal::ObjectAccess::View(object, static_cast<int16_t>(q - 1)), *c.item,
                footing)) {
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

// A property's two hashes as one number, the name's in the low half.
inline uint64_t PairOf(const internal::PropertyHashes& h) noexcept {
  if constexpr (std::endian::native == std::endian::little) {
    uint64_t pair;
    std::memcpy(&pair, &h, sizeof pair);  // one load
    return pair;
  } else {
    return (uint64_t{h.value} << 32) | h.name;
  }
}

// Which of the eight properties whose hashes start at `h` can meet the
// criterion: bit i for h[i]. With SSE2, two properties to an instruction.
[[gnu::always_inline]] inline uint32_t CandidatesOfEight(const internal::PropertyHashes* h,
                                                         const Criterion& c) noexcept {
#if defined(__SSE2__)
  const __m128i mask = _mm_set1_epi64x(static_cast<long long>(c.hash_mask));
  const __m128i key = _mm_set1_epi64x(static_cast<long long>(c.hash_key));
  uint32_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    const __m128i pairs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(h + ptrdiff_t{2} * k));
    const __m128i halves = _mm_cmpeq_epi32(_mm_and_si128(pairs, mask), key);
    // A pair is equal where both its halves are.
    const __m128i equal = _mm_and_si128(halves, _mm_shuffle_epi32(halves, 0xB1));
    bits |= static_cast<uint32_t>(_mm_movemask_pd(_mm_castsi128_pd(equal))) << (2 * k);
  }
  return bits;
#else
  uint32_t bits = 0;
  for (int i = 0; i < 8; ++i) bits |= uint32_t{(PairOf(h[i]) & c.hash_mask) == c.hash_key} << i;
  return bits;
#endif
}

// The scan of a plain object (none of its values can fail a comparison) for
// a criterion whose item is plain too: over the packed hashes of the range
// first..last (not empty; downwards, or upwards when kUp), eight properties
// to a test, reading a record only where the hashes allow a match. Nothing
// here can throw or run callers' code, so neither a footing nor a held
// reference is needed.
template <bool kUp>
[[gnu::always_inline]] inline int16_t ScanPlain(const StoredObject& object,
                                                const internal::PropertyHashes* hashes, int first,
                                                int last, const Criterion& c) {
  auto candidate = [&](int p) { return (PairOf(hashes[p - 1]) & c.hash_mask) == c.hash_key; };
  auto meets = [&](int p) {
    const auto i = static_cast<int16_t>(p - 1);
    return (c.name.empty() || internal::ObjectAccess::Block(object)->NameAt(i) == c.name) &&
           ValueEquals(internal::ObjectAccess::View(object, i), *c.item);
  };
  int p = first;
  if constexpr (!kUp) {
    for (; p + 7 <= last; p += 8) {
      for (uint32_t bits = CandidatesOfEight(hashes + (p - 1), c); bits != 0; bits &= bits - 1) {
        const int q = p + std::countr_zero(bits);
        if (meets(q)) [[likely]]
          return static_cast<int16_t>(q);
      }
    }
    for (; p <= last; ++p)
      if (candidate(p) && meets(p)) return static_cast<int16_t>(p);
  } else {
    for (; p - 7 >= last; p -= 8) {
      for (uint32_t bits = CandidatesOfEight(hashes + (p - 8), c); bits != 0;) {
        const int top = 31 - std::countl_zero(bits);
        if (meets(p - 7 + top)) [[likely]]
          return static_cast<int16_t>(p - 7 + top);
        bits &= ~(1u << top);
      }
    }
    for (; p >= last; --p)
      if (candidate(p) && meets(p)) return static_cast<int16_t>(p);
  }
  return 0;
}

// Where a walk over a run of objects stopped: at `index` (the run's length
// when it met nothing), with the hit's shared position, or 0 when that
// object needs the held examination.
struct RunStop {
  int index;
  int16_t position;
};

// The plain part of a walk over `run` objects from `at` (downwards, or
// upwards when kUp), each examined as the walk's visit would, for criteria
// whose items are all plain: it stops at a hit or at the first object
// whose values are not plain.
template <bool kUp>
RunStop WalkPlainRun(const Ref<StoredObject>* at, int run, const Criterion* criteria,
                     size_t count_of, int16_t first_property, int16_t start_property) {
  for (int i = 0; i < run; ++i) {
    const StoredObject& object = *at[kUp ? -i : i];
    if (object.MayFailComparison()) [[unlikely]]
      return {i, 0};
    const int16_t count = internal::ObjectAccess::Count(object);
    if (count <= 0) continue;  // an empty range either way
    int first, last;
    if constexpr (kUp) {
      first = internal::KeepOrLast(start_property, count);
      last = 1;
    } else {
      first = first_property;
      last = count;
      if (first > last) continue;
    }
    const internal::PropertyHashes* hashes = internal::ObjectAccess::Hashes(object, count);
    int16_t position = ScanPlain<kUp>(object, hashes, first, last, criteria[0]);
    if (position == 0) [[likely]]
      continue;
    for (size_t k = 1; k < count_of && position != 0; ++k) {
      const Criterion& c = criteria[k];
      if (c.item == nullptr) {
        if (!c.name.empty()) position = 0;
        continue;
      }
      position = ScanPlain<kUp>(object, hashes, first, last, c);
    }
    if (position != 0) return {i, position};
  }
  return {run, 0};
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

  // Where every item is plain, an object whose values are too is examined
  // in place, without holding it: nothing the examination does can run
  // callers' code. Any other is held and examined with the footing.
  bool plain = true;
  for (size_t i = 0; i < criteria_count; ++i)
    plain = plain && (criteria[i].item == nullptr || !criteria[i].item_may_fail);
  auto examine = [&](int t, int o, const internal::Collection<Ref<StoredObject>>& objects) {
    const int m = objects.Count();
    const Ref<StoredObject>& in_list = objects.Item(o);
    if (plain && !in_list->MayFailComparison()) {
      const RunStop stop = up ? WalkPlainRun<true>(&in_list, 1, criteria, criteria_count,
                                                   first_property, start_property)
                              : WalkPlainRun<false>(&in_list, 1, criteria, criteria_count,
                                                    first_property, start_property);
      if (stop.position != 0) {
        SetCursor(in_list, static_cast<int16_t>(t), static_cast<int16_t>(o),
                  static_cast<int16_t>(m));
      }
      return stop.position;
    }
    const Ref<StoredObject> object = in_list;
    return visit(t, o, m, object);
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
        if (const int16_t hit = examine(t, o, *type->objects_)) return hit;
      }
    } else {
      // Runs of objects side by side in the list, stepped through by
      // pointer. A held examination may run callers' code, but returns
      // only while the footing holds: the list, and so the run, stands.
      // No prefetching: the objects lie side by side in their slots, with
      // the hashes of up to eight properties, and the processor's own
      // prefetcher keeps up (asking ahead measured no faster).
      const int16_t first_type = start_type <= 0 ? int16_t{1} : start_type;
      const int16_t top_type = internal::KeepOrLast(start_type, n);
      for (int t = up ? top_type : first_type; up ? t >= 1 : t <= n; t += up ? -1 : 1) {
        const Ref<ObjectType> type = objects_type_collection_->Item(t);
        const auto& objects = *type->objects_;
        const int m = objects.Count();
        int o = up ? internal::KeepOrLast<int>(start_object, m)
                   : (start_object <= 0 ? 1 : start_object);
        while (up ? o >= 1 : o <= m) {
          const int run = up ? objects.RunBefore(o) : objects.RunAfter(o);
          const int step = up ? -1 : 1;
          const Ref<StoredObject>* at = &objects.Item(o);
          for (int i = 0; i < run;) {
            RunStop stop{0, 0};  // without plain items, every object is held
            if (plain) {
              stop = up ? WalkPlainRun<true>(at - i, run - i, criteria, criteria_count,
                                             first_property, start_property)
                        : WalkPlainRun<false>(at + i, run - i, criteria, criteria_count,
                                              first_property, start_property);
            }
            i += stop.index;
            o += step * stop.index;
            if (i == run) break;
            const Ref<StoredObject>& in_list = at[up ? -i : i];
            if (stop.position != 0) {
              SetCursor(in_list, static_cast<int16_t>(t), static_cast<int16_t>(o),
                        static_cast<int16_t>(m));
              return stop.position;
            }
            const Ref<StoredObject> object = in_list;
            if (const int16_t hit = visit(t, o, m, object)) return hit;
            ++i;
            o += step;
          }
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
