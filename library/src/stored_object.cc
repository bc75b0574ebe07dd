#include "tavelind/stored_object.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <utility>

#include "edit_epoch.h"
#include "footing.h"
#include "position.h"
#include "property_hash.h"
#include "tavelind/faults.h"
#include "tavelind/port.h"
#include "value_limits.h"

namespace tavelind {
namespace {

// A string of at most this many units is laid out in the object's text; a
// longer one is a string of its own, so that replacing it wastes no text.
constexpr size_t kLongestInPlace = 1024;
// The text a new list has room for, per property: what the last list that
// had to grow turned out to need (objects are mostly filled alike, so
// the next one then takes a single block), at least a short name's worth and
// at most a bound on what a list that gets no text wastes.
constexpr size_t kLeastUnitsPerProperty = 4;
constexpr size_t kMostUnitsPerProperty = 32;
// A hint only: threads may overwrite one another's.
std::atomic<size_t> g_units_per_property{kLeastUnitsPerProperty};

// What a string takes in the text: the 32-bit length prefix (two units),
// its units and the terminating zero, rounded up to an even number of units
// so that the next prefix is aligned too.
size_t StringUnits(size_t length) { return (2 + length + 1 + 1) & ~size_t{1}; }

// Whether a value given or copied in is laid out in the object's text.
bool GoesInPlace(const Variant& value) {
  return ::automation::IsStringOfWholeUnits(value.raw()) &&
         value.string().size() <= kLongestInPlace;
}

// Lays out a string at text[at] (at is even, the room is there) and returns
// the value that refers to it.
VARIANT WriteString(char16_t* text, size_t at, std::u16string_view units) {
  const auto bytes = static_cast<uint32_t>(units.size() * sizeof(char16_t));
  std::memcpy(text + at, &bytes, sizeof bytes);
  char16_t* chars = text + at + 2;
  if (!units.empty()) std::memcpy(chars, units.data(), units.size() * sizeof(char16_t));
  chars[units.size()] = u'\0';
  VARIANT raw{};
  raw.vt = VT_BSTR;
  raw.bstrVal = reinterpret_cast<BSTR>(chars);
  return raw;
}

}  // namespace

Ref<clsObject> clsObject::Create() { return StoredObject::Create(); }

Ref<StoredObject> StoredObject::Create() { return Ref<StoredObject>(new StoredObject()); }

// The list.

StoredObject::List StoredObject::List::Make(int16_t size, size_t text_units) {
  List list;
  const size_t records = static_cast<size_t>(size);
  list.block = ::operator new(records * sizeof(Record) + text_units * sizeof(char16_t));
  list.records = static_cast<Record*>(list.block);
  for (size_t i = 0; i < records; ++i) ::new (static_cast<void*>(list.records + i)) Record();
  list.size = size;
  list.text = text_units > 0 ? reinterpret_cast<char16_t*>(list.records + records) : nullptr;
  list.capacity = text_units;
  return list;
}

StoredObject::List::List(List&& other) noexcept
    : records(std::exchange(other.records, nullptr)),
      size(std::exchange(other.size, int16_t{0})),
      block(std::exchange(other.block, nullptr)),
      text(std::exchange(other.text, nullptr)),
      own_text(std::exchange(other.own_text, nullptr)),
      used(std::exchange(other.used, 0)),
      capacity(std::exchange(other.capacity, 0)) {}

StoredObject::List& StoredObject::List::operator=(List&& other) noexcept {
  List taken(std::move(other));
  std::swap(records, taken.records);
  std::swap(size, taken.size);
  std::swap(block, taken.block);
  std::swap(text, taken.text);
  std::swap(own_text, taken.own_text);
  std::swap(used, taken.used);
  std::swap(capacity, taken.capacity);
  return *this;
}

StoredObject::List::~List() {
  for (int16_t i = 0; i < size; ++i) {
    Record& r = records[i];
    if (InText(r.value)) r.value.v_.vt = VT_EMPTY;  // it owns nothing
    r.~Record();  // a value's Release may call back: the list is no longer the object's
  }
  delete[] own_text;
  ::operator delete(block);
}

inline void StoredObject::Install(int16_t position, const VARIANT& raw) noexcept {
  current_object_property_.records[position - 1].value_hash = internal::ValueHash(raw);
  if (internal::ComparisonCanFail(raw.vt)) may_fail_ = true;
  Variant& value = current_object_property_.records[position - 1].value;
  VARIANT& slot = value.v_;
  if (::automation::OwnsNothing(slot.vt) || current_object_property_.InText(value)) {
    slot = raw;
    return;
  }
  if (!internal::MayCallForeign(value)) {
    VariantClear(&slot);
    slot = raw;
    return;
  }
  // The old value goes once the new one stands: its Release may call back.
  Variant old;
  old.v_ = slot;
  slot = raw;
}

// The count.

inline void StoredObject::NoteEdit() noexcept {
  if (!watched_) [[likely]] return;
  watched_ = false;
  internal::NoteWatchedEdit();
}

size_t StoredObject::TextRoomFor(int16_t count) noexcept {
  return static_cast<size_t>(std::max<int>(count, 0)) *
         g_units_per_property.load(std::memory_order_relaxed);
}

void StoredObject::AddPropertyToCollection(int16_t PropertyCount) {
  CheckThread();
  AddPropertyToCollection(PropertyCount, TextRoomFor(PropertyCount));
}

void StoredObject::AddPropertyToCollection(int16_t PropertyCount, size_t text_units) {
  NoteEdit();
  if (PropertyCount <= 0) {
    // The list stays as it is; the count makes it unreachable.
    count_ = PropertyCount;
    ++revision_;
    ReportFault(Fault::kPropertyCountNotPositive);
    return;
  }
  // Built aside and swapped in, so running out of memory changes nothing.
  List old = std::exchange(current_object_property_, List::Make(PropertyCount, text_units));
  may_fail_ = false;  // fresh records hold Empty
  count_ = PropertyCount;
  ++revision_;
  // `old` goes last, with the list already whole: its values' Release may
  // call this object back.
}

void StoredObject::ReportFault(Fault fault) const {
  switch (fault_mode_) {
    case FaultMode::kBox: port::ShowWarning(FaultText(fault)); return;
    case FaultMode::kRaise: throw FaultError(fault);
    case FaultMode::kQuiet: return;
  }
}

int16_t StoredObject::ResolveIndex(int16_t PropertyIndex, Fault uncounted) const {
  if (count_ <= 0) {
    ReportFault(uncounted);
    return 0;
  }
  return internal::KeepOrLast(PropertyIndex, count_);
}

// The text.

size_t StoredObject::CopyTextUnits() const noexcept {
  size_t units = 0;
  for (int16_t i = 0; i < current_object_property_.size; ++i) {
    const Record& r = current_object_property_.records[i];
    units += r.name_size;
    if (GoesInPlace(r.value)) units += StringUnits(r.value.string().size()) + 1;  // + alignment
  }
  return units;
}

void StoredObject::Grow(size_t units, std::u16string_view& pending, std::u16string& scratch) {
  if (current_object_property_.Holds(pending.data())) {
    scratch.assign(pending);  // the old text goes below
    pending = scratch;
  }
  // Room for what is there and what comes, doubled, and for as much again
  // per property still without text as the properties with text take: an
  // object filled position by position moves its text about once.
  size_t live = 0, with_text = 0;
  for (int16_t i = 0; i < current_object_property_.size; ++i) {
    const Record& r = current_object_property_.records[i];
    const bool in_text = current_object_property_.InText(r.value);
    live += r.name_size + (in_text ? StringUnits(r.value.string().size()) + 1 : 0);
    with_text += (r.name_size > 0 || in_text) ? 1 : 0;
  }
  const size_t wanted = live + units + 1;
  const auto size = static_cast<size_t>(current_object_property_.size);
  const size_t projected = wanted / std::max<size_t>(with_text, 1) * size;
  const size_t capacity = std::max(2 * wanted, projected + projected / 8);
  g_units_per_property.store(std::clamp(projected / size,
                                        kLeastUnitsPerProperty, kMostUnitsPerProperty),
                             std::memory_order_relaxed);
  // Offsets are 32-bit: an object's text stays under 4 Gi units.
  if (capacity > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  char16_t* fresh = new char16_t[capacity];
  // Nothing fails from here: the live text moves over, compacted, and the
  // strings in place are pointed at their new places.
  size_t used = 0;
  for (int16_t i = 0; i < current_object_property_.size; ++i) {
    Record& r = current_object_property_.records[i];
    if (r.name_size > 0) {
      const char16_t* name = current_object_property_.text + r.name_at;
      std::memcpy(fresh + used, name, r.name_size * sizeof(char16_t));
      r.name_at = static_cast<uint32_t>(used);
      used += r.name_size;
    }
    if (current_object_property_.InText(r.value)) {
      used += used & 1;
      const std::u16string_view string = r.value.string();
      r.value.v_.bstrVal = WriteString(fresh, used, string).bstrVal;
      used += StringUnits(string.size());
    }
  }
  delete[] current_object_property_.own_text;
  current_object_property_.own_text = current_object_property_.text = fresh;
  current_object_property_.used = used;
  current_object_property_.capacity = capacity;
}

void StoredObject::PutName(int16_t position, std::u16string_view name) {
  std::u16string scratch;
  MakeRoom(name.size(), false, name, scratch);
  Record& r = current_object_property_.records[position - 1];
  r.name_at = static_cast<uint32_t>(current_object_property_.used);
  r.name_size = static_cast<uint32_t>(name.size());
  r.name_hash = internal::TextHash(name);
  char16_t* at = current_object_property_.text + current_object_property_.used;
  if (!name.empty()) std::memcpy(at, name.data(), name.size() * sizeof(char16_t));
  current_object_property_.used += name.size();
}

void StoredObject::PutValue(int16_t position, Variant value) {
  const VARIANT raw = value.v_;
  value.v_.vt = VT_EMPTY;
  Install(position, raw);
}

void StoredObject::PutText(int16_t position, std::u16string_view text) {
  if (text.size() > kLongestInPlace) return PutValue(position, Variant(text));
  std::u16string scratch;
  MakeRoom(StringUnits(text.size()), true, text, scratch);
  current_object_property_.used += current_object_property_.used & 1;
  const VARIANT raw =
      WriteString(current_object_property_.text, current_object_property_.used, text);
  current_object_property_.used += StringUnits(text.size());
  Install(position, raw);
}

void StoredObject::PutKept(int16_t position, Variant value) {
  if (GoesInPlace(value)) return PutText(position, value.string());
  PutValue(position, std::move(value));
}

void StoredObject::PutCopy(int16_t position, const Variant& value) {
  if (GoesInPlace(value)) return PutText(position, value.string());
  PutValue(position, value);  // a copy of its own
}

int16_t StoredObject::PositionOf(std::u16string_view name) const noexcept {
  for (int p = 1; p <= count_; ++p)  // an int: count_ may be kMaxCount
    if (PropertyNameAt(static_cast<int16_t>(p)) == name) return static_cast<int16_t>(p);
  return 0;
}

void StoredObject::AppendProperty(std::u16string_view name, Variant value) {
  CheckThread();
  CheckStorable(value.raw(), false);  // before anything changes
  const int16_t kept = count_ > 0 ? count_ : 0;
  if (kept >= kMaxCount) throw OverflowError();
  const auto count = static_cast<int16_t>(kept + 1);
  std::u16string own_name;
  if (current_object_property_.Holds(name.data()))
    name = own_name.assign(name);  // the old text goes
  // Room for everything kept, so that nothing below fails half-way.
  const size_t units = (kept > 0 ? CopyTextUnits() : 0) + name.size() + TextRoomFor(count) + 1;
  NoteEdit();
  List old = std::exchange(current_object_property_, List::Make(count, units));
  may_fail_ = false;
  // Values move over (strings in the old text are copied): no value is
  // copied or released here, so no callers' code runs.
  for (int16_t j = 1; j <= kept; ++j) {
    Record& from = old.records[j - 1];
    if (from.name_size > 0) PutName(j, {old.text + from.name_at, from.name_size});
    if (old.InText(from.value)) PutText(j, from.value.string());
    else PutValue(j, std::move(from.value));
  }
  count_ = count;
  ++revision_;
  PutName(count, name);
  PutKept(count, std::move(value));
}

Ref<StoredObject> StoredObject::Duplicate(const StoredObject& source,
                                          const internal::Footing& footing) {
  Ref<StoredObject> copy = Create();
  copy->fault_mode_ = source.fault_mode_;
  const int16_t count = source.count_;
  if (count > 0) copy->AddPropertyToCollection(count, source.CopyTextUnits());  // one block
  else copy->AddPropertyToCollection(count);  // shows the object's own box
  if (!footing.Holds()) return nullptr;
  // An int counter: a 16-bit one would wrap past a count of 32 767.
  for (int j = 1; j <= count; ++j) {
    const auto q = static_cast<int16_t>(j);
    copy->PutName(q, source.PropertyNameAt(q));
    copy->PutCopy(q, source.PropertyValueAt(q));
    if (!footing.Holds()) return nullptr;
  }
  return copy;
}

// The accessors.

void StoredObject::SetPropertyValue(Variant PropertyValue, int16_t PropertyIndex) {
  CheckThread();
  CheckStorable(PropertyValue.raw(), false);  // before anything shows or changes
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kSetValueUncounted);
  if (p == 0) return;
  NoteEdit();
  PutValue(p, std::move(PropertyValue));
}

void StoredObject::SetPropertyText(std::u16string_view text, int16_t PropertyIndex) {
  CheckThread();
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kSetValueUncounted);
  if (p == 0) return;
  NoteEdit();
  PutText(p, text);
}

Variant StoredObject::GetPropertyValue(int16_t PropertyIndex) const {
  CheckThread();
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kGetValueUncounted);
  if (p == 0) return Variant::Null();
  return PropertyValueAt(p);
}

void StoredObject::SetPropertyName(std::u16string_view PropertyNameValue, int16_t PropertyIndex) {
  CheckThread();
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kSetNameUncounted);
  if (p == 0) return;
  NoteEdit();
  PutName(p, PropertyNameValue);
}

std::u16string StoredObject::GetPropertyName(int16_t PropertyIndex) const {
  CheckThread();
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kGetNameUncounted);
  if (p == 0) return {};
  return std::u16string(PropertyNameAt(p));
}

}  // namespace tavelind
