// BSTR allocation: a uint32 byte length, the UTF-16 code units, a NUL.
// Short strings' blocks are kept per thread for reuse (string_blocks.h),
// except under AddressSanitizer, where every string is its own heap block so
// that a use after free is still caught.
#include <cstdlib>
#include <cstring>
#include <limits>

#include "automation/runtime.h"
#include "automation/values.h"
#include "string_blocks.h"

#if defined(__SANITIZE_ADDRESS__)
#define AUTOMATION_KEEPS_STRING_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define AUTOMATION_KEEPS_STRING_BLOCKS 0
#endif
#endif
#ifndef AUTOMATION_KEEPS_STRING_BLOCKS
#define AUTOMATION_KEEPS_STRING_BLOCKS 1
#endif

namespace {

constexpr size_t kPrefix = sizeof(uint32_t);

using Blocks = automation::string_blocks::ThreadBlocks<automation::string_blocks::MallocHeap>;

// The block of a string of `length` code units: prefix, units, terminator.
constexpr size_t BlockBytes(size_t length) { return kPrefix + (length + 1) * 2; }

void* TakeBlock(size_t bytes) {
#if AUTOMATION_KEEPS_STRING_BLOCKS
  return Blocks::Take(bytes);
#else
  return std::malloc(bytes);
#endif
}

void GiveBlock(void* block, size_t bytes) {
#if AUTOMATION_KEEPS_STRING_BLOCKS
  Blocks::Give(block, bytes);
#else
  (void)bytes;
  std::free(block);
#endif
}

BSTR Allocate(const OLECHAR* text, size_t length) {
  if (length > (std::numeric_limits<uint32_t>::max() - kPrefix - 2) / 2) return nullptr;
  auto* block = static_cast<unsigned char*>(TakeBlock(BlockBytes(length)));
  if (block == nullptr) return nullptr;
  const uint32_t bytes = static_cast<uint32_t>(length * 2);
  std::memcpy(block, &bytes, kPrefix);
  auto* chars = reinterpret_cast<OLECHAR*>(block + kPrefix);
  // A reused block holds an old string: every unit is written here.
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
  if (text == nullptr) return;
  GiveBlock(reinterpret_cast<unsigned char*>(text) - kPrefix,
            BlockBytes(automation::BstrLength(text)));
}

UINT SysStringByteLen(BSTR text) { return automation::BstrByteLength(text); }

UINT SysStringLen(BSTR text) { return automation::BstrLength(text); }

BOOL AutomationKeepStringBlocks(BOOL keep) {
#if AUTOMATION_KEEPS_STRING_BLOCKS
  return Blocks::Enable(keep != 0) ? 1 : 0;
#else
  (void)keep;
  return 0;
#endif
}

}  // extern "C"
