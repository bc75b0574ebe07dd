// libFuzzer target for the registry file parser: any input is either refused
// with a message or parsed into a document that writes back to text which
// parses to the same document and writes back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "../src/registry_format.h"

using namespace automation::internal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  RegistryDocument document;
  std::string error;
  if (!ParseRegistry(text, &document, &error)) {
    if (error.empty() || !document.sections.empty()) std::abort();
    return 0;
  }
  const std::string written = WriteRegistry(document);
  RegistryDocument again;
  if (!ParseRegistry(written, &again, &error)) std::abort();
  if (WriteRegistry(again) != written) std::abort();
  return 0;
}
