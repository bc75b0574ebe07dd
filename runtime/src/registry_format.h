// The registry file's text form: parsing and writing, nothing else (no
// files), so that it can be tested and fuzzed on its own.
//
// The file, UTF-8 with LF line ends (a CR before the LF is accepted):
//
//   automation-registry 1
//   # Lines starting with '#' or ';' are comments; blank lines are ignored.
//   [class {9FFE00F0-3C40-4A34-8642-1641B7DD1DF1}]
//   ProgID=Tavelind.clsKestrum
//   Name=clsKestrum
//   InprocServer=/usr/lib/x86_64-linux-gnu/libtavelind.so
//   ThreadingModel=Apartment
//   TypeLib={9DC23E2F-EBC5-4ABB-BC99-7534D9561309}
//   Version=7.0
//
//   [typelib {9DC23E2F-EBC5-4ABB-BC99-7534D9561309} 7.0]
//   Name=Tavelind
//   Locale=0x409
//   Path=/usr/lib/x86_64-linux-gnu/libtavelind.so
//   end
//
// The first line names the format and the last line is "end", so that a
// file cut short is recognised as damaged. A section is "[kind id]" followed
// by "Key=Value" lines (blanks around key and value are dropped); a kind and
// id appear once, and a key once per section. "class" ids are GUIDs, "typelib"
// ids a GUID and a decimal major.minor version; sections of other kinds are
// kept as they are. Values hold no control characters. Comments are not kept
// when the file is rewritten.
#ifndef AUTOMATION_SRC_REGISTRY_FORMAT_H_
#define AUTOMATION_SRC_REGISTRY_FORMAT_H_

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "automation/types.h"

namespace automation::internal {

inline constexpr char kRegistryHeader[] = "automation-registry 1";
inline constexpr char kRegistryTrailer[] = "end";
inline constexpr size_t kRegistryMaxBytes = 4 << 20;

struct RegistrySection {
  std::string kind;
  std::string id;
  std::vector<std::pair<std::string, std::string>> values;

  // Null when the key is absent.
  const std::string* Find(std::string_view key) const;
  void Set(std::string_view key, std::string_view value);
  void Erase(std::string_view key);
};

struct RegistryDocument {
  std::vector<RegistrySection> sections;

  const RegistrySection* Find(std::string_view kind, std::string_view id) const;
  RegistrySection* Find(std::string_view kind, std::string_view id);
  // The section, replacing its values when it exists.
  RegistrySection& Replace(std::string_view kind, std::string_view id);
  bool Erase(std::string_view kind, std::string_view id);
};

// The id of a class section, and of a type-library section.
std::string ClassId(const GUID& clsid);
std::string TypeLibId(const GUID& libid, WORD major, WORD minor);
// Splits a type-library id; false when it is malformed.
bool ParseTypeLibId(std::string_view id, GUID* libid, WORD* major, WORD* minor);

// True when the text can stand as a value (no control characters, no blanks
// at either end, which a reader would drop).
bool IsStorableValue(std::string_view value);

// Parses the whole file; on failure `error` says where and why. Ids of the
// known kinds are brought to their canonical (upper-case) form.
bool ParseRegistry(std::string_view text, RegistryDocument* out, std::string* error);
std::string WriteRegistry(const RegistryDocument& document);

}  // namespace automation::internal

#endif  // AUTOMATION_SRC_REGISTRY_FORMAT_H_
