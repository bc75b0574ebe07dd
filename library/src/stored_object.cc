#include "tavelind/stored_object.h"

#include <utility>

#include "property_hash.h"
#include "tavelind/faults.h"
#include "tavelind/port.h"

namespace tavelind {

Ref<clsObject> clsObject::Create() { return StoredObject::Create(); }

Ref<StoredObject> StoredObject::Create() { return Ref<StoredObject>(new StoredObject()); }

void StoredObject::AddPropertyToCollection(int16_t PropertyCount) {
  if (PropertyCount <= 0) {
    // The list stays as it is; the count makes it unreachable.
    count_ = PropertyCount;
    ++revision_;
    port::ShowWarning(FaultText(Fault::kPropertyCountNotPositive));
    return;
  }
  // Built aside and swapped in, so running out of memory changes nothing.
  std::vector<internal::clsObjectProperty> fresh(static_cast<size_t>(PropertyCount));
  std::vector<internal::PropertyKey> fresh_keys(static_cast<size_t>(PropertyCount),
                                                internal::BlankKey());
  CurrentObjectProperty_.swap(fresh);
  keys_.swap(fresh_keys);
  may_fail_ = false;
  count_ = PropertyCount;
  ++revision_;
  // `fresh` now holds the old properties. They go last, with the list already
  // whole: their values' Release may call this object back.
}

void StoredObject::ResetProperties(int16_t count) {
  const size_t n = count > 0 ? static_cast<size_t>(count) : 0;
  std::vector<internal::clsObjectProperty> fresh(n);
  std::vector<internal::PropertyKey> fresh_keys(n, internal::BlankKey());
  CurrentObjectProperty_.swap(fresh);
  keys_.swap(fresh_keys);
  may_fail_ = false;
  count_ = count;
  ++revision_;
}

void StoredObject::StoreName(size_t index, std::u16string_view name) {
  CurrentObjectProperty_[index].PropertyName.assign(name);  // may throw: then nothing changed
  keys_[index].name_hash = internal::TextHash(name);
}

void StoredObject::StoreName(size_t index, std::u16string&& name) noexcept {
  keys_[index].name_hash = internal::TextHash(name);
  CurrentObjectProperty_[index].PropertyName = std::move(name);
}

Variant StoredObject::StoreValue(size_t index, Variant value) noexcept {
  keys_[index].value_hash = internal::ValueHash(value);
  if (internal::ComparisonCanFail(value.vt())) may_fail_ = true;
  return std::exchange(CurrentObjectProperty_[index].PropertyValue, std::move(value));
}

int16_t StoredObject::ResolveIndex(int16_t PropertyIndex, Fault uncounted) const {
  if (count_ <= 0) {
    port::ShowWarning(FaultText(uncounted));
    return 0;
  }
  if (PropertyIndex <= 0 || PropertyIndex > count_) return count_;
  return PropertyIndex;
}

void StoredObject::SetPropertyValue(Variant PropertyValue, int16_t PropertyIndex) {
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kSetValueUncounted);
  if (p == 0) return;
  // The old value goes once the new one stands: its Release may call back.
  const Variant old = StoreValue(static_cast<size_t>(p - 1), std::move(PropertyValue));
}

Variant StoredObject::GetPropertyValue(int16_t PropertyIndex) const {
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kGetValueUncounted);
  if (p == 0) return Variant::Null();
  return CurrentObjectProperty_[static_cast<size_t>(p - 1)].PropertyValue;
}

void StoredObject::SetPropertyName(std::u16string_view PropertyNameValue, int16_t PropertyIndex) {
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kSetNameUncounted);
  if (p == 0) return;
  StoreName(static_cast<size_t>(p - 1), PropertyNameValue);
}

std::u16string StoredObject::GetPropertyName(int16_t PropertyIndex) const {
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kGetNameUncounted);
  if (p == 0) return {};
  return CurrentObjectProperty_[static_cast<size_t>(p - 1)].PropertyName;
}

}  // namespace tavelind
