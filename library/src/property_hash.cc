#include "property_hash.h"

#define XXH_INLINE_ALL
#include <xxhash.h>

namespace tavelind::internal {

uint32_t TextHash(std::u16string_view text) noexcept {
  const XXH64_hash_t h = XXH3_64bits(text.data(), text.size() * sizeof(char16_t));
  return static_cast<uint32_t>(h ^ (h >> 32));
}

uint32_t ValueHash(const Variant& value) noexcept {
  switch (value.vt()) {
    case VT_BSTR: return TextHash(value.string());
    case VT_EMPTY: return TextHash({});
    default: return kNoTextHash;
  }
}

PropertyKey BlankKey() noexcept {
  static const uint32_t empty = TextHash({});
  return {empty, empty};
}

}  // namespace tavelind::internal
