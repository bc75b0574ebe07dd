// The search index: for each value a search item can be reduced to exactly,
// the objects holding it (postings), in walking order, so that a repeated
// search examines only the objects that can meet its most selective
// criterion instead of walking the whole store.
//
// It only proposes candidates; the walk's own examination decides on each,
// so a hash that two values share costs an extra candidate, never a result.
//
// Keys. Strings by their text hash (property_hash.h, kept with each stored
// value); numbers whose value is an integer (the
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
// Upkeep. Objects are numbered (ids) in walking order when the index is
// built; postings and the unanswered list hold ids, and each id's place is
// kept as positions change, so that the build's ids stay in walking order
// (a retired one keeps a place between its neighbours'). An edit of a
// watched object (every object the index knows is watched) is logged once;
// the next search keys the objects logged anew into a delta beside the
// postings and watches them again. The store reports each insert, delete,
// move and copy (Note*): an object it brings in, or moves, gets a late id,
// keyed into the delta as it stands; the delta's candidates are put in
// walking order by their places at each search. The store's change count
// tells whether every change was reported; when one was not, the log lost
// entries, or the delta or the late ids outgrow their bounds, the index is
// built anew. The log is process-wide (edit_epoch.h), since an object does
// not know its store. Objects a late id or a delta entry no longer describes
// (retired, or keyed again since) are skipped or examined to no effect.
//
// An answered search runs no callers' code until its hit (no value it
// compares can), so nothing can change the lists while its candidates are
// read; callers' code run elsewhere (a value let go, the box) may search
// or change the store, and finds the index as the last change left it.
#ifndef TAVELIND_SRC_SEARCH_INDEX_H_
#define TAVELIND_SRC_SEARCH_INDEX_H_

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "content_access.h"
#include "edit_epoch.h"
#include "property_hash.h"
#include "tavelind/stored_object.h"
#include "tavelind/store.h"
#include "tavelind/variant.h"

namespace tavelind::internal {

class SearchIndex {
 public:
  // A candidate object's place: type << 16 | object, both 1-based, so that
  // the numeric order is the downward walking order.
  using Place = uint32_t;
  // An object's number in the build's walking order.
  using Id = uint32_t;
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
    // A sorted run of ids (of places when !ids) and the next to look at:
    // its index walking down, one past it walking up.
    struct Stream {
      const uint32_t* data = nullptr;
      size_t size = 0;
      size_t next = 0;
      bool ids = true;
      uint8_t needs = 0;  // the flags an id must have to count
    };
    const clsKestrum* store_ = nullptr;
    const SearchIndex* index_ = nullptr;
    Stream streams_[4];
    int stream_count_ = 0;
    bool up_ = false;
    int16_t start_object_ = 0;
    bool Admits(Place p) const;
    bool Head(Stream& s, Place* p) const;
    void Advance(Stream& s) const { up_ ? --s.next : ++s.next; }
  };

  // Candidates for a search whose items and names item_at(0..count-1) and
  // name_at(0..count-1) return (a null item for one left out), or false when
  // the index cannot answer it exactly and the search must walk. Brings the
  // index up to date first. The lists must not change while the candidates
  // are used: an answered search compares nothing that runs callers' code.
  template <class ItemAt, class NameAt>
  bool Plan(const clsKestrum& store, size_t count, ItemAt item_at, NameAt name_at,
            int16_t start_type, int16_t start_object, bool up, Candidates* out) {
    if (!Ready(store)) return false;
    bool chosen = false;
    uint32_t best = 0;
    size_t best_size = 0;
    for (size_t i = 0; i < count; ++i) {
      const Variant* item = item_at(i);
      if (item == nullptr) continue;  // compares nothing
      if (!aside_.empty() && !AwayFromAside(name_at(i))) return false;
      uint32_t key = 0;
      size_t size = 0;
      switch (Answer(*item, &key, &size)) {
        case Answerable::kNo: return false;
        case Answerable::kNotByKey: break;
        case Answerable::kByKey:
          // A value that equals nothing has no postings: size kNever, put first.
          if (!chosen || size + 1 < best_size + 1) {
            best = key;
            best_size = size;
          }
          chosen = true;
          break;
      }
    }
    if (!chosen) return false;
    Start(store, best, best_size != kNever, start_type, start_object, up, out);
    ++answered_;
    return true;
  }

  // The store's reports of what its operations did to the lists, each made
  // right after the change and its count, with the store's index (null when
  // off): an index that stood on the store as it was follows, any other is
  // left to be built anew.
  static void NoteObjectInserted(SearchIndex* index, const clsKestrum& store, int type, int object);
  static void NoteObjectRemoved(SearchIndex* index, const clsKestrum& store, int type, int object,
                                const StoredObject& removed);
  static void NoteObjectMoved(SearchIndex* index, const clsKestrum& store, int type, int from, int to);
  // A type of `objects` objects (an empty one, or a copy).
  static void NoteTypeInserted(SearchIndex* index, const clsKestrum& store, int type, int objects);
  static void NoteTypeRemoved(SearchIndex* index, const clsKestrum& store, int type);
  static void NoteTypeMoved(SearchIndex* index, const clsKestrum& store, int from, int to);

  // What the index holds, in bytes, and the property values it covers.
  // (In line: the tests read it from outside the library.)
  size_t bytes() const noexcept {
    return sizeof(*this) + slots_.capacity() * sizeof(Slot) + postings_.capacity() * sizeof(Id) +
           unanswered_.capacity() * sizeof(Id) + place_of_.capacity() * sizeof(Place) +
           flags_.capacity() + addresses_.capacity() * sizeof(AddressSlot) +
           delta_slots_.capacity() * sizeof(DeltaSlot) +
           delta_nodes_.capacity() * sizeof(DeltaNode) + found_.capacity() * sizeof(Place) +
           edited_.capacity() * sizeof(void*) + keys_.capacity() * sizeof(uint32_t) +
           late_unanswered_.capacity() * sizeof(Id) + aside_.size() * (sizeof(uint32_t) * 2 + 16) +
           aside_of_.size() * (sizeof(Id) + sizeof(std::vector<uint32_t>) + 16);
  }
  size_t covered_properties() const noexcept { return covered_; }
  // How many searches it answered, how often it was built, how many edited
  // objects it keyed anew and how many of the store's changes it followed
  // (for tests).
  uint64_t answered() const noexcept { return answered_; }
  uint64_t builds() const noexcept { return builds_; }
  uint64_t rekeyed() const noexcept { return rekeyed_; }
  uint64_t followed() const noexcept { return followed_; }
  // The store's index, null while it is switched off (for tests).
  static const SearchIndex* Of(const clsKestrum& store) noexcept {
    return ContentAccess::Index(store);
  }

 private:
  struct Slot {
    uint32_t hash;  // a slot with no postings is free
    uint32_t end;   // postings of slot i: [end of slot i - 1, end)
  };
  // The build's objects by address (see addresses_).
  struct AddressSlot {
    const StoredObject* object;  // null: free
    Id id;
  };
  // A key of the delta and its chain of ids (see delta_slots_).
  struct DeltaSlot {
    uint32_t key;
    uint32_t head;   // the chain's first node + 1; 0: a free slot
    uint32_t count;  // nodes in the chain
  };
  struct DeltaNode {
    Id id;
    uint32_t next;  // the next node + 1; 0 ends the chain
  };
  // An id's flags.
  static constexpr uint8_t kLive = 1;         // its postings describe its object
  static constexpr uint8_t kUnanswered = 2;   // it holds a value without a key
  // best_size of a search for a value that equals nothing.
  static constexpr size_t kNever = ~size_t{0};

  enum class Answerable {
    kNo,        // the item's comparison may throw or call callers' code
    kNotByKey,  // compares safely but has no key (or is Empty)
    kByKey,     // its postings are every object that may hold an equal value
  };
  // Whether the index describes the store, brought up to date or rebuilt.
  bool Ready(const clsKestrum& store);
  bool CatchUp(const clsKestrum& store);
  // Drop frees what the index holds; Clear keeps the arrays' room.
  void Drop() noexcept;
  void Clear() noexcept;
  // Whether a criterion's name keeps it off every value without a key: a
  // name, and none of the aside names' hashes.
  bool AwayFromAside(std::u16string_view name) const noexcept;
  // An item's key and how many postings it has (kNever for none at all).
  Answerable Answer(const Variant& item, uint32_t* key, size_t* size) const;
  void Start(const clsKestrum& store, uint32_t key, bool keyed, int16_t start_type,
             int16_t start_object, bool up, Candidates* out);
  const DeltaSlot* DeltaOf(uint32_t key) const noexcept;
  void AddDelta(uint32_t key, Id id);
  const AddressSlot* AddressOf(const StoredObject* object) const noexcept;
  void Build(const clsKestrum& store);
  struct Run {
    const Id* data = nullptr;
    size_t size = 0;
  };
  Run Lookup(uint32_t hash) const noexcept;
  size_t Home(uint32_t hash) const noexcept {
    return static_cast<size_t>((uint64_t{hash} * slots_.size()) >> 32);
  }
  // Keys an edited object anew into the delta and watches it again.
  void Rekey(StoredObject& object, Id id);
  // The id's postings no longer describe its object: its aside names go.
  void Retire(Id id);
  void AddAside(Id id, uint32_t name_hash);
  // The report's check: whether the index stood on the store just before
  // the change; it then stands on the store after it.
  static SearchIndex* Following(SearchIndex* index, const clsKestrum& store) noexcept;
  // Adds d to every place in [low, high].
  void Shift(Place low, Place high, int64_t d) noexcept;
  // The build's ids whose places lie in [low, high].
  std::pair<size_t, size_t> IdsWithin(Place low, Place high) const noexcept;
  // Takes an object out of the index's view: its id retired.
  void Forget(const StoredObject& object);
  // Gives the object at `place` a late id, keyed as it stands.
  void Adopt(const clsKestrum& store, Place place);
  // Takes what lies in [low, high] out of the index's view, the build's
  // ids' places set to `to`.
  void Collapse(Place low, Place high, Place to) noexcept;
  // The object's slot, taken for it when it has none.
  AddressSlot& SlotFor(const StoredObject* object);
  // Whether `objects` more late ids stay within the bound.
  bool RoomForLate(size_t objects) const noexcept;
  bool Oversized() const noexcept;

  bool built_ = false;
  uint32_t changes_ = 0;
  uint64_t epoch_ = 0;
  std::vector<Slot> slots_;
  std::vector<Id> postings_;
  std::vector<Id> unanswered_;  // ids, sorted; those still kUnanswered count
  std::vector<Place> place_of_;  // by id, never decreasing
  std::vector<uint8_t> flags_;   // by id
  // The build's objects by address, for the log's entries: open
  // addressing, a power of two at most half full.
  std::vector<AddressSlot> addresses_;
  // Keys of re-keyed objects: per key a chain of ids, newest first (an id
  // may stand in it more than once). Open addressing, a power of two at
  // most half full.
  std::vector<DeltaSlot> delta_slots_;
  std::vector<DeltaNode> delta_nodes_;
  size_t delta_keys_ = 0;
  // Scratch: one search's places from the delta, the edits read from the
  // log, one object's keys.
  std::vector<Place> found_;
  std::vector<const StoredObject*> edited_;
  std::vector<uint32_t> keys_;
  // Ids from late_from_ on were given after the build (late): their places
  // keep no order, and their postings are all in the delta.
  Id late_from_ = 0;
  std::vector<Id> late_unanswered_;  // late ids, sorted; those still kUnanswered count
  size_t address_count_ = 0;
  // Name hashes of values without a key in live ids, with how many hold each,
  // and each such id's names.
  std::unordered_map<uint32_t, uint32_t> aside_;
  std::unordered_map<Id, std::vector<uint32_t>> aside_of_;
  size_t covered_ = 0;
  uint64_t answered_ = 0;
  uint64_t builds_ = 0;
  uint64_t rekeyed_ = 0;
  uint64_t followed_ = 0;
};

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_SEARCH_INDEX_H_
