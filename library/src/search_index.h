// The search index: for each value a search item can be reduced to exactly,
// the objects holding it (postings), in walking order, so that a repeated
// search examines only the objects that can meet its most selective
// criterion instead of walking the whole store.
//
// It only proposes candidates; the walk's own examination decides on each,
// so a hash that two values share costs an extra candidate, never a result.
//
// Keys. Strings by their code units; numbers whose value is an integer (the
// integer kinds, Booleans, integral floating-point values, whole currency
// amounts) by that integer, other finite or infinite single, double and date
// values by their double; Empty under both the integer 0 and "". Null and
// NaN equal nothing and are kept nowhere. Currency fractions and decimals
// have no key: an object holding one is a candidate for every search
// ("unanswered"). Values whose comparison can throw or run callers' code
// (objects, arrays, error values, references, unknown kinds) have no key
// either, and the names of their properties are kept ("aside names"): a
// criterion with a name compares no property of another name, so the index
// answers a search whose every criterion has a name outside them, and every
// other search walks (a name sharing an aside name's hash walks too).
//
// Validity. The index describes the store as it was when built: the store's
// change count, and an edit epoch that every setter of a watched object
// bumps once (edit_epoch.h). Building watches every object; an edit
// unwatches it and bumps the epoch. The epoch is one process-wide atomic
// counter, so an edit made on another thread is seen as well; since only
// the first edit after a build pays the atomic increment, setters of stores
// without an index pay a test of a flag.
#ifndef TAVELIND_SRC_SEARCH_INDEX_H_
#define TAVELIND_SRC_SEARCH_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "content_access.h"
#include "edit_epoch.h"
#include "property_hash.h"
#include "tavelind/store.h"
#include "tavelind/variant.h"

namespace tavelind::internal {

class SearchIndex {
 public:
  // A candidate object's place: type << 16 | object, both 1-based, so that
  // the numeric order is the downward walking order.
  using Place = uint32_t;
  // A run of places, in walking-down order.
  struct Places {
    const Place* data = nullptr;
    size_t size = 0;
    const Place* begin() const noexcept { return data; }
    const Place* end() const noexcept { return data + size; }
  };
  static int16_t TypeOf(Place p) noexcept { return static_cast<int16_t>(p >> 16); }
  static int16_t ObjectOf(Place p) noexcept { return static_cast<int16_t>(p & 0xFFFF); }

  // The candidates of one search, in walking order from its start position.
  class Candidates {
   public:
    // The next object the walk would examine that may be the hit; false
    // when none is left.
    bool Next(Place* place);

   private:
    friend class SearchIndex;
    const clsKestrum* store_ = nullptr;
    Places postings_;
    Places unanswered_;
    // The next of each list to look at: its index walking down, one past
    // it walking up.
    size_t posting_ = 0;
    size_t unanswered_at_ = 0;
    bool up_ = false;
    int16_t start_object_ = 0;
    bool Admits(Place p) const;
    bool Peek(Places list, size_t next, Place* p) const;
    void Advance(size_t* next) const { up_ ? --*next : ++*next; }
  };

  // Candidates for a search whose items and names item_at(0..count-1) and
  // name_at(0..count-1) return (a null item for one left out), or false when
  // the index cannot answer it exactly and the search must walk. Rebuilds a
  // stale index first. The lists must not change while the candidates are
  // used.
  template <class ItemAt, class NameAt>
  bool Plan(const clsKestrum& store, size_t count, ItemAt item_at, NameAt name_at,
            int16_t start_type, int16_t start_object, bool up, Candidates* out) {
    if (!Ready(store)) return false;
    bool chosen = false;
    Places best;
    for (size_t i = 0; i < count; ++i) {
      const Variant* item = item_at(i);
      if (item == nullptr) continue;  // compares nothing
      if (!aside_names_.empty() && !AwayFromAside(name_at(i))) return false;
      Places postings;
      switch (Answer(*item, &postings)) {
        case Answerable::kNo: return false;
        case Answerable::kNotByKey: break;
        case Answerable::kByKey:
          if (!chosen || postings.size < best.size) best = postings;
          chosen = true;
          break;
      }
    }
    if (!chosen) return false;
    Start(store, best, start_type, start_object, up, out);
    ++answered_;
    return true;
  }

  // What the index holds, in bytes, and the property values it covers.
  size_t bytes() const noexcept {
    return sizeof(*this) + slots_.capacity() * sizeof(Slot) +
           postings_.capacity() * sizeof(Place) + unanswered_.capacity() * sizeof(Place) +
           aside_names_.capacity() * sizeof(uint32_t);
  }
  size_t covered_properties() const noexcept { return covered_; }
  // How many searches it answered (for tests).
  uint64_t answered() const noexcept { return answered_; }
  // The store's index, null while it is switched off (for tests).
  static const SearchIndex* Of(const clsKestrum& store) noexcept {
    return ContentAccess::Index(store);
  }

 private:
  struct Slot {
    uint32_t hash;  // a slot with no postings is free
    uint32_t end;   // postings of slot i: [end of slot i - 1, end)
  };

  enum class Answerable {
    kNo,        // the item's comparison may throw or call callers' code
    kNotByKey,  // compares safely but has no key (or is Empty)
    kByKey,     // its postings are every object that may hold an equal value
  };
  // Whether the index describes the store, rebuilt when stale.
  bool Ready(const clsKestrum& store);
  // Whether a criterion's name keeps it off every value without a key: a
  // name, and none of the aside names' hashes.
  bool AwayFromAside(std::u16string_view name) const noexcept;
  Answerable Answer(const Variant& item, Places* postings) const;
  void Start(const clsKestrum& store, Places postings, int16_t start_type,
             int16_t start_object, bool up, Candidates* out) const;
  bool Current(const clsKestrum& store) const noexcept;
  void Build(const clsKestrum& store);
  Places Lookup(uint32_t hash) const noexcept;
  size_t Home(uint32_t hash) const noexcept {
    return static_cast<size_t>((uint64_t{hash} * slots_.size()) >> 32);
  }

  bool built_ = false;
  uint32_t changes_ = 0;
  uint64_t epoch_ = 0;
  std::vector<Slot> slots_;
  std::vector<Place> postings_;
  std::vector<Place> unanswered_;
  std::vector<uint32_t> aside_names_;  // name hashes, sorted, of the values without a key
  size_t covered_ = 0;
  uint64_t answered_ = 0;
};

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_SEARCH_INDEX_H_
