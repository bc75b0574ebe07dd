// clsObjectProperty: one name/value record of an object. Private to the
// library: an object keeps its records and never hands them out.
#ifndef TAVELIND_INTERNAL_OBJECT_PROPERTY_H_
#define TAVELIND_INTERNAL_OBJECT_PROPERTY_H_

#include <string>

#include "tavelind/variant.h"

namespace tavelind::internal {

struct clsObjectProperty {
  Variant PropertyValue;        // Empty until set
  std::u16string PropertyName;  // empty until set
};

}  // namespace tavelind::internal

#endif  // TAVELIND_INTERNAL_OBJECT_PROPERTY_H_
