/*
 * Renders a store through the library's JSON export, parses that text into a RapidJSON document,
 * and reads values back out of it. The constructor has every number kept as a string, and the
 * readers rely on this: they test IsString and convert the digits only on demand. Member gives a
 * null value in place of a missing member, so lookups chain without checks, and the number readers
 * turn null into an empty text or 0.
 */
#include "exact_form.h"

#include <charconv>
#include <stdexcept>

#include "tavelind/persistence.h"
#include "text.h"

namespace tavelind_tool {
namespace {

const JsonValue& NullValue() {
  static const JsonValue null;
  return null;
}

}  // namespace

ExactForm::ExactForm(const tavelind::clsKestrum& store) {
  const std::string json = tavelind::ExportStoreJson(store);
  // This form of Parse copies the strings it keeps, so json may go when the constructor ends.
  document_.Parse<rapidjson::kParseNumbersAsStringsFlag>(json.data(), json.size());
  if (document_.HasParseError() || !document_.IsObject() || !document_["types"].IsArray() ||
      !document_["cursor"].IsObject()) {
    throw std::logic_error("the store's own JSON form did not read back");
  }
}

const JsonValue& Member(const JsonValue& object, const char* name) {
  if (!object.IsObject()) return NullValue();
  const auto found = object.FindMember(name);
  return found == object.MemberEnd() ? NullValue() : found->value;
}

// The view points into the document and lasts only as long as it does.
std::string_view NumberText(const JsonValue& object, const char* name) {
  const JsonValue& number = Member(object, name);
  return number.IsString() ? std::string_view(number.GetString(), number.GetStringLength())
                           : std::string_view();
}

// from_chars leaves value alone on failure, so a missing member or a number too large for int64_t
// gives 0.
int64_t IntegerOf(const JsonValue& object, const char* name) {
  const std::string_view text = NumberText(object, name);
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// For values that may lie above the int64_t maximum, which IntegerOf would turn into 0.
uint64_t UnsignedOf(const JsonValue& object, const char* name) {
  const std::string_view text = NumberText(object, name);
  uint64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

double DoubleOf(const JsonValue& object, const char* name) {
  const std::string_view text = NumberText(object, name);
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

std::string TextOf(const JsonValue& text) {
  if (text.IsString()) return std::string(text.GetString(), text.GetStringLength());
  std::u16string units;
  const JsonValue& list = Member(text, "utf16");
  if (list.IsArray()) {
    for (const JsonValue& unit : list.GetArray()) {
      if (unit.IsString()) {
        uint32_t value = 0;
        std::from_chars(unit.GetString(), unit.GetString() + unit.GetStringLength(), value);
        units += static_cast<char16_t>(value);
      }
    }
  }
  return ToUtf8(units);
}

std::string_view KindOf(const JsonValue& value) {
  const JsonValue& kind = Member(value, "kind");
  return kind.IsString() ? std::string_view(kind.GetString(), kind.GetStringLength())
                         : std::string_view();
}

}  // namespace tavelind_tool
