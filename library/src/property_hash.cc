#include "property_hash.h"
#include "tavelind/port.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tavelind::internal {

uint32_t TextHash(std::u16string_view text) noexcept {
  if (text.empty()) return kEmptyTextHash;
  const XXH64_hash_t h = XXH3_64bits(text.data(), text.size() * sizeof(char16_t));
  // Both halves count: 0x0000000500000003 folds to 5 ^ 3 = 6.
  return static_cast<uint32_t>(h ^ (h >> 32));
}

uint32_t ValueHash(const VARIANT& value) noexcept {
  switch (value.vt) {
    case VT_BSTR:
      if (value.bstrVal == nullptr) return kEmptyTextHash;
      return TextHash({port::FromOle(value.bstrVal), ::automation::BstrLength(value.bstrVal)});
    case VT_EMPTY:
      return kEmptyTextHash;
    default:
      return kNoTextHash;
  }
}

}  // namespace tavelind::internal
