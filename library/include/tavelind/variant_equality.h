// Variant equality: the one rule by which the system decides that two values
// are equal (Search compares with it).
#ifndef TAVELIND_VARIANT_EQUALITY_H_
#define TAVELIND_VARIANT_EQUALITY_H_

#include "tavelind/export.h"
#include "tavelind/variant.h"

namespace tavelind {

// True when a and b are equal. Throws TypeMismatchError for a comparison
// that cannot be made.
TAVELIND_API bool VariantEquals(const Variant& a, const Variant& b);

}  // namespace tavelind

#endif  // TAVELIND_VARIANT_EQUALITY_H_
