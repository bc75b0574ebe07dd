/*
 * Turns registry text into a RegistryDocument and back, and edits the document in memory.
 * ParseRegistry splits the text into lines, checks the header and trailer, then builds the
 * sections in file order, bringing ids to canonical form through ClassId and TypeLibId. Find,
 * Replace and Erase compare kind and id byte for byte, so a caller has to pass ids in that same
 * form. WriteRegistry emits sections and values in the order held.
 */
#include "registry_format.h"

#include <charconv>
#include <unordered_set>

#include "guid_text.h"

namespace automation::internal {

namespace {

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

bool IsKeyChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '.' || c == '-';
}

bool IsKindChar(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-'; }

// At most five characters keep the value below 100000, so it cannot overflow unsigned; the range
// check then refuses 65536 to 99999. from_chars takes no sign or leading blank here, and end must
// reach the last character, so "7a" fails. Leading zeros pass: "007" gives 7.
bool ParseWord(std::string_view s, WORD* out) {
  if (s.empty() || s.size() > 5) return false;
  unsigned value = 0;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  if (ec != std::errc() || end != s.data() + s.size() || value > 0xFFFF) return false;
  *out = static_cast<WORD>(value);
  return true;
}

// Canonical form of the id of a known kind; false when it is malformed.
bool CanonicalId(std::string_view kind, std::string_view id, std::string* out) {
  if (kind == "class") {
    GUID clsid;
    if (!ParseGuid(id, &clsid)) return false;
    *out = ClassId(clsid);
    return true;
  }
  // Rebuilding the id from its parsed parts makes different spellings equal: a version written
  // 07.0 becomes 7.0, so ParseRegistry finds the repeat when a file holds both.
  if (kind == "typelib") {
    GUID libid;
    WORD major, minor;
    if (!ParseTypeLibId(id, &libid, &major, &minor)) return false;
    *out = TypeLibId(libid, major, minor);
    return true;
  }
  *out = std::string(id);
  return true;
}

}  // namespace

const std::string* RegistrySection::Find(std::string_view key) const {
  for (const auto& [k, v] : values)
    if (k == key) return &v;
  return nullptr;
}

void RegistrySection::Set(std::string_view key, std::string_view value) {
  for (auto& [k, v] : values)
    if (k == key) {
      v = value;
      return;
    }
  values.emplace_back(key, value);
}

void RegistrySection::Erase(std::string_view key) {
  for (auto it = values.begin(); it != values.end(); ++it)
    if (it->first == key) {
      values.erase(it);
      return;
    }
}

const RegistrySection* RegistryDocument::Find(std::string_view kind, std::string_view id) const {
  for (const RegistrySection& s : sections)
    if (s.kind == kind && s.id == id) return &s;
  return nullptr;
}

RegistrySection* RegistryDocument::Find(std::string_view kind, std::string_view id) {
  for (RegistrySection& s : sections)
    if (s.kind == kind && s.id == id) return &s;
  return nullptr;
}

// An existing section keeps its place in the file and loses all its values; a new one goes last.
// The reference points into the sections vector, so adding or erasing a section afterwards can
// invalidate it.
RegistrySection& RegistryDocument::Replace(std::string_view kind, std::string_view id) {
  if (RegistrySection* s = Find(kind, id)) {
    s->values.clear();
    return *s;
  }
  sections.push_back({std::string(kind), std::string(id), {}});
  return sections.back();
}

bool RegistryDocument::Erase(std::string_view kind, std::string_view id) {
  for (auto it = sections.begin(); it != sections.end(); ++it)
    if (it->kind == kind && it->id == id) {
      sections.erase(it);
      return true;
    }
  return false;
}

std::string ClassId(const GUID& clsid) { return GuidText(clsid); }

std::string TypeLibId(const GUID& libid, WORD major, WORD minor) {
  return GuidText(libid) + " " + std::to_string(major) + "." + std::to_string(minor);
}

// Splits at the first space and then at the first dot, so version "7.0.1" fails because ParseWord
// is given "0.1". On failure libid and major may already have been overwritten.
bool ParseTypeLibId(std::string_view id, GUID* libid, WORD* major, WORD* minor) {
  const size_t space = id.find(' ');
  if (space == std::string_view::npos || !ParseGuid(id.substr(0, space), libid)) return false;
  const std::string_view version = id.substr(space + 1);
  const size_t dot = version.find('.');
  if (dot == std::string_view::npos) return false;
  return ParseWord(version.substr(0, dot), major) && ParseWord(version.substr(dot + 1), minor);
}

bool IsStorableValue(std::string_view value) {
  // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed and be
  // refused as control characters. An empty value passes.
  for (char c : value)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) return false;
  return TrimBlanks(value).size() == value.size();
}

bool ParseRegistry(std::string_view text, RegistryDocument* out, std::string* error) {
  out->sections.clear();
  if (text.size() > kRegistryMaxBytes) {
    *error = "the file is larger than " + std::to_string(kRegistryMaxBytes) + " bytes";
    return false;
  }
  if (text.empty() || text.back() != '\n') {
    *error = "the file does not end with a complete line";
    return false;
  }
  std::vector<std::string_view> lines;
  // The text is known to end in a newline, so find succeeds on each pass and end is never npos.
  // The views point into text, which has to outlive them.
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  // Clears the sections as well, so that a failed parse does not leave a half-filled document.
  auto fail = [&](size_t index, const std::string& why) {
    *error = "line " + std::to_string(index + 1) + ": " + why;
    out->sections.clear();
    return false;
  };
  for (size_t i = 0; i < lines.size(); ++i)
    for (char c : lines[i])
      if ((static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F)
        return fail(i, "control character");
  if (lines.front() != kRegistryHeader)
    return fail(0, std::string("expected \"") + kRegistryHeader + "\"");
  if (lines.size() < 2 || lines.back() != kRegistryTrailer)
    return fail(lines.size() - 1, std::string("expected \"") + kRegistryTrailer +
                                      "\" (the file is cut short)");

  // What was seen so far, so that each check for a repeat takes constant time.
  std::unordered_set<std::string> sections_seen;  // "kind id"
  std::unordered_set<std::string_view> keys_seen;  // of the current section
  RegistrySection* current = nullptr;
  for (size_t i = 1; i + 1 < lines.size(); ++i) {
    const std::string_view line = TrimBlanks(lines[i]);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    if (line.front() == '[') {
      if (line.back() != ']' || line.size() < 3) return fail(i, "malformed section header");
      const std::string_view inside = TrimBlanks(line.substr(1, line.size() - 2));
      // The first space parts kind from id, so a typelib id keeps its own space: "typelib {GUID}
      // 7.0" gives the id "{GUID} 7.0".
      const size_t space = inside.find(' ');
      if (space == std::string_view::npos) return fail(i, "section header without an id");
      const std::string_view kind = inside.substr(0, space);
      const std::string_view id = TrimBlanks(inside.substr(space + 1));
      for (char c : kind)
        if (!IsKindChar(c)) return fail(i, "malformed section kind");
      std::string canonical;
      if (id.empty() || !CanonicalId(kind, id, &canonical))
        return fail(i, "malformed id of a " + std::string(kind) + " section");
      if (!sections_seen.insert(std::string(kind) + " " + canonical).second)
        return fail(i, "section given twice");
      out->sections.push_back({std::string(kind), canonical, {}});
      // Taken afresh after each push_back, which may move the sections.
      current = &out->sections.back();
      // clear can cost time in proportion to the bucket table, which may stay large after a
      // section with many keys; the test spares that when no key was added.
      if (!keys_seen.empty()) keys_seen.clear();
      continue;
    }
    // Only the first equals sign splits, so "A=b=c" gives key A and value "b=c".
    const size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fail(i, "expected Key=Value");
    if (current == nullptr) return fail(i, "a value outside any section");
    const std::string_view key = TrimBlanks(line.substr(0, equals));
    if (key.empty()) return fail(i, "empty key");
    for (char c : key)
      if (!IsKeyChar(c)) return fail(i, "malformed key");
    if (!keys_seen.insert(key).second) return fail(i, "key given twice in one section");
    current->values.emplace_back(key, TrimBlanks(line.substr(equals + 1)));
  }
  return true;
}

// Keys and values go out unescaped and unchecked, so a caller has to check values with
// IsStorableValue first; a line feed inside one would read back as a separate line.
std::string WriteRegistry(const RegistryDocument& document) {
  std::string text = kRegistryHeader;
  text +=
      "\n# Classes and type libraries of in-process automation servers, kept by the\n"
      "# automation runtime. One [kind id] section per record, Key=Value lines, then \"end\".\n";
  for (const RegistrySection& s : document.sections) {
    text += "\n[" + s.kind + " " + s.id + "]\n";
    for (const auto& [key, value] : s.values) text += key + "=" + value + "\n";
  }
  text += kRegistryTrailer;
  text += '\n';
  return text;
}

}  // namespace automation::internal
