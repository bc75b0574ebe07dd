// The file checksum: XXH3, 64 bits, compiled in (no library to link).
#ifndef TAVELIND_SRC_PERSIST_CHECKSUM_H_
#define TAVELIND_SRC_PERSIST_CHECKSUM_H_

#include <cstddef>
#include <cstdint>

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tavelind::persist {

inline uint64_t Checksum(const uint8_t* data, size_t size) noexcept {
  return XXH3_64bits(data, size);
}

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_CHECKSUM_H_
