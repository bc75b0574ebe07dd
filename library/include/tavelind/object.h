// clsObject: a numbered list of name/value properties. Callers declare the
// count, then name and value each position, then read them back.
//
//   Ref<clsObject> object = clsObject::Create();
//   object->CurrentObjectPropertyCount(2);
//   object->SetPropertyName(u"size", 1);
//   object->SetPropertyValue(Variant(int16_t{3}), 1);
//   Variant size = object->GetPropertyValue(1);  // a copy
//
// Positions (k is the count):
//
//   PropertyIndex      k > 0                    k <= 0
//   1..k               that property            box 6..9, nothing done
//   0, < 0, > k        property k (the last)    box 6..9, nothing done
//
// The object's own faults (5 to 9 in faults.h) show the warning box and record
// no code anywhere; nothing here throws but std::bad_alloc (and what copying
// a value throws, see variant.h). The object owns its names and values:
// setters copy or move the value in, getters return copies, and the
// borrowing reads below hand out references that stand until the object is
// next changed.
#ifndef TAVELIND_OBJECT_H_
#define TAVELIND_OBJECT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tavelind/export.h"
#include "tavelind/faults.h"
#include "tavelind/internal/object_property.h"
#include "tavelind/ref.h"
#include "tavelind/variant.h"

namespace tavelind {

namespace persist {
struct StoreAccess;
}  // namespace persist

class TAVELIND_API clsObject : public RefCounted {
 public:
  // A new object: count 0, no properties.
  static Ref<clsObject> Create();

  // The count as last written, also a refused 0 or negative one.
  virtual int16_t CurrentObjectPropertyCount() const;
  // A positive count rebuilds the list with that many fresh properties (empty
  // names, Empty values), even when it equals the old count. 0 or less is
  // stored, shows "属性参数个数应大于0！" and makes every property unreachable.
  virtual void CurrentObjectPropertyCount(int16_t count);

  // The four accessors refuse, with the box "属性参数个数应大于0或没有指定属性参数个数！",
  // while the count is 0 or less: setters store nothing, GetPropertyValue
  // returns Null and GetPropertyName the empty string.
  // The value is taken by value: a caller that hands over a temporary is not
  // copied from twice.
  virtual void SetPropertyValue(Variant PropertyValue, int16_t PropertyIndex = 0);
  virtual Variant GetPropertyValue(int16_t PropertyIndex = 0) const;
  virtual void SetPropertyName(std::u16string_view PropertyNameValue, int16_t PropertyIndex = 0);
  virtual std::u16string GetPropertyName(int16_t PropertyIndex = 0) const;

  // Borrowing reads for walks over a store that must not copy: position is
  // 1..CurrentObjectPropertyCount() and the count is positive. Only objects
  // that the library created itself (those standing in types) answer them.
  const Variant& PropertyValueAt(int16_t position) const noexcept {
    return CurrentObjectProperty_[static_cast<size_t>(position - 1)].PropertyValue;
  }
  std::u16string_view PropertyNameAt(int16_t position) const noexcept {
    return CurrentObjectProperty_[static_cast<size_t>(position - 1)].PropertyName;
  }
  // Changes whenever the count is written (the list rebuilt or made
  // unreachable): a walk that called callers' code compares it to see
  // whether the positions it holds still stand.
  uint32_t revision() const noexcept { return revision_; }

 protected:
  clsObject() = default;
  ~clsObject() override = default;

 private:
  friend struct persist::StoreAccess;  // loading fills an object without the boxes

  void AddPropertyToCollection(int16_t PropertyCount);
  // The position an accessor uses, or 0 after the refusal box of `uncounted`.
  int16_t ResolveIndex(int16_t PropertyIndex, Fault uncounted) const;

  int16_t count_ = 0;
  uint32_t revision_ = 0;
  std::vector<internal::clsObjectProperty> CurrentObjectProperty_;
};

}  // namespace tavelind

#endif  // TAVELIND_OBJECT_H_
