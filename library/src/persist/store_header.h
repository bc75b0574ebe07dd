// The checks of a store file's fixed header, shared by the reading of bytes
// and of files: a file is read no further than its header says it reaches.
#ifndef TAVELIND_SRC_PERSIST_STORE_HEADER_H_
#define TAVELIND_SRC_PERSIST_STORE_HEADER_H_

#include <cstdint>
#include <span>

namespace tavelind::persist {

// Checks magic, version, flags and the declared length against `size`, the
// size of the whole input, of which `start` is the beginning (the header
// or less of it when the input is shorter). Returns the declared length.
// Throws StoreFormatError with the offset of the first fault.
uint64_t CheckStoreHeader(std::span<const uint8_t> start, uint64_t size);

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_STORE_HEADER_H_
