/*
 * Forwards a clsObject's members to a _clsObject that a caller implemented, turning the statuses
 * it returns into exceptions. Wrap builds two objects over one pointer: the wrapper, which holds
 * the reference from its constructor to its destructor, and a companion in the wrapper's slot that
 * gives the same pointer back.
 */
#include "foreign_object.h"

#include <memory>
#include <new>
#include <string>

#include "automation/owners.h"
#include "companion_slot.h"
#include "foreign_call.h"
#include "tavelind/errors.h"

namespace tavelind::automation {
namespace {

// Success codes other than S_OK pass as well. Guard reverses the mapping at the slot boundary, so
// the caller's status comes out as it went in, E_OUTOFMEMORY included.
void Check(HRESULT hr) {
  if (hr == E_OUTOFMEMORY) throw std::bad_alloc();
  if (FAILED(hr)) throw AutomationError(hr, "the caller's object failed");
}

// What handing the wrapper out gives: the caller's pointer, which the
// wrapper holds a reference on.
class CallersInterface final : public ObjectCompanion {
 public:
  explicit CallersInterface(_clsObject* foreign) noexcept : foreign_(foreign) {}
  _clsObject* Interface() noexcept override { return foreign_; }

 private:
  // Borrowed: this companion sits in the slot of the wrapper that holds the reference, and never
  // releases it.
  _clsObject* foreign_;
};

}  // namespace

// `foreign` must not be null, since the constructor calls AddRef on it at once.
Ref<clsObject> ForeignObject::Wrap(_clsObject* foreign) {
  auto handed_out = std::make_unique<CallersInterface>(foreign);
  Ref<clsObject> wrapper(new ForeignObject(foreign));
  CompanionSlot::Set(*wrapper, std::move(handed_out));
  return wrapper;
}

TAVELIND_CALLS_FOREIGN
ForeignObject::ForeignObject(_clsObject* foreign) noexcept : foreign_(foreign) {
  foreign_->AddRef();
}

TAVELIND_CALLS_FOREIGN
ForeignObject::~ForeignObject() { foreign_->Release(); }

TAVELIND_CALLS_FOREIGN
int16_t ForeignObject::CurrentObjectPropertyCount() const {
  SHORT count = 0;
  Check(foreign_->get_CurrentObjectPropertyCount(&count));
  return count;
}

TAVELIND_CALLS_FOREIGN
void ForeignObject::CurrentObjectPropertyCount(int16_t count) {
  Check(foreign_->put_CurrentObjectPropertyCount(count));
}

TAVELIND_CALLS_FOREIGN
void ForeignObject::SetPropertyValue(Variant PropertyValue, int16_t PropertyIndex) {
  Check(foreign_->SetPropertyValue(PropertyValue.raw(), PropertyIndex));
}

TAVELIND_CALLS_FOREIGN
Variant ForeignObject::GetPropertyValue(int16_t PropertyIndex) const {
  VARIANT value;
  VariantInit(&value);
  const HRESULT hr = foreign_->GetPropertyValue(PropertyIndex, &value);
  // Adopted before the status is checked, so that a value left by a failed call has an owner when
  // Check throws.
  Variant owned = Variant::Adopt(value);
  Check(hr);
  return owned;
}

TAVELIND_CALLS_FOREIGN
void ForeignObject::SetPropertyName(std::u16string_view PropertyNameValue, int16_t PropertyIndex) {
  const ::automation::UniqueBstr name(PropertyNameValue);
  Check(foreign_->SetPropertyName(name.get(), PropertyIndex));
}

TAVELIND_CALLS_FOREIGN
std::u16string ForeignObject::GetPropertyName(int16_t PropertyIndex) const {
  ::automation::UniqueBstr name;
  Check(foreign_->GetPropertyName(PropertyIndex, name.put()));
  return std::u16string(name.view());
}

}  // namespace tavelind::automation
