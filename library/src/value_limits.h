// Which values the store keeps: those a store file keeps. Arrays within the
// limits of persist/limits.h whose variant kind is the array's own element
// kind, no reference (or with read_through_references, one level of them,
// as Variant::FromRaw reads them), and no array met twice: a reference back
// into the value, or one array held in two places.
#ifndef TAVELIND_SRC_VALUE_LIMITS_H_
#define TAVELIND_SRC_VALUE_LIMITS_H_

#include "tavelind/port.h"

namespace tavelind {

// Why the array that `value` (VT_ARRAY | kind, by value) holds cannot be
// kept, its elements aside, or null: `depth` counts the arrays it stands in,
// itself included. Reads the descriptor only.
const char* ArrayFault(const VARIANT& value, int depth) noexcept;

// Why `value` cannot be kept, or null. Walks every nested array without
// recursion and calls no caller's code; throws std::bad_alloc only.
const char* UnstorableReason(const VARIANT& value, bool read_through_references);

// Throws UnstorableValueError for a value the store cannot keep.
void CheckStorable(const VARIANT& value, bool read_through_references);

}  // namespace tavelind

#endif  // TAVELIND_SRC_VALUE_LIMITS_H_
