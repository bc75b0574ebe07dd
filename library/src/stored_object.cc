#include "tavelind/stored_object.h"

#include <utility>

#include "footing.h"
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
  CurrentObjectProperty_.swap(fresh);
  count_ = PropertyCount;
  ++revision_;
  // `fresh` now holds the old properties. They go last, with the list already
  // whole: their values' Release may call this object back.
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
  Variant& slot = CurrentObjectProperty_[static_cast<size_t>(p - 1)].PropertyValue;
  if (!internal::MayCallForeign(slot)) {
    slot = std::move(PropertyValue);
    return;
  }
  // The old value goes once the new one stands: its Release may call back.
  const Variant old = std::exchange(slot, std::move(PropertyValue));
}

Variant StoredObject::GetPropertyValue(int16_t PropertyIndex) const {
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kGetValueUncounted);
  if (p == 0) return Variant::Null();
  return CurrentObjectProperty_[static_cast<size_t>(p - 1)].PropertyValue;
}

void StoredObject::SetPropertyName(std::u16string_view PropertyNameValue, int16_t PropertyIndex) {
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kSetNameUncounted);
  if (p == 0) return;
  CurrentObjectProperty_[static_cast<size_t>(p - 1)].PropertyName.assign(PropertyNameValue);
}

std::u16string StoredObject::GetPropertyName(int16_t PropertyIndex) const {
  const int16_t p = ResolveIndex(PropertyIndex, Fault::kGetNameUncounted);
  if (p == 0) return {};
  return CurrentObjectProperty_[static_cast<size_t>(p - 1)].PropertyName;
}

}  // namespace tavelind
