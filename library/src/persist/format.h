// The constants of the store file format (docs/store-format.md).
#ifndef TAVELIND_SRC_PERSIST_FORMAT_H_
#define TAVELIND_SRC_PERSIST_FORMAT_H_

#include <cstddef>
#include <cstdint>

#include "../value_kinds.h"

namespace tavelind::persist {

// "\x89TVS\r\n\x1A\n": not text, and damaged by any line-ending or 7-bit conversion.
inline constexpr uint8_t kMagic[8] = {0x89, 'T', 'V', 'S', '\r', '\n', 0x1A, '\n'};
inline constexpr size_t kHeaderSize = 24;   // magic, version, flags, file length
inline constexpr size_t kTrailerSize = 8;   // XXH3-64 of everything before it

// The JSON document's "version": its form is the same in every version of
// the binary form so far (version 2 changed only how the binary form keeps
// texts), so it stays at 1 for readers that know no other.
inline constexpr uint32_t kJsonFormatVersion = 1;

// Value kinds are the table's (value_kinds.h).
using kinds::Kind;
using kinds::kKindCount;

// Where the current object is.
enum class CurrentKind : uint8_t { kNone = 0, kInType = 1, kDetached = 2 };

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_FORMAT_H_
