// A _clsObject that a caller implemented, stood in for by a clsObject whose
// members call it. Only the store's cursor holds one; reading the store's
// clsObject hands back the caller's own pointer, kept as its companion.
#ifndef TAVELIND_SRC_AUTOMATION_FOREIGN_OBJECT_H_
#define TAVELIND_SRC_AUTOMATION_FOREIGN_OBJECT_H_

#include "module.h"
#include "tavelind/interfaces.h"
#include "tavelind/object.h"

namespace tavelind::automation {

class ForeignObject final : public clsObject {
 public:
  static Ref<clsObject> Wrap(_clsObject* foreign);

  // A failure of the caller's object fails the member with its status.
  int16_t CurrentObjectPropertyCount() const override;
  void CurrentObjectPropertyCount(int16_t count) override;
  void SetPropertyValue(Variant PropertyValue, int16_t PropertyIndex) override;
  Variant GetPropertyValue(int16_t PropertyIndex) const override;
  void SetPropertyName(std::u16string_view PropertyNameValue, int16_t PropertyIndex) override;
  std::u16string GetPropertyName(int16_t PropertyIndex) const override;

 private:
  explicit ForeignObject(_clsObject* foreign) noexcept;
  ~ForeignObject() override;

  _clsObject* foreign_;
  module::InstanceToken token_;  // its code is in this library
};

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_FOREIGN_OBJECT_H_
