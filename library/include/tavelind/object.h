// clsObject: a numbered list of name/value properties, as callers see one.
// Callers declare the count, then name and value each position, then read
// them back.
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
// a value throws, see variant.h, and a value SetPropertyValue refuses). The
// object owns its names and values: setters copy or move the value in,
// getters return copies.
//
// clsObject is the handle a store's cursor holds. The objects the library
// makes are StoredObject (stored_object.h), the only kind a type holds; a
// handle may also stand for an object of the caller's own (a subclass, or an
// automation object a caller put in the cursor), which answers the same
// members its own way.
#ifndef TAVELIND_OBJECT_H_
#define TAVELIND_OBJECT_H_

#include <cstdint>
#include <string>
#include <string_view>

#include "tavelind/export.h"
#include "tavelind/ref.h"
#include "tavelind/variant.h"

namespace tavelind {

class StoredObject;

class TAVELIND_API clsObject : public RefCounted {
 public:
  // A new object of the library's own: count 0, no properties.
  [[nodiscard]] static Ref<clsObject> Create();

  // The count as last written, also a refused 0 or negative one.
  virtual int16_t CurrentObjectPropertyCount() const = 0;
  // A positive count rebuilds the list with that many fresh properties (empty
  // names, Empty values), even when it equals the old count. 0 or less is
  // stored, shows "属性参数个数应大于0！" and makes every property unreachable.
  virtual void CurrentObjectPropertyCount(int16_t count) = 0;

  // The four accessors refuse, with the box "属性参数个数应大于0或没有指定属性参数个数！",
  // while the count is 0 or less: setters store nothing, GetPropertyValue
  // returns Null and GetPropertyName the empty string.
  // The value is taken by value: a caller that hands over a temporary is not
  // copied from twice. The library's objects keep only values a store file
  // keeps: any other (an array nested more than 16 deep, with more than 64
  // dimensions or 2^31 elements, whose kind disagrees with its elements', a
  // reference) throws UnstorableValueError (errors.h) and nothing changes.
  virtual void SetPropertyValue(Variant PropertyValue, int16_t PropertyIndex = 0) = 0;
  virtual Variant GetPropertyValue(int16_t PropertyIndex = 0) const = 0;
  // A string value from its code units: what SetPropertyValue(Variant(text))
  // does, without the string made first where the object keeps the text itself.
  virtual void SetPropertyText(std::u16string_view text, int16_t PropertyIndex = 0) {
    SetPropertyValue(Variant(text), PropertyIndex);
  }
  virtual void SetPropertyName(std::u16string_view PropertyNameValue, int16_t PropertyIndex = 0) = 0;
  virtual std::u16string GetPropertyName(int16_t PropertyIndex = 0) const = 0;

  // The library's own object this handle is, or null for a caller's.
  virtual const StoredObject* AsStored() const noexcept { return nullptr; }
  virtual StoredObject* AsStored() noexcept { return nullptr; }

 protected:
  clsObject() = default;
  ~clsObject() override = default;
};

}  // namespace tavelind

#endif  // TAVELIND_OBJECT_H_
