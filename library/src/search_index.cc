// The search index: building, keys, validity and the candidates of a search.
#include "search_index.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include "automation/values.h"
#include "content_access.h"
#include "position.h"
#include "property_block.h"
#include "value_kinds.h"

namespace tavelind {

void clsKestrum::UseSearchIndex(bool on) {
  CheckThread();
  if (!on) {
    search_index_.reset();
  } else if (search_index_ == nullptr) {
    search_index_ = std::make_unique<internal::SearchIndex>();
  }
}

namespace internal {
namespace {

using uint128 = unsigned __int128;

uint64_t Mix(uint64_t x) noexcept {
  const uint128 product = static_cast<uint128>(x) * 0x9E3779B97F4A7C15ULL;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint32_t Fold(uint64_t h) noexcept {
  h = Mix(h ^ 0xD6E8FEB86659FD93ULL);
  return static_cast<uint32_t>(h ^ (h >> 32));
}

// Distinct starting points, so that numbers of either kind rarely share a
// hash (strings are keyed by their text hash, property_hash.h).
constexpr uint64_t kIntegerSeed = 0x13198A2E03707344ULL;
constexpr uint64_t kNegativeSeed = 0xA4093822299F31D0ULL;
constexpr uint64_t kFloatingSeed = 0x082EFA98EC4E6C89ULL;

// An integer given by its sign and magnitude; zero is never negative.
uint32_t IntegerHash(bool negative, uint64_t magnitude) noexcept {
  return Fold(Mix(magnitude ^ kIntegerSeed) ^ (negative ? kNegativeSeed : 0));
}

uint32_t SignedHash(int64_t value) noexcept {
  const uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  return IntegerHash(value < 0, magnitude);
}

// What the index makes of one value.
enum class Standing {
  kKeyed,       // equal values have one of its keys
  kNever,       // equals nothing (Null, NaN)
  kUnanswered,  // compares without failing, but has no key
  kAside,       // its comparison may throw or call callers' code
};

struct Keys {
  uint32_t hash[2];
  int count = 0;
};

// A single, double or date value: integral ones are keyed as the integer
// they are, so that they meet the integer kinds; the rest by their double.
Standing FloatingKeys(double value, Keys* keys) noexcept {
  if (std::isnan(value)) return Standing::kNever;
  constexpr double kTwo64 = 18446744073709551616.0;
  const double magnitude = std::fabs(value);
  if (std::isfinite(value) && magnitude < kTwo64 && std::trunc(value) == value) {
    const auto whole = static_cast<uint64_t>(magnitude);
    keys->hash[keys->count++] = IntegerHash(whole != 0 && value < 0, whole);
  } else {
    keys->hash[keys->count++] = Fold(Mix(std::bit_cast<uint64_t>(value) ^ kFloatingSeed));
  }
  return Standing::kKeyed;
}

// An integer kind's value: one that is a whole number once scaled (a
// currency) meets the integer kinds, the rest has no key.
Standing IntegerKeys(const kinds::KindRow& row, const VARIANT& v, Keys* keys) noexcept {
  if (row.payload == kinds::Payload::kUnsigned) {
    keys->hash[keys->count++] = IntegerHash(false, kinds::PayloadBits(v, row.size));
    return Standing::kKeyed;
  }
  int64_t value = kinds::SignedValue(v, row.size);
  for (int s = 0; s < row.scale; ++s) {
    if (value % 10 != 0) return Standing::kUnanswered;
    value /= 10;
  }
  keys->hash[keys->count++] = SignedHash(value);
  return Standing::kKeyed;
}

// text_hash is the value's TextHash when it is a string (a stored value's
// is kept with it).
Standing Classify(const Variant& value, uint32_t text_hash, Keys* keys) noexcept {
  const VARIANT& v = value.raw();
  const kinds::KindRow* row = kinds::RowOfType(v.vt);
  if (row == nullptr) return Standing::kAside;  // arrays, references by VT_BYREF, the rest
  switch (row->compare) {
    case kinds::Compare::kNever: return Standing::kNever;
    case kinds::Compare::kText: keys->hash[keys->count++] = text_hash; return Standing::kKeyed;
    case kinds::Compare::kNumber: break;
    default: return Standing::kAside;  // references, errors
  }
  switch (row->payload) {
    case kinds::Payload::kNone:  // Empty: 0 against a number, "" against a string
      keys->hash[keys->count++] = IntegerHash(false, 0);
      keys->hash[keys->count++] = kEmptyTextHash;
      return Standing::kKeyed;
    case kinds::Payload::kSigned:
    case kinds::Payload::kUnsigned: return IntegerKeys(*row, v, keys);
    case kinds::Payload::kFloating: return FloatingKeys(kinds::FloatingValue(v, row->size), keys);
    default:
      // A decimal is compared exactly against every number; one that cannot
      // be read throws.
      if (v.decVal.scale > 28 || (v.decVal.sign != 0 && v.decVal.sign != DECIMAL_NEG))
        return Standing::kAside;
      return Standing::kUnanswered;
  }
}

// The keys of one object's values into *keys (sorted, once each), its aside
// names to on_aside; whether it holds a value without a key.
template <class OnAside>
bool KeysOf(const StoredObject& object, std::vector<uint32_t>* keys, OnAside on_aside) {
  keys->clear();
  bool unanswered = false;
  const int16_t count = object.CurrentObjectPropertyCount();
  for (int p = 1; p <= count; ++p) {  // int: a 16-bit counter would wrap at 32 767
    Keys found;
    const auto q = static_cast<int16_t>(p);
    const Standing standing = Classify(object.PropertyValueAt(q), object.ValueHashAt(q), &found);
    if (standing == Standing::kAside) {
      on_aside(object.NameHashAt(q));
      continue;
    }
    if (standing == Standing::kUnanswered) unanswered = true;
    for (int k = 0; k < found.count; ++k) keys->push_back(found.hash[k]);
  }
  // Pointers, not iterators: the library's code keeps to symbols that let
  // it be unloaded.
  uint32_t* const first = keys->data();
  std::sort(first, first + keys->size());
  keys->resize(static_cast<size_t>(std::unique(first, first + keys->size()) - first));
  return unanswered;
}

// Where a pointer's slot search starts in a table of 2^bits slots.
size_t AddressHome(const void* object, size_t slots) noexcept {
  return static_cast<size_t>(Mix(reinterpret_cast<uintptr_t>(object))) & (slots - 1);
}

// Inserts v into the sorted vector unless it is there.
template <class T>
void InsertSorted(std::vector<T>& sorted, T v) {
  T* const first = sorted.data();
  T* const at = std::lower_bound(first, first + sorted.size(), v);
  if (at != first + sorted.size() && *at == v) return;
  const size_t i = static_cast<size_t>(at - first);
  sorted.push_back(v);
  T* const moved = sorted.data();
  std::copy_backward(moved + i, moved + sorted.size() - 1, moved + sorted.size());
  moved[i] = v;
}

constexpr SearchIndex::Place PlaceOf(int type, int object) noexcept {
  return static_cast<SearchIndex::Place>(type) << 16 | static_cast<SearchIndex::Place>(object);
}
constexpr SearchIndex::Place kLastObject = 0xFFFF;
constexpr int64_t kOneType = int64_t{1} << 16;

}  // namespace

void SearchIndex::Drop() noexcept {
  Clear();
  slots_ = {};
  postings_ = {};
  unanswered_ = {};
  place_of_ = {};
  flags_ = {};
  addresses_ = {};
  delta_slots_ = {};
  delta_nodes_ = {};
  late_unanswered_ = {};
  aside_ = {};
  aside_of_ = {};
}

void SearchIndex::Clear() noexcept {
  built_ = false;
  slots_.clear();
  postings_.clear();
  unanswered_.clear();
  place_of_.clear();
  flags_.clear();
  addresses_.clear();
  delta_slots_.clear();
  delta_nodes_.clear();
  delta_keys_ = 0;
  late_from_ = 0;
  late_unanswered_.clear();
  address_count_ = 0;
  aside_.clear();
  aside_of_.clear();
}

bool SearchIndex::Oversized() const noexcept {
  // Past these a build costs less than what the upkeep adds to each search.
  return delta_nodes_.size() > postings_.size() / 2 + 64 || !RoomForLate(0);
}

bool SearchIndex::Ready(const clsKestrum& store) {
  try {
    if (built_ && changes_ == ContentAccess::ListChanges(store) && CatchUp(store) && !Oversized())
      return true;
    Build(store);
    return true;
  } catch (const std::bad_alloc&) {
    // Without the memory for an index the walk still answers.
    Drop();
    return false;
  }
}

bool SearchIndex::CatchUp(const clsKestrum& store) {
  if (epoch_ == EditEpoch()) return true;
  if (!EditsSince(&epoch_, &edited_)) return false;
  const int n = ContentAccess::Types(store).Count();
  for (const StoredObject* object : edited_) {
    const AddressSlot* const at = AddressOf(object);
    if (at == nullptr) continue;  // another store's, or none's
    const Id id = at->id;
    if ((flags_[id] & kLive) == 0) continue;  // examined by every search, or gone
    const Place p = place_of_[id];
    const int t = TypeOf(p), o = ObjectOf(p);
    if (t < 1 || t > n || o < 1 ||
        o > ContentAccess::Objects(*ContentAccess::Type(store, t)).Count())
      return false;
    StoredObject& stored = *ContentAccess::Object(store, t, o);
    if (&stored != object) return false;  // lost track of it: built anew
    Rekey(stored, id);
  }
  return true;
}

const SearchIndex::AddressSlot* SearchIndex::AddressOf(const StoredObject* object) const noexcept {
  if (addresses_.empty()) return nullptr;
  const size_t mask = addresses_.size() - 1;
  for (size_t i = AddressHome(object, addresses_.size());; i = (i + 1) & mask) {
    const AddressSlot& slot = addresses_[i];
    if (slot.object == object) return &slot;
    if (slot.object == nullptr) return nullptr;
  }
}

const SearchIndex::DeltaSlot* SearchIndex::DeltaOf(uint32_t key) const noexcept {
  if (delta_slots_.empty()) return nullptr;
  const size_t mask = delta_slots_.size() - 1;
  for (size_t i = Mix(key) & mask;; i = (i + 1) & mask) {
    const DeltaSlot& slot = delta_slots_[i];
    if (slot.head == 0) return nullptr;
    if (slot.key == key) return &slot;
  }
}

void SearchIndex::AddDelta(uint32_t key, Id id) {
  if (2 * (delta_keys_ + 1) > delta_slots_.size()) {
    std::vector<DeltaSlot> grown(std::max<size_t>(64, 2 * delta_slots_.size()), DeltaSlot{0, 0, 0});
    const size_t mask = grown.size() - 1;
    for (const DeltaSlot& slot : delta_slots_) {
      if (slot.head == 0) continue;
      size_t i = Mix(slot.key) & mask;
      while (grown[i].head != 0) i = (i + 1) & mask;
      grown[i] = slot;
    }
    delta_slots_.swap(grown);
  }
  delta_nodes_.push_back({id, 0});
  const size_t mask = delta_slots_.size() - 1;
  size_t i = Mix(key) & mask;
  while (delta_slots_[i].head != 0 && delta_slots_[i].key != key) i = (i + 1) & mask;
  DeltaSlot& slot = delta_slots_[i];
  if (slot.head == 0) {
    slot = {key, 0, 0};
    ++delta_keys_;
  }
  delta_nodes_.back().next = slot.head;
  slot.head = static_cast<uint32_t>(delta_nodes_.size());
  ++slot.count;
}

void SearchIndex::AddAside(Id id, uint32_t name_hash) {
  aside_of_[id].push_back(name_hash);
  ++aside_[name_hash];
}

void SearchIndex::Retire(Id id) {
  flags_[id] &= static_cast<uint8_t>(~kLive);
  if (aside_of_.empty()) return;
  const auto at = aside_of_.find(id);
  if (at == aside_of_.end()) return;
  for (const uint32_t name : at->second) {
    const auto count = aside_.find(name);
    if (--count->second == 0) aside_.erase(count);
  }
  aside_of_.erase(at);
}

void SearchIndex::Rekey(StoredObject& object, Id id) {
  Retire(id);
  const bool unanswered = KeysOf(object, &keys_, [this, id](uint32_t name) { AddAside(id, name); });
  flags_[id] = static_cast<uint8_t>(kLive | (unanswered ? kUnanswered : 0));
  if (unanswered) InsertSorted(id < late_from_ ? unanswered_ : late_unanswered_, id);
  for (const uint32_t key : keys_) {
    // A key the build's postings give this id already needs no delta entry:
    // an edit of one property adds one entry, not one per property.
    if (id < late_from_) {
      const Run run = Lookup(key);
      if (std::binary_search(run.data, run.data + run.size, id)) continue;
    }
    AddDelta(key, id);
  }
  ObjectAccess::Watch(object);  // its next edit is logged again
  ++rekeyed_;
}

bool SearchIndex::AwayFromAside(std::u16string_view name) const noexcept {
  if (name.empty()) return false;
  return aside_.find(TextHash(name)) == aside_.end();
}

void SearchIndex::Build(const clsKestrum& store) {
  Clear();  // the arrays keep their room: a build after a build faults in no new pages
  covered_ = 0;
  ++builds_;
  epoch_ = EditEpoch();

  struct Entry {
    uint32_t hash;
    Id id;
  };
  const int n = ContentAccess::Types(store).Count();
  size_t objects = 0;
  for (int t = 1; t <= n; ++t)
    objects += static_cast<size_t>(ContentAccess::Objects(*ContentAccess::Type(store, t)).Count());
  place_of_.reserve(objects);
  flags_.reserve(objects);
  addresses_.assign(std::bit_ceil(2 * objects + 2), AddressSlot{nullptr, 0});
  std::vector<Entry> entries;
  for (int t = 1; t <= n; ++t) {
    const int m = ContentAccess::Objects(*ContentAccess::Type(store, t)).Count();
    for (int o = 1; o <= m; ++o) {
      StoredObject& object = *ContentAccess::Object(store, t, o);
      ObjectAccess::Watch(object);  // every object, so that any edit is seen
      const Id id = static_cast<Id>(place_of_.size());
      const bool unanswered =
          KeysOf(object, &keys_, [this, id](uint32_t name) { AddAside(id, name); });
      place_of_.push_back(PlaceOf(t, o));
      flags_.push_back(static_cast<uint8_t>(kLive | (unanswered ? kUnanswered : 0)));
      SlotFor(&object).id = id;
      for (const uint32_t key : keys_) entries.push_back({key, id});
      if (unanswered) unanswered_.push_back(id);
      const int16_t count = object.CurrentObjectPropertyCount();
      if (count > 0) covered_ += static_cast<size_t>(count);
    }
  }
  late_from_ = static_cast<Id>(place_of_.size());
  // Sorted by hash, stably (walking order stays within one hash), so that
  // the slots below are filled from left to right, not at random.
  {
    std::vector<Entry> sorted(entries.size());
    // Three passes of 11 bits: few enough buckets for the scatter to stay
    // in the caches.
    std::vector<uint32_t> at(size_t{1} << 11);
    for (const int shift : {0, 11, 22}) {
      std::fill(at.begin(), at.end(), 0);
      for (const Entry& e : entries) ++at[(e.hash >> shift) & 0x7FF];
      uint32_t start = 0;
      for (uint32_t& a : at) start += std::exchange(a, start);
      for (const Entry& e : entries) sorted[at[(e.hash >> shift) & 0x7FF]++] = e;
      entries.swap(sorted);
    }
  }
  // Open addressing, at most four entries in five slots: counts first,
  // then each slot's start, then the postings in walking order.
  slots_.assign(std::max<size_t>(8, entries.size() + entries.size() / 4 + 1), Slot{0, 0});
  std::vector<uint32_t> counts(slots_.size(), 0);
  for (const Entry& e : entries) {
    size_t i = Home(e.hash);
    while (counts[i] != 0 && slots_[i].hash != e.hash) i = i + 1 == slots_.size() ? 0 : i + 1;
    slots_[i].hash = e.hash;
    ++counts[i];
  }
  uint32_t start = 0;
  for (size_t i = 0; i < slots_.size(); ++i) {
    slots_[i].end = start;  // the fill below moves it on to the slot's end
    start += counts[i];
  }
  postings_.resize(entries.size());
  for (const Entry& e : entries) {
    size_t i = Home(e.hash);
    while (counts[i] == 0 || slots_[i].hash != e.hash) i = i + 1 == slots_.size() ? 0 : i + 1;
    postings_[slots_[i].end++] = e.id;
  }
  changes_ = ContentAccess::ListChanges(store);
  built_ = true;
}

SearchIndex::Run SearchIndex::Lookup(uint32_t hash) const noexcept {
  if (slots_.empty()) return {};
  for (size_t i = Home(hash);; i = i + 1 == slots_.size() ? 0 : i + 1) {
    const uint32_t begin = i == 0 ? 0 : slots_[i - 1].end;
    const uint32_t end = slots_[i].end;
    if (begin == end) return {};  // a free slot ends the probe
    if (slots_[i].hash == hash) return {postings_.data() + begin, size_t{end} - begin};
  }
}

SearchIndex::Answerable SearchIndex::Answer(const Variant& item, uint32_t* key,
                                            size_t* size) const {
  Keys keys;
  switch (Classify(item, item.is_string() ? TextHash(item.string()) : 0, &keys)) {
    case Standing::kAside: return Answerable::kNo;
    case Standing::kUnanswered: return Answerable::kNotByKey;
    case Standing::kNever: *size = kNever; return Answerable::kByKey;
    case Standing::kKeyed: {
      if (keys.count != 1) return Answerable::kNotByKey;  // Empty: two keys
      *key = keys.hash[0];
      *size = Lookup(*key).size;
      if (const DeltaSlot* const delta = DeltaOf(*key)) *size += delta->count;
      return Answerable::kByKey;
    }
  }
  return Answerable::kNo;
}

void SearchIndex::Start(const clsKestrum& store, uint32_t key, bool keyed, int16_t start_type,
                        int16_t start_object, bool up, Candidates* out) {
  out->store_ = &store;
  out->index_ = this;
  out->up_ = up;
  out->stream_count_ = 0;
  auto add = [out](const uint32_t* data, size_t size, bool ids, uint8_t needs) {
    if (size == 0) return;
    out->streams_[out->stream_count_++] = {data, size, 0, ids, needs};
  };
  found_.clear();
  if (keyed) {
    const Run run = Lookup(key);
    add(run.data, run.size, true, kLive);
    if (const DeltaSlot* const delta = DeltaOf(key)) {
      for (uint32_t node = delta->head; node != 0; node = delta_nodes_[node - 1].next) {
        const Id id = delta_nodes_[node - 1].id;
        if ((flags_[id] & kLive) != 0) found_.push_back(place_of_[id]);
      }
    }
  }
  for (const Id id : late_unanswered_)
    if ((flags_[id] & (kLive | kUnanswered)) == (kLive | kUnanswered))
      found_.push_back(place_of_[id]);
  if (!found_.empty()) {
    // The delta's live ids and the late unanswered ones as places in walking
    // order, each once (an id stands in a chain once per keying).
    Place* const first = found_.data();
    std::sort(first, first + found_.size());
    found_.resize(static_cast<size_t>(std::unique(first, first + found_.size()) - first));
    add(found_.data(), found_.size(), false, 0);
  }
  add(unanswered_.data(), unanswered_.size(), true, kLive | kUnanswered);

  // Where each stream starts: the first place at or after `first` walking
  // down, one past the last at or before `last` walking up.
  Place bound;
  if (!up) {
    bound = PlaceOf(start_type <= 0 ? 1 : start_type, 0);
    out->start_object_ = start_object <= 0 ? int16_t{1} : start_object;
  } else {
    const auto n = static_cast<int16_t>(ContentAccess::Types(store).Count());
    bound = PlaceOf(KeepOrLast(start_type, n), kLastObject);
    out->start_object_ = start_object;
  }
  const Place* const places = place_of_.data();
  for (int i = 0; i < out->stream_count_; ++i) {
    Candidates::Stream& s = out->streams_[i];
    const auto place = [&](uint32_t e) { return s.ids ? places[e] : e; };
    s.next = up ? static_cast<size_t>(
                      std::upper_bound(s.data, s.data + s.size, bound,
                                       [&](Place b, uint32_t e) { return b < place(e); }) -
                      s.data)
                : static_cast<size_t>(
                      std::lower_bound(s.data, s.data + s.size, bound,
                                       [&](uint32_t e, Place b) { return place(e) < b; }) -
                      s.data);
  }
}

bool SearchIndex::Candidates::Head(Stream& s, Place* p) const {
  for (;;) {
    uint32_t e;
    if (up_) {
      if (s.next == 0) return false;
      e = s.data[s.next - 1];
    } else {
      if (s.next >= s.size) return false;
      e = s.data[s.next];
    }
    if (!s.ids) {
      *p = e;
      return true;
    }
    if ((index_->flags_[e] & s.needs) == s.needs) {
      *p = index_->place_of_[e];
      return true;
    }
    Advance(s);
  }
}

// Whether the walk examines the object at p at all: down, objects from the
// start object on in every type; up, from the start object (or the type's
// last when the start is out of its range) back to the first.
bool SearchIndex::Candidates::Admits(Place p) const {
  const int16_t o = ObjectOf(p);
  if (!up_) return o >= start_object_;
  const int m = ContentAccess::Objects(*ContentAccess::Type(*store_, TypeOf(p))).Count();
  return o <= KeepOrLast<int>(start_object_, m);
}

bool SearchIndex::Candidates::Next(Place* place) {
  for (;;) {
    bool any = false;
    Place best = 0;
    for (int i = 0; i < stream_count_; ++i) {
      Place p;
      if (Head(streams_[i], &p) && (!any || (up_ ? p > best : p < best))) {
        best = p;
        any = true;
      }
    }
    if (!any) return false;
    // The same object may head more than one stream (its postings and the
    // unanswered list).
    for (int i = 0; i < stream_count_; ++i) {
      Place p;
      if (Head(streams_[i], &p) && p == best) Advance(streams_[i]);
    }
    if (Admits(best)) {
      *place = best;
      return true;
    }
  }
}

// Upkeep through the store's changes.

SearchIndex* SearchIndex::Following(SearchIndex* index, const clsKestrum& store) noexcept {
  const uint32_t changes = ContentAccess::ListChanges(store);
  if (index == nullptr || !index->built_ || index->changes_ + 1 != changes) return nullptr;
  index->changes_ = changes;
  ++index->followed_;
  return index;
}

bool SearchIndex::RoomForLate(size_t objects) const noexcept {
  // Each late id costs every later change a look; past this a build is cheaper.
  return place_of_.size() - late_from_ + objects <= 8 + late_from_ / 4;
}

SearchIndex::AddressSlot& SearchIndex::SlotFor(const StoredObject* object) {
  if (2 * (address_count_ + 1) > addresses_.size()) {
    std::vector<AddressSlot> grown(std::max<size_t>(16, 2 * addresses_.size()),
                                   AddressSlot{nullptr, 0});
    for (const AddressSlot& slot : addresses_) {
      if (slot.object == nullptr) continue;
      size_t i = AddressHome(slot.object, grown.size());
      while (grown[i].object != nullptr) i = (i + 1) & (grown.size() - 1);
      grown[i] = slot;
    }
    addresses_.swap(grown);
  }
  const size_t mask = addresses_.size() - 1;
  size_t i = AddressHome(object, addresses_.size());
  while (addresses_[i].object != nullptr && addresses_[i].object != object) i = (i + 1) & mask;
  if (addresses_[i].object == nullptr) {
    addresses_[i].object = object;
    ++address_count_;
  }
  return addresses_[i];
}

std::pair<size_t, size_t> SearchIndex::IdsWithin(Place low, Place high) const noexcept {
  const Place* const first = place_of_.data();
  const Place* const last = first + late_from_;
  const Place* const from = std::lower_bound(first, last, low);
  const Place* const to = std::upper_bound(from, last, high);
  return {static_cast<size_t>(from - first), static_cast<size_t>(to - first)};
}

void SearchIndex::Shift(Place low, Place high, int64_t d) noexcept {
  if (low > high) return;
  const auto [from, to] = IdsWithin(low, high);
  Place* const places = place_of_.data();
  for (size_t i = from; i < to; ++i) places[i] += static_cast<Place>(d);
  // Late ids in no order: each looked at (a retired one's place is moved too,
  // and never read).
  // Without a branch, so that the loop runs on vectors.
  const Place span = high - low;
  const auto step = static_cast<Place>(d);  // modulo 2^32: adding it adds d
  for (size_t i = late_from_; i < place_of_.size(); ++i)
    places[i] += places[i] - low <= span ? step : Place{0};
}

void SearchIndex::Forget(const StoredObject& object) {
  const AddressSlot* const at = AddressOf(&object);
  if (at != nullptr && (flags_[at->id] & kLive) != 0) Retire(at->id);
}

void SearchIndex::Adopt(const clsKestrum& store, Place place) {
  StoredObject& object = *ContentAccess::Object(store, TypeOf(place), ObjectOf(place));
  const Id id = static_cast<Id>(place_of_.size());
  place_of_.push_back(place);
  flags_.push_back(0);
  SlotFor(&object).id = id;
  Rekey(object, id);
}

void SearchIndex::Collapse(Place low, Place high, Place to) noexcept {
  const auto [from, end] = IdsWithin(low, high);
  for (size_t i = from; i < end; ++i) {
    if ((flags_[i] & kLive) != 0) Retire(static_cast<Id>(i));
    place_of_[i] = to;
  }
  for (size_t i = late_from_; i < place_of_.size(); ++i)
    if ((flags_[i] & kLive) != 0 && place_of_[i] - low <= high - low) Retire(static_cast<Id>(i));
}

void SearchIndex::NoteObjectInserted(SearchIndex* followed, const clsKestrum& store, int type,
                                     int object) {
  SearchIndex* const index = Following(followed, store);
  if (index == nullptr) return;
  try {
    index->Shift(PlaceOf(type, object), PlaceOf(type, kLastObject), 1);
    index->Adopt(store, PlaceOf(type, object));
  } catch (const std::bad_alloc&) {
    index->Drop();
  }
}

void SearchIndex::NoteObjectRemoved(SearchIndex* followed, const clsKestrum& store, int type,
                                    int object, const StoredObject& removed) {
  SearchIndex* const index = Following(followed, store);
  if (index == nullptr) return;
  index->Forget(removed);
  index->Shift(PlaceOf(type, object) + 1, PlaceOf(type, kLastObject), -1);
}

void SearchIndex::NoteObjectMoved(SearchIndex* followed, const clsKestrum& store, int type,
                                  int from, int to) {
  SearchIndex* const index = Following(followed, store);
  if (index == nullptr || from == to) return;
  try {
    const StoredObject& moved = *ContentAccess::Object(store, type, to);
    const AddressSlot* const slot = index->AddressOf(&moved);
    const bool late =
        slot != nullptr && slot->id >= index->late_from_ && (index->flags_[slot->id] & kLive) != 0;
    if (!late) index->Forget(moved);
    if (from < to) index->Shift(PlaceOf(type, from) + 1, PlaceOf(type, to), -1);
    else index->Shift(PlaceOf(type, to), PlaceOf(type, from) - 1, 1);
    // A late id just takes its new place; one of the build's would break
    // their order, so the object gets a late one.
    if (late) index->place_of_[slot->id] = PlaceOf(type, to);
    else index->Adopt(store, PlaceOf(type, to));
  } catch (const std::bad_alloc&) {
    index->Drop();
  }
}

void SearchIndex::NoteTypeInserted(SearchIndex* followed, const clsKestrum& store, int type,
                                   int objects) {
  SearchIndex* const index = Following(followed, store);
  if (index == nullptr) return;
  if (!index->RoomForLate(static_cast<size_t>(objects))) {
    index->Drop();  // a large copy: cheaper built anew
    return;
  }
  try {
    index->Shift(PlaceOf(type, 0), ~Place{0}, kOneType);
    for (int o = 1; o <= objects; ++o) index->Adopt(store, PlaceOf(type, o));
  } catch (const std::bad_alloc&) {
    index->Drop();
  }
}

void SearchIndex::NoteTypeRemoved(SearchIndex* followed, const clsKestrum& store, int type) {
  SearchIndex* const index = Following(followed, store);
  if (index == nullptr) return;
  const Place low = PlaceOf(type, 0), high = PlaceOf(type, kLastObject);
  index->Collapse(low, high, low);
  index->Shift(high + 1, ~Place{0}, -kOneType);
}

void SearchIndex::NoteTypeMoved(SearchIndex* followed, const clsKestrum& store, int from, int to) {
  SearchIndex* const index = Following(followed, store);
  if (index == nullptr || from == to) return;
  const int objects = ContentAccess::Objects(*ContentAccess::Type(store, to)).Count();
  if (!index->RoomForLate(static_cast<size_t>(objects))) {
    index->Drop();
    return;
  }
  const Place low = PlaceOf(from, 0), high = PlaceOf(from, kLastObject);
  // The build's retired ids keep a place between their neighbours' as the
  // types between shift; the moved type's objects get late ids.
  index->Collapse(low, high, from < to ? low : high);
  if (from < to) index->Shift(high + 1, PlaceOf(to, kLastObject), -kOneType);
  else index->Shift(PlaceOf(to, 0), low - 1, kOneType);
  try {
    for (int o = 1; o <= objects; ++o) index->Adopt(store, PlaceOf(to, o));
  } catch (const std::bad_alloc&) {
    index->Drop();
  }
}

}  // namespace internal
}  // namespace tavelind
