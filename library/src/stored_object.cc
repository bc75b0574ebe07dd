#include "tavelind/stored_object.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <new>
#include <utility>
#include <vector>

#include "edit_epoch.h"
#include "footing.h"
#include "object_slots.h"
#include "position.h"
#include "property_block.h"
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

void* StoredObject::operator new(size_t size) {
  static_assert(internal::ObjectAccess::kObjectBytes >= sizeof(StoredObject));
  (void)size;  // always sizeof(StoredObject): the class is final
  return internal::TakeObjectSlot();
}

void StoredObject::operator delete(void* object) noexcept { internal::GiveObjectSlot(object); }

Ref<clsObject> clsObject::Create() { return StoredObject::Create(); }

Ref<StoredObject> StoredObject::Create() { return Ref<StoredObject>(new StoredObject()); }

// The block.

namespace internal {

OwnedBlock MakeBlock(StoredObject& object, int16_t size, size_t text_units) {
  // Offsets are 32-bit: an object's text stays under 4 Gi units.
  if (text_units > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
  const auto records = static_cast<size_t>(size);
  const bool own_hashes = size > kInlineHashes;
  void* at =
      ::operator new(sizeof(PropertyBlock) + (own_hashes ? records * sizeof(PropertyHashes) : 0) +
                     records * sizeof(PropertyRecord) + text_units * sizeof(char16_t));
  // Nothing fails from here.
  auto* block = ::new (at) PropertyBlock();
  block->size = size;
  block->own_hashes = own_hashes;
  block->capacity = static_cast<uint32_t>(text_units);
  block->hashes_at = own_hashes ? reinterpret_cast<PropertyHashes*>(block + 1)
                                : ObjectAccess::InlineHashes(object);
  for (size_t i = 0; i < records; ++i)
    ::new (static_cast<void*>(block->hashes_at + i)) PropertyHashes();
  PropertyRecord* r = block->records();
  for (size_t i = 0; i < records; ++i) ::new (static_cast<void*>(r + i)) PropertyRecord();
  return OwnedBlock(block);
}

void BlockRelease::operator()(PropertyBlock* block) const noexcept {
  PropertyRecord* records = block->records();
  for (int16_t i = 0; i < block->size; ++i) {
    PropertyRecord& r = records[i];
    // A string in the text owns nothing; any other value's Release may call
    // callers' code, with the block no longer the object's.
    if (!block->InText(r.value)) r.value.~Variant();
  }
  delete[] block->own_text;
  ::operator delete(static_cast<void*>(block));
}

}  // namespace internal

using internal::OwnedBlock;
using internal::PropertyBlock;
using internal::PropertyHashes;
using internal::PropertyRecord;

StoredObject::~StoredObject() {
  if (block_ != nullptr) internal::BlockRelease()(std::exchange(block_, nullptr));
}

inline void StoredObject::Install(int16_t position, const VARIANT& raw) noexcept {
  block_->hashes()[position - 1].value = internal::ValueHash(raw);
  if (internal::ComparisonCanFail(raw.vt)) may_fail_ = true;
  Variant& value = block_->records()[position - 1].value;
  VARIANT& slot = value.v_;
  if (::automation::OwnsNothing(slot.vt) || block_->InText(value)) {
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
  internal::NoteWatchedEdit(this);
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
  OwnedBlock fresh = internal::MakeBlock(*this, PropertyCount, text_units);
  OwnedBlock old(std::exchange(block_, fresh.release()));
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
  const int16_t size = block_ == nullptr ? int16_t{0} : block_->size;
  for (int16_t i = 0; i < size; ++i) {
    const PropertyRecord& r = block_->records()[i];
    units += r.name_size;
    if (GoesInPlace(r.value)) units += StringUnits(r.value.string().size()) + 1;  // + alignment
  }
  return units;
}

void StoredObject::MakeRoom(size_t units, bool aligned, std::u16string_view& pending,
                            std::u16string& scratch) {
  const size_t align = aligned ? (block_->used & 1) : 0;
  if (block_->capacity - block_->used < units + align) Grow(units, pending, scratch);
}

void StoredObject::Grow(size_t units, std::u16string_view& pending, std::u16string& scratch) {
  PropertyBlock& block = *block_;
  if (block.Holds(pending.data())) {
    scratch.assign(pending);  // the old text goes below
    pending = scratch;
  }
  // Room for what is there and what comes, doubled, and for as much again
  // per property still without text as the properties with text take: an
  // object filled position by position moves its text about once.
  size_t live = 0, with_text = 0;
  PropertyRecord* records = block.records();
  for (int16_t i = 0; i < block.size; ++i) {
    const PropertyRecord& r = records[i];
    const bool in_text = block.InText(r.value);
    live += r.name_size + (in_text ? StringUnits(r.value.string().size()) + 1 : 0);
    with_text += (r.name_size > 0 || in_text) ? 1 : 0;
  }
  const size_t wanted = live + units + 1;
  const auto size = static_cast<size_t>(block.size);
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
  const char16_t* text = block.text();
  size_t used = 0;
  for (int16_t i = 0; i < block.size; ++i) {
    PropertyRecord& r = records[i];
    if (r.name_size > 0) {
      std::memcpy(fresh + used, text + r.name_at, r.name_size * sizeof(char16_t));
      r.name_at = static_cast<uint32_t>(used);
      used += r.name_size;
    }
    if (block.InText(r.value)) {
      used += used & 1;
      const std::u16string_view string = r.value.string();
      r.value.v_.bstrVal = WriteString(fresh, used, string).bstrVal;
      used += StringUnits(string.size());
    }
  }
  delete[] block.own_text;
  block.own_text = fresh;
  block.used = static_cast<uint32_t>(used);
  block.capacity = static_cast<uint32_t>(capacity);
}

void StoredObject::PutName(int16_t position, std::u16string_view name) {
  std::u16string scratch;
  MakeRoom(name.size(), false, name, scratch);
  PropertyBlock& block = *block_;
  PropertyRecord& r = block.records()[position - 1];
  r.name_at = block.used;
  r.name_size = static_cast<uint32_t>(name.size());
  block.hashes()[position - 1].name = internal::TextHash(name);
  if (!name.empty())
    std::memcpy(block.text() + block.used, name.data(), name.size() * sizeof(char16_t));
  block.used += static_cast<uint32_t>(name.size());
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
  PropertyBlock& block = *block_;
  block.used += block.used & 1;
  const VARIANT raw = WriteString(block.text(), block.used, text);
  block.used += static_cast<uint32_t>(StringUnits(text.size()));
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
  if (block_ != nullptr && block_->Holds(name.data()))
    name = own_name.assign(name);  // the old text goes
  // Room for everything kept, so that nothing below fails half-way.
  const size_t units = (kept > 0 ? CopyTextUnits() : 0) + name.size() + TextRoomFor(count) + 1;
  NoteEdit();
  OwnedBlock old(std::exchange(block_, internal::MakeBlock(*this, count, units).release()));
  may_fail_ = false;
  // Values move over (strings in the old text are copied): no value is
  // copied or released here, so no callers' code runs.
  for (int16_t j = 1; j <= kept; ++j) {
    PropertyRecord& from = old->records()[j - 1];
    if (from.name_size > 0) PutName(j, old->NameAt(static_cast<int16_t>(j - 1)));
    if (old->InText(from.value)) PutText(j, from.value.string());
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
  if (count <= 0) {
    copy->AddPropertyToCollection(count);  // shows the object's own box
    return footing.Holds() ? copy : nullptr;
  }
  // The text the copy takes: what lives in the source's (its names and
  // strings in place, each string with room to align it) and the short
  // strings of their own that go in place. Text with no more dead units
  // than that room is copied as it lies, in one move; other text compacted.
  const PropertyBlock& from = *source.block_;
  const PropertyRecord* in = from.records();
  size_t live = 0, own = 0;
  for (int i = 0; i < count; ++i) {
    const PropertyRecord& r = in[i];
    live += r.name_size;
    if (from.InText(r.value)) live += StringUnits(r.value.string().size()) + 1;
    else if (GoesInPlace(r.value)) own += StringUnits(r.value.string().size()) + 1;
  }
  const bool whole = from.used <= live;
  copy->AddPropertyToCollection(count, (whole ? from.used : live) + own);  // one block
  // First the block as it stands, in one pass that runs no callers' code:
  // the hashes as they are, names and strings in place copied and pointed
  // at their new places, values that own nothing by their bits, other
  // values that call no callers' code as copies of their own.
  PropertyBlock& to = *copy->block_;
  std::memcpy(static_cast<void*>(to.hashes()), from.hashes(), count * sizeof(PropertyHashes));
  PropertyRecord* out = to.records();
  const char16_t* text = from.text();
  if (whole && from.used > 0) {
    std::memcpy(to.text(), text, from.used * sizeof(char16_t));
    to.used = from.used;
  }
  std::vector<int16_t> foreign;  // positions whose copy may run callers' code
  bool may_fail = false;
  for (int i = 0; i < count; ++i) {
    const PropertyRecord& r = in[i];
    PropertyRecord& w = out[i];
    w.name_size = r.name_size;
    if (whole) {
      w.name_at = r.name_at;
    } else if (r.name_size > 0) {
      std::memcpy(to.text() + to.used, text + r.name_at, r.name_size * sizeof(char16_t));
      w.name_at = to.used;
      to.used += r.name_size;
    }
    const VARIANT& raw = r.value.v_;
    may_fail = may_fail || internal::ComparisonCanFail(raw.vt);
    if (from.InText(r.value)) {
      const char16_t* chars = reinterpret_cast<const char16_t*>(raw.bstrVal);
      char16_t* at;
      if (whole) {
        at = to.text() + (chars - text);
      } else {
        to.used += to.used & 1;
        const size_t units = StringUnits(::automation::BstrLength(raw.bstrVal));
        std::memcpy(to.text() + to.used, chars - 2, units * sizeof(char16_t));
        at = to.text() + to.used + 2;
        to.used += static_cast<uint32_t>(units);
      }
      w.value.v_ = raw;
      w.value.v_.bstrVal = reinterpret_cast<BSTR>(at);
    } else if (::automation::OwnsNothing(raw.vt)) {
      w.value.v_ = raw;
    } else if (!internal::MayCallForeign(r.value)) {
      copy->PutCopy(static_cast<int16_t>(i + 1), r.value);  // its room was counted
    } else {
      foreign.push_back(static_cast<int16_t>(i + 1));
    }
  }
  copy->may_fail_ = copy->may_fail_ || may_fail;
  // Then the values whose copy (an AddRef) may run callers' code, each as
  // the source holds it when it is reached; after each the source is read
  // again only while the footing holds.
  for (const int16_t q : foreign) {
    if (!footing.Holds()) return nullptr;
    copy->PutCopy(q, source.PropertyValueAt(q));
  }
  if (!footing.Holds()) return nullptr;
  return copy;
}

const Variant& StoredObject::PropertyValueAt(int16_t position) const noexcept {
  return block_->records()[position - 1].value;
}

std::u16string_view StoredObject::PropertyNameAt(int16_t position) const noexcept {
  return block_->NameAt(static_cast<int16_t>(position - 1));
}

uint32_t StoredObject::NameHashAt(int16_t position) const noexcept {
  return block_->hashes()[position - 1].name;
}

uint32_t StoredObject::ValueHashAt(int16_t position) const noexcept {
  return block_->hashes()[position - 1].value;
}

namespace internal {

void ObjectAccess::Take(StoredObject& object, int16_t i, std::vector<Variant>& taken) {
  taken.emplace_back();  // may throw: nothing taken yet
  PropertyBlock& block = *object.block_;
  std::swap(taken.back(), block.records()[i].value);
  block.hashes()[i].value = 0;  // Empty's
  object.NoteEdit();            // a search index covering it is stale
  ++object.revision_;
}

Ref<StoredObject> ObjectAccess::MakeObject(int16_t count) {
  Ref<StoredObject> object = StoredObject::Create();
  if (count > 0)
    object->block_ = MakeBlock(*object, count, StoredObject::TextRoomFor(count)).release();
  object->count_ = count;
  return object;
}

}  // namespace internal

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
