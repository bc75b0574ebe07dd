// BSTR allocation: a uint32 byte length, the UTF-16 code units, a NUL.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "automation/runtime.h"
#include "automation/values.h"

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

BSTR Allocate(const OLECHAR* text, size_t length) {
  if (length > (std::numeric_limits<uint32_t>::max() - kPrefix - 2) / 2) return nullptr;
  auto* block = static_cast<unsigned char*>(std::malloc(kPrefix + (length + 1) * 2));
  if (block == nullptr) return nullptr;
  const uint32_t bytes = static_cast<uint32_t>(length * 2);
  std::memcpy(block, &bytes, kPrefix);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
  if (text != nullptr && length != 0) std::memcpy(chars, text, length * 2);
  else if (length != 0) std::memset(chars, 0, length * 2);
  chars[length] = u'\0';
  return chars;
}

}  // namespace

extern "C" {

BSTR SysAllocString(const OLECHAR* text) {
  if (text == nullptr) return nullptr;
  size_t length = 0;
  while (text[length] != u'\0') ++length;
  return Allocate(text, length);
}

BSTR SysAllocStringLen(const OLECHAR* text, UINT length) { return Allocate(text, length); }

void SysFreeString(BSTR text) {
  if (text != nullptr) std::free(reinterpret_cast<unsigned char*>(text) - kPrefix);
}

UINT SysStringByteLen(BSTR text) { return automation::BstrByteLength(text); }

UINT SysStringLen(BSTR text) { return automation::BstrLength(text); }

}  // extern "C"
