/*
 * Writes a store as text for people: a tree of types, objects and properties, then the cursor.
 * ListStore walks the parsed exact form, numbers types and objects from 1, and builds one string;
 * ValueText words a single value by its kind name and leaves arrays and floating-point numbers to
 * helpers. Where a number needs no special wording, it is printed as the text it had in the JSON,
 * so no digit is lost. A scope that names something absent gives an empty result and a message
 * instead.
 */
#include "listing.h"

#include <cstdio>

#include "text.h"

namespace tavelind_tool {
namespace {

constexpr size_t kShownCharacters = 60;

std::string Plural(int64_t count, const char* one, const char* many) {
  return count == 0 ? std::string("no ") + many
                    : std::to_string(count) + " " + (count == 1 ? one : many);
}

// A name as it is when it reads plainly, quoted when it is empty or holds
// spaces or controls.
std::string NameText(const JsonValue& name) {
  const std::string text = TextOf(name);
  bool plain = !text.empty();
  for (const char c : text) {
    // Without the cast, UTF-8 bytes from 0x80 up would compare as negative where char is signed,
    // and every non-ASCII name would be quoted. '=' is among the characters because it separates
    // name and value in the listing.
    if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '=' || c == 0x7F) plain = false;
  }
  return plain ? text : Quoted(text, kShownCharacters);
}

std::string FloatText(const JsonValue& value) {
  if (!NumberText(value, "value").empty()) return std::string(NumberText(value, "value"));
  const JsonValue& bits = Member(value, "bits");
  const std::string hex = bits.IsString() ? bits.GetString() : "";
  // The sign is the top bit; NaN and the infinities are all that travel as bits.
  const bool negative = !hex.empty() && std::string("89abcdefABCDEF").find(hex[0]) != std::string::npos;
  // Eight hex digits are a single, otherwise a double is assumed; the first digit holds the sign
  // and is left out of the comparison. For ff800000, the first f makes it negative and f800000
  // matches, so it shows as "-inf (bits ff800000)". A NaN's sign is not worded, but its bits show
  // it.
  const bool infinite = hex.size() == 8 ? (hex.substr(1) == "f800000" || hex.substr(1) == "F800000")
                                        : (hex.substr(1) == "ff0000000000000" ||
                                           hex.substr(1) == "FF0000000000000");
  return std::string(infinite ? (negative ? "-inf" : "inf") : "nan") + " (bits " + hex + ")";
}

std::string ArrayText(const JsonValue& value) {
  const JsonValue& element = Member(value, "element");
  std::string text = "array of " + std::string(element.IsString() ? element.GetString() : "?");
  const JsonValue& bounds = Member(value, "bounds");
  if (!bounds.IsArray()) return text + ", no array";
  std::string shape;
  for (const JsonValue& bound : bounds.GetArray()) {
    if (!bound.IsArray() || bound.Size() != 2) continue;
    // Numbers were parsed as strings, so GetString gives their digits. A bound is [lower, count],
    // and the last index is lower + count - 1: [1, 3] reads 1..3, and [0, 0] reads 0..-1.
    const int64_t lower = std::stoll(bound[0].GetString());
    const int64_t count = std::stoll(bound[1].GetString());
    shape += (shape.empty() ? "" : ", ") + std::to_string(lower) + ".." +
             std::to_string(lower + count - 1);
  }
  const JsonValue& elements = Member(value, "elements");
  return text + " [" + shape + "], " +
         Plural(elements.IsArray() ? elements.Size() : 0, "element", "elements");
}

void ListObject(const JsonValue& object, std::string& out, const std::string& indent) {
  const JsonValue& properties = Member(object, "properties");
  int position = 0;
  for (const JsonValue& property : properties.GetArray()) {
    out += indent + std::to_string(++position) + " " + NameText(Member(property, "name")) + " = " +
           ValueText(Member(property, "value")) + "\n";
  }
}

std::string ObjectHeading(const JsonValue& object) {
  const int64_t count = IntegerOf(object, "count");
  // A negative count is spelled out here, since Plural would word it as an ordinary number, "-1
  // properties".
  return count < 0 ? "no properties (count " + std::to_string(count) + ")"
                   : Plural(count, "property", "properties");
}

}  // namespace

std::string ValueText(const JsonValue& value) {
  std::string kind(KindOf(value));
  if (kind == "string") {
    const std::string text = TextOf(Member(value, "text"));
    std::string shown = "string " + Quoted(text, kShownCharacters);
    size_t characters = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are left out, so é (C3 A9) counts once.
    // The total is added only above 60.
    for (const char c : text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    if (characters > kShownCharacters) shown += " (" + std::to_string(characters) + " characters)";
    return shown;
  }
  if (kind == "single" || kind == "double") return kind + " " + FloatText(value);
  if (kind == "date") {
    // Falls back to a number of days when the value came as bits or DateText returns an empty
    // string.
    const std::string date =
        NumberText(value, "value").empty() ? "" : DateText(DoubleOf(value, "value"), ' ');
    return date.empty() ? "date " + FloatText(value) + " days" : "date " + date;
  }
  if (kind == "currency") return "currency " + CurrencyText(IntegerOf(value, "value"));
  if (kind == "boolean") {
    const int64_t bits = IntegerOf(value, "value");
    // Any value but 0 counts as true; one other than -1 is shown as well, so 1 reads "boolean 1
    // (true)".
    return bits == -1 ? "boolean true"
           : bits == 0 ? "boolean false"
                       : "boolean " + std::to_string(bits) + " (true)";
  }
  if (kind == "error") {
    char code[16];
    // Keeps the low 32 bits, because a negative code is sign-extended to 64: -2147467259 becomes
    // 0x80004005. This also holds the text to 10 characters, which fit in code.
    std::snprintf(code, sizeof code, "0x%08llX",
                  static_cast<unsigned long long>(IntegerOf(value, "value")) & 0xFFFFFFFFull);
    return "error " + std::string(code);
  }
  if (kind == "decimal") {
    return "decimal " +
           DecimalText(static_cast<uint8_t>(IntegerOf(value, "scale")),
                       static_cast<uint8_t>(IntegerOf(value, "sign")),
                       static_cast<uint32_t>(UnsignedOf(value, "hi32")), UnsignedOf(value, "lo64"));
  }
  if (kind == "dispatch" || kind == "unknown") {
    return kind + " -> object " + std::string(NumberText(value, "type")) + "." +
           std::string(NumberText(value, "object"));
  }
  if (kind == "array") return ArrayText(value);
  if (!NumberText(value, "value").empty()) return kind + " " + std::string(NumberText(value, "value"));
  return kind;  // empty, null and the null kinds
}

std::string ListStore(const ExactForm& store, ListingScope scope, std::string* missing) {
  const JsonValue& types = store.types();
  const JsonValue& cursor = store.cursor();
  const JsonValue& current = Member(cursor, "current");
  const std::string in = Member(current, "in").IsString() ? Member(current, "in").GetString() : "";
  // Unless the cursor is in a type, both stay 0, which matches no object because t and o start at
  // 1.
  const int64_t current_type = in == "type" ? IntegerOf(current, "type") : 0;
  const int64_t current_object = in == "type" ? IntegerOf(current, "object") : 0;

  if (scope.type > static_cast<int>(types.Size())) {
    *missing = "no type " + std::to_string(scope.type) + ": the store has " +
               Plural(types.Size(), "type", "types");
    return {};
  }
  std::string out;
  for (int t = 1; t <= static_cast<int>(types.Size()); ++t) {
    if (scope.type != 0 && t != scope.type) continue;
    const JsonValue& objects = types[t - 1];
    // Returning {} drops what out already holds, so the caller gets the listing or the message,
    // not both. An object without a type would be tested against each type in turn; the argument
    // parser refuses that combination.
    if (scope.object > static_cast<int>(objects.Size())) {
      *missing = "no object " + std::to_string(scope.object) + " in type " + std::to_string(t) +
                 ": it has " + Plural(objects.Size(), "object", "objects");
      return {};
    }
    out += "type " + std::to_string(t) + ": " + Plural(objects.Size(), "object", "objects") + "\n";
    for (int o = 1; o <= static_cast<int>(objects.Size()); ++o) {
      if (scope.object != 0 && o != scope.object) continue;
      const bool marked = t == current_type && o == current_object;
      const JsonValue& object = objects[o - 1];
      out += std::string(marked ? "* " : "  ") + "object " + std::to_string(t) + "." +
             std::to_string(o) + ": " + ObjectHeading(object) + "\n";
      ListObject(object, out, "      ");
    }
  }
  // Written whatever the scope is, so a successful result is never empty.
  out += "cursor: type " + std::string(NumberText(cursor, "currentTypeIndex")) + ", object " +
         std::string(NumberText(cursor, "currentObjectIndex")) + " (" +
         Plural(IntegerOf(cursor, "typeCount"), "type", "types") + ", " +
         Plural(IntegerOf(cursor, "currentTypeObjectsCount"), "object", "objects") +
         " in the current type), error code " + std::string(NumberText(cursor, "errorCode")) +
         "\n";
  if (in == "type") {
    out += "current object: " + std::to_string(current_type) + "." +
           std::to_string(current_object) + " (marked *)\n";
  } else if (in == "detached") {
    // A detached object is held in the cursor and not read from types, so its properties are
    // listed here.
    const JsonValue& object = Member(current, "object");
    out += "current object: detached, " + ObjectHeading(object) + "\n";
    ListObject(object, out, "      ");
  } else {
    out += "current object: none\n";
  }
  return out;
}

// One label and value a line, with plain digits even for 0, unlike the listing's "no types".
std::string DescribeFile(const std::string& shown_name, uint64_t bytes,
                         const tavelind::StoreFileSummary& summary) {
  return "file: " + shown_name + "\nbytes: " + std::to_string(bytes) +
         "\nformat version: " + std::to_string(summary.format_version) +
         "\ntypes: " + std::to_string(summary.types) +
         "\nobjects: " + std::to_string(summary.objects) +
         "\nproperties: " + std::to_string(summary.properties) + "\n";
}

}  // namespace tavelind_tool
