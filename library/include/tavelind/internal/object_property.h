// clsObjectProperty: one name/value record of an object. Private to the
// library: an object keeps its records and never hands them out.
#ifndef TAVELIND_INTERNAL_OBJECT_PROPERTY_H_
#define TAVELIND_INTERNAL_OBJECT_PROPERTY_H_

#include <cstdint>
#include <string>

#include "tavelind/variant.h"

namespace tavelind::internal {

struct clsObjectProperty {
  Variant PropertyValue;        // Empty until set
  std::u16string PropertyName;  // empty until set
};

// What a search looks at before it reads a record: the 32-bit hash of the
// record's name (an unset name hashes as the empty one) and of its value's
// text (a string's code units; Empty as the empty string, which it equals;
// one fixed number for every other kind). Equal hashes say nothing; unequal
// ones say the texts differ.
struct PropertyKey {
  uint32_t name_hash;
  uint32_t value_hash;
};

}  // namespace tavelind::internal

#endif  // TAVELIND_INTERNAL_OBJECT_PROPERTY_H_
