// The store's exact JSON form (ExportStoreJson), parsed for reading: the
// listing and the plain form walk it, so they see every kind, reference
// and cursor as the library wrote them. Numbers stay as their JSON text,
// so no 64-bit integer or double is rounded on the way.
#ifndef TAVELIND_TOOLS_EXACT_FORM_H_
#define TAVELIND_TOOLS_EXACT_FORM_H_

#include <cstdint>
#include <string>
#include <string_view>

#include <rapidjson/document.h>

#include "tavelind/store.h"

namespace tavelind_tool {

using JsonValue = rapidjson::Value;

class ExactForm {
 public:
  explicit ExactForm(const tavelind::clsKestrum& store);

  // [[object, ...], ...]: each object {"count": n, "properties": [...]}.
  const JsonValue& types() const { return document_["types"]; }
  // {"typeCount": ..., "current": {...}}.
  const JsonValue& cursor() const { return document_["cursor"]; }

 private:
  rapidjson::Document document_;
};

// A member of a JSON object; null when it is not there.
const JsonValue& Member(const JsonValue& object, const char* name);
// A number member as its JSON text, and as an integer or a double.
std::string_view NumberText(const JsonValue& object, const char* name);
int64_t IntegerOf(const JsonValue& object, const char* name);
uint64_t UnsignedOf(const JsonValue& object, const char* name);
double DoubleOf(const JsonValue& object, const char* name);
// A text of the exact form (a name, a string's "text") as UTF-8: a JSON
// string, or {"utf16": [units]} whose lone surrogates become U+FFFD.
std::string TextOf(const JsonValue& text);
// The kind name of a value of the exact form.
std::string_view KindOf(const JsonValue& value);

}  // namespace tavelind_tool

#endif  // TAVELIND_TOOLS_EXACT_FORM_H_
