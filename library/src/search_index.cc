// The search index: building, keys, validity and the candidates of a search.
#include "search_index.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "automation/values.h"
#include "content_access.h"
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

// Distinct starting points, so that a string and a number rarely share a hash.
constexpr uint64_t kStringSeed = 0x243F6A8885A308D3ULL;
constexpr uint64_t kIntegerSeed = 0x13198A2E03707344ULL;
constexpr uint64_t kNegativeSeed = 0xA4093822299F31D0ULL;
constexpr uint64_t kFloatingSeed = 0x082EFA98EC4E6C89ULL;

uint32_t StringHash(std::u16string_view text) noexcept {
  uint64_t h = kStringSeed ^ Mix(text.size());
  const char* bytes = reinterpret_cast<const char*>(text.data());
  size_t left = text.size() * sizeof(char16_t);
  for (; left >= 8; left -= 8, bytes += 8) {
    uint64_t chunk;
    std::memcpy(&chunk, bytes, 8);
    h = Mix(h ^ chunk);
  }
  if (left > 0) {
    uint64_t chunk = 0;
    std::memcpy(&chunk, bytes, left);
    h = Mix(h ^ chunk ^ 0xFF);
  }
  return Fold(h);
}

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

Standing Classify(const Variant& value, Keys* keys) noexcept {
  const VARIANT& v = value.raw();
  const kinds::KindRow* row = kinds::RowOfType(v.vt);
  if (row == nullptr) return Standing::kAside;  // arrays, references by VT_BYREF, the rest
  switch (row->compare) {
    case kinds::Compare::kNever: return Standing::kNever;
    case kinds::Compare::kText:
      keys->hash[keys->count++] = StringHash(value.string());
      return Standing::kKeyed;
    case kinds::Compare::kNumber: break;
    default: return Standing::kAside;  // references, errors
  }
  switch (row->payload) {
    case kinds::Payload::kNone:  // Empty: 0 against a number, "" against a string
      keys->hash[keys->count++] = IntegerHash(false, 0);
      keys->hash[keys->count++] = StringHash({});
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

}  // namespace

bool SearchIndex::Current(const clsKestrum& store) const noexcept {
  return built_ && changes_ == ContentAccess::ListChanges(store) && epoch_ == EditEpoch();
}

bool SearchIndex::Ready(const clsKestrum& store) {
  if (!Current(store)) {
    try {
      Build(store);
    } catch (const std::bad_alloc&) {
      // Without the memory for an index the walk still answers.
      built_ = false;
      slots_ = {};
      postings_ = {};
      unanswered_ = {};
      aside_names_ = {};
      return false;
    }
  }
  return true;
}

bool SearchIndex::AwayFromAside(std::u16string_view name) const noexcept {
  if (name.empty()) return false;
  return !std::binary_search(aside_names_.data(), aside_names_.data() + aside_names_.size(),
                             TextHash(name));
}

void SearchIndex::Build(const clsKestrum& store) {
  built_ = false;
  covered_ = 0;
  slots_.clear();
  postings_.clear();
  unanswered_.clear();
  aside_names_.clear();
  const uint64_t epoch = EditEpoch();

  struct Entry {
    uint32_t hash;
    Place place;
  };
  std::vector<Entry> entries;
  std::vector<uint32_t> object_keys;
  const int n = ContentAccess::Types(store).Count();
  for (int t = 1; t <= n; ++t) {
    const int m = ContentAccess::Objects(*ContentAccess::Type(store, t)).Count();
    for (int o = 1; o <= m; ++o) {
      StoredObject& object = *ContentAccess::Object(store, t, o);
      ObjectAccess::Watch(object);  // every object, so that any edit is seen
      const int16_t count = object.CurrentObjectPropertyCount();
      bool unanswered = false;
      object_keys.clear();
      for (int p = 1; p <= count; ++p) {  // int: a 16-bit counter would wrap at 32 767
        Keys keys;
        const Standing standing = Classify(object.PropertyValueAt(static_cast<int16_t>(p)), &keys);
        if (standing == Standing::kAside) {
          aside_names_.push_back(object.NameHashAt(static_cast<int16_t>(p)));
          continue;
        }
        if (standing == Standing::kUnanswered) unanswered = true;
        for (int k = 0; k < keys.count; ++k) object_keys.push_back(keys.hash[k]);
      }
      const Place place = static_cast<Place>(t) << 16 | static_cast<Place>(o);
      // Pointers, not iterators: the library's code keeps to symbols that
      // let it be unloaded.
      uint32_t* const first = object_keys.data();
      std::sort(first, first + object_keys.size());
      uint32_t* const last = std::unique(first, first + object_keys.size());
      for (const uint32_t* k = first; k != last; ++k) entries.push_back({*k, place});
      if (unanswered) unanswered_.push_back(place);
      if (count > 0) covered_ += static_cast<size_t>(count);
    }
  }
  {
    // The aside names sorted, once each, for a binary search per criterion.
    uint32_t* const first = aside_names_.data();
    uint32_t* const end = first + aside_names_.size();
    std::sort(first, end);
    aside_names_.resize(static_cast<size_t>(std::unique(first, end) - first));
  }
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
    postings_[slots_[i].end++] = e.place;
  }
  changes_ = ContentAccess::ListChanges(store);
  epoch_ = epoch;
  built_ = true;
}

SearchIndex::Places SearchIndex::Lookup(uint32_t hash) const noexcept {
  if (slots_.empty()) return {};
  for (size_t i = Home(hash);; i = i + 1 == slots_.size() ? 0 : i + 1) {
    const uint32_t begin = i == 0 ? 0 : slots_[i - 1].end;
    const uint32_t end = slots_[i].end;
    if (begin == end) return {};  // a free slot ends the probe
    if (slots_[i].hash == hash) return {postings_.data() + begin, size_t{end} - begin};
  }
}

SearchIndex::Answerable SearchIndex::Answer(const Variant& item,
                                            Places* postings) const {
  Keys keys;
  switch (Classify(item, &keys)) {
    case Standing::kAside: return Answerable::kNo;
    case Standing::kUnanswered: return Answerable::kNotByKey;
    case Standing::kNever: *postings = {}; return Answerable::kByKey;
    case Standing::kKeyed:
      if (keys.count != 1) return Answerable::kNotByKey;  // Empty: two keys
      *postings = Lookup(keys.hash[0]);
      return Answerable::kByKey;
  }
  return Answerable::kNo;
}

void SearchIndex::Start(const clsKestrum& store, Places postings,
                        int16_t start_type, int16_t start_object, bool up,
                        Candidates* out) const {
  out->store_ = &store;
  out->postings_ = postings;
  const Places unanswered{unanswered_.data(), unanswered_.size()};
  out->unanswered_ = unanswered;
  out->up_ = up;
  if (!up) {
    const Place first = static_cast<Place>(start_type <= 0 ? 1 : start_type) << 16;
    out->posting_ = static_cast<size_t>(
        std::lower_bound(postings.begin(), postings.end(), first) - postings.begin());
    out->unanswered_at_ = static_cast<size_t>(
        std::lower_bound(unanswered.begin(), unanswered.end(), first) - unanswered.begin());
    out->start_object_ = start_object <= 0 ? int16_t{1} : start_object;
  } else {
    const auto n = static_cast<int16_t>(ContentAccess::Types(store).Count());
    const int16_t top = start_type >= 1 && start_type <= n ? start_type : n;
    const Place last = static_cast<Place>(top) << 16 | 0xFFFF;
    out->posting_ = static_cast<size_t>(
        std::upper_bound(postings.begin(), postings.end(), last) - postings.begin());
    out->unanswered_at_ = static_cast<size_t>(
        std::upper_bound(unanswered.begin(), unanswered.end(), last) - unanswered.begin());
    out->start_object_ = start_object;
  }
}

bool SearchIndex::Candidates::Peek(Places list, size_t next, Place* p) const {
  if (up_) {
    if (next == 0) return false;
    *p = list.data[next - 1];
  } else {
    if (next >= list.size) return false;
    *p = list.data[next];
  }
  return true;
}

// Whether the walk examines the object at p at all: down, objects from the
// start object on in every type; up, from the start object (or the type's
// last when the start is out of its range) back to the first.
bool SearchIndex::Candidates::Admits(Place p) const {
  const int16_t o = ObjectOf(p);
  if (!up_) return o >= start_object_;
  const int m = ContentAccess::Objects(*ContentAccess::Type(*store_, TypeOf(p))).Count();
  return !(start_object_ >= 1 && start_object_ <= m) || o <= start_object_;
}

bool SearchIndex::Candidates::Next(Place* place) {
  for (;;) {
    Place a = 0, b = 0;
    const bool has_a = Peek(postings_, posting_, &a);
    const bool has_b = Peek(unanswered_, unanswered_at_, &b);
    if (!has_a && !has_b) return false;
    Place p;
    if (has_a && (!has_b || (up_ ? a >= b : a <= b))) {
      p = a;
      Advance(&posting_);
      if (has_b && a == b) Advance(&unanswered_at_);
    } else {
      p = b;
      Advance(&unanswered_at_);
    }
    if (Admits(p)) {
      *place = p;
      return true;
    }
  }
}

}  // namespace internal
}  // namespace tavelind
