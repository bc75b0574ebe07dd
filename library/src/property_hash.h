// The hashes a search filters properties by (each stored property keeps one
// of its name and one of its value), and which values it must compare even
// where a name or a hash already rules them out.
#ifndef TAVELIND_SRC_PROPERTY_HASH_H_
#define TAVELIND_SRC_PROPERTY_HASH_H_

#include <cstdint>
#include <string_view>

#include "tavelind/variant.h"
#include "value_kinds.h"

namespace tavelind::internal {

// XXH3-64 of the code units, its two halves folded into one; the empty
// text hashes to kEmptyTextHash, so that a fresh record's hashes are zero.
// Equal hashes say nothing; unequal ones say that the texts differ.
inline constexpr uint32_t kEmptyTextHash = 0;
uint32_t TextHash(std::u16string_view text) noexcept;

// The value hash: the text's for a string, the empty text's for Empty
// (which equals ""), kNoTextHash for every other kind.
inline constexpr uint32_t kNoTextHash = 0xFFFFFFFFu;
uint32_t ValueHash(const VARIANT& value) noexcept;

// Whether comparing a value of kind `vt` with some other value may fail
// (TypeMismatchError) rather than answer: everything but strings, Empty,
// Null and the plain number kinds (decimal included: its scale may be out of
// range). A comparison between two kinds for which this is false always
// answers, never throws and runs no callers' code.
inline bool ComparisonCanFail(VARTYPE vt) noexcept {
  const kinds::KindRow* row = kinds::RowOfType(vt);
  if (row == nullptr) return true;
  switch (row->compare) {
    case kinds::Compare::kNever:
    case kinds::Compare::kText: return false;
    case kinds::Compare::kNumber: return row->payload == kinds::Payload::kDecimal;
    default: return true;
  }
}

}  // namespace tavelind::internal

#endif  // TAVELIND_SRC_PROPERTY_HASH_H_
