/*
 * Converts between a store and plain JSON in both directions. On the way out the exact form is
 * walked type by type and its values are written as the nearest JSON there is, with null where
 * there is none. On the way in the first character after any spacing chooses between one parsed
 * array and a run of separate objects, and both paths add their objects in order through the same
 * code. A problem is thrown as PlainFormError, with a byte offset where one is known, and the
 * half-built store is dropped with it.
 */
#include "plain_form.h"

#include <rapidjson/error/en.h>
#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <limits>

#include "tavelind/variant.h"
#include "text.h"

namespace tavelind_tool {
namespace {

// The largest int16_t, the type in which positions and counts are passed to the store, so the
// checks against it must come before the casts.
constexpr int kMostInAList = 32767;  // types, objects of a type, properties

// Copies the digits unquoted and unconverted, so -12.50 keeps its last zero. The caller must pass
// a valid JSON number.
template <class Writer>
void WriteRaw(Writer& out, const std::string& number) {
  out.RawValue(number.data(), number.size(), rapidjson::kNumberType);
}

template <class Writer>
void WriteText(Writer& out, const std::string& text) {
  out.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
}

// Chooses by the kind's name and calls itself for array elements. The number text is taken up
// front because an empty one marks a value with no number to write, which several branches test.
template <class Writer>
void WriteValue(Writer& out, const JsonValue& value) {
  const std::string_view kind = KindOf(value);
  const std::string_view number = NumberText(value, "value");
  if (kind == "string") {
    WriteText(out, TextOf(Member(value, "text")));
  } else if (kind == "nullString") {
    out.String("");
  } else if (kind == "single" || kind == "double") {
    if (number.empty()) {
      out.Null();  // NaN and the infinities have no JSON number
    } else {
      // A point keeps it a double when read back.
      std::string text(number);
      // A double 2 has the text "2" and goes out as 2.0; without the point PlainValue would read
      // it back as a 32-bit integer.
      if (text.find_first_of(".eE") == std::string::npos) text += ".0";
      WriteRaw(out, text);
    }
  } else if (kind == "currency") {
    WriteRaw(out, CurrencyText(IntegerOf(value, "value")));
  } else if (kind == "date") {
    // A date that DateText can word goes out as a string such as "2024-03-01T18:00:00", one it
    // returns empty for goes out as its bare number, and one without a number becomes null.
    const std::string date = number.empty() ? "" : DateText(DoubleOf(value, "value"), 'T');
    if (!date.empty()) {
      WriteText(out, date);
    } else if (!number.empty()) {
      WriteRaw(out, std::string(number));
    } else {
      out.Null();
    }
  } else if (kind == "boolean") {
    out.Bool(IntegerOf(value, "value") != 0);
  } else if (kind == "decimal") {
    WriteRaw(out, DecimalText(static_cast<uint8_t>(IntegerOf(value, "scale")),
                              static_cast<uint8_t>(IntegerOf(value, "sign")),
                              static_cast<uint32_t>(UnsignedOf(value, "hi32")),
                              UnsignedOf(value, "lo64")));
  } else if (kind == "array") {
    // The bounds are tested but not written, so [0..1] and [1..2] with the same elements give the
    // same JSON.
    const JsonValue& elements = Member(value, "elements");
    if (!Member(value, "bounds").IsArray() || !elements.IsArray()) {
      out.Null();
      return;
    }
    out.StartArray();
    for (const JsonValue& element : elements.GetArray()) WriteValue(out, element);
    out.EndArray();
    // NOLINTNEXTLINE(bugprone-branch-clone): an error has a number, which must not be written.
  } else if (kind == "error" || kind == "dispatch" || kind == "unknown") {
    out.Null();  // no JSON meaning outside the store
  } else if (!number.empty()) {
    WriteRaw(out, std::string(number));  // the integer kinds, exact
  } else {
    out.Null();  // empty, null and the null references
  }
}

// Writes names and values but not the cursor. Properties that share a name are each written, so
// the JSON object can have a repeated key.
template <class Writer>
void WriteTypes(Writer& out, const ExactForm& store) {
  out.StartArray();
  for (const JsonValue& type : store.types().GetArray()) {
    out.StartArray();
    for (const JsonValue& object : type.GetArray()) {
      out.StartObject();
      for (const JsonValue& property : Member(object, "properties").GetArray()) {
        const std::string name = TextOf(Member(property, "name"));
        out.Key(name.data(), static_cast<rapidjson::SizeType>(name.size()));
        WriteValue(out, Member(property, "value"));
      }
      out.EndObject();
    }
    out.EndArray();
  }
  out.EndArray();
}

[[noreturn]] void Fail(std::optional<uint64_t> offset, std::string problem) {
  throw PlainFormError{offset, std::move(problem)};
}

std::string Where(int type, int object) {
  return "type " + std::to_string(type) + ", object " + std::to_string(object);
}

tavelind::Variant PlainValue(const JsonValue& value, int type, int object,
                             std::string_view name, std::optional<uint64_t> at) {
  switch (value.GetType()) {
    case rapidjson::kNullType: return tavelind::Variant::Null();
    case rapidjson::kFalseType: return tavelind::Variant::Boolean(false);
    case rapidjson::kTrueType: return tavelind::Variant::Boolean(true);
    case rapidjson::kStringType:
      return tavelind::Variant(ToUtf16({value.GetString(), value.GetStringLength()}));
    case rapidjson::kNumberType:
      // The narrowest type that holds the number wins, and the order matters because a small
      // integer passes the later tests too: 1815 becomes 32-bit, 4294967296 signed 64-bit,
      // 18446744073709551615 unsigned 64-bit. A number with a point, or too large for these,
      // becomes a double.
      if (value.IsInt()) return tavelind::Variant(static_cast<int32_t>(value.GetInt()));
      if (value.IsInt64()) return tavelind::Variant(static_cast<int64_t>(value.GetInt64()));
      if (value.IsUint64()) return tavelind::Variant(static_cast<uint64_t>(value.GetUint64()));
      return tavelind::Variant(value.GetDouble());
    case rapidjson::kArrayType:
    case rapidjson::kObjectType: break;
  }
  Fail(at, Where(type, object) + ", member " + Quoted(name, 60) + ": " +
               (value.IsArray() ? "an array" : "an object") +
               " is no plain value (the exact form keeps arrays: tavelind dump and load)");
}

// Adds one object at the end of the last type.
void AddObject(tavelind::clsKestrum& store, const JsonValue& members, int type,
               std::optional<uint64_t> at) {
  // The position the new object will get, one past the present count; the messages below use it
  // too.
  const int object = store.types().Item(type).objects().Count() + 1;
  if (!members.IsObject()) Fail(at, Where(type, object) + ": not a JSON object");
  if (object > kMostInAList) Fail(at, "type " + std::to_string(type) + ": more than 32767 objects");
  if (members.MemberCount() > static_cast<unsigned>(kMostInAList)) {
    Fail(at, Where(type, object) + ": more than 32767 members");
  }
  // AddNew must come first: it moves the cursor to the new object, which is what clsObject then
  // returns.
  store.AddNew(static_cast<int16_t>(type), static_cast<int16_t>(object));
  const tavelind::Ref<tavelind::clsObject> target = store.clsObject();
  // The property list gets its size before positions 1 up to that count are filled. A repeated
  // member name counts each time and gets its own position.
  target->CurrentObjectPropertyCount(static_cast<int16_t>(members.MemberCount()));
  int16_t position = 0;
  for (const auto& member : members.GetObject()) {
    ++position;
    const std::string_view name(member.name.GetString(), member.name.GetStringLength());
    target->SetPropertyName(ToUtf16(name), position);
    target->SetPropertyValue(PlainValue(member.value, type, object, name, at), position);
  }
}

void AddType(tavelind::clsKestrum& store) {
  if (store.TypeCount() >= kMostInAList) Fail(std::nullopt, "more than 32767 types");
  store.AddNew();
}

// Full precision rounds a decimal such as 0.1 to the nearest double. The encoding check turns
// malformed UTF-8 into a parse error before ToUtf16 sees it.
constexpr unsigned kParseFlags =
    rapidjson::kParseFullPrecisionFlag | rapidjson::kParseValidateEncodingFlag;

// The parser counts from where it was started, so `base` shifts its offset back to the whole text:
// an error at 6 in an object that begins at byte 9 is reported at byte 15.
[[noreturn]] void FailParse(const rapidjson::Document& document, uint64_t base) {
  Fail(base + document.GetErrorOffset(), rapidjson::GetParseError_En(document.GetParseError()));
}

void ImportDocument(tavelind::clsKestrum& store, const std::string& text, size_t start) {
  rapidjson::Document document;
  document.Parse<kParseFlags>(text.data() + start, text.size() - start);
  if (document.HasParseError()) FailParse(document, start);
  // The first element alone settles which array this is, and Empty is tested first because [] has
  // no element 0. A later element of the other sort fails: [{}, []] at object 2 of type 1, [[], 7]
  // at type 2. An empty array gives a store without types.
  const bool one_type = !document.Empty() && document[0].IsObject();
  if (one_type) AddType(store);
  int type = 0;
  for (const JsonValue& item : document.GetArray()) {
    if (one_type) {
      // The parsed tree keeps no byte positions, so problems here are placed by type and object
      // instead.
      AddObject(store, item, 1, std::nullopt);
      continue;
    }
    AddType(store);
    ++type;
    if (!item.IsArray()) Fail(std::nullopt, "type " + std::to_string(type) + ": not an array of objects");
    for (const JsonValue& object : item.GetArray()) AddObject(store, object, type, std::nullopt);
  }
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Objects one after another (JSON Lines, or any spacing), for one type.
void ImportStream(tavelind::clsKestrum& store, const std::string& text, size_t start) {
  AddType(store);
  for (size_t at = start; at < text.size();) {
    rapidjson::Document document;
    // Parsing stops at the end of one object instead of objecting to what follows, and Tell then
    // gives the bytes it used.
    rapidjson::MemoryStream bytes(text.data() + at, text.size() - at);
    document.ParseStream<kParseFlags | rapidjson::kParseStopWhenDoneFlag, rapidjson::UTF8<>>(bytes);
    if (document.HasParseError()) FailParse(document, at);
    // Tested on the first object alone, before it is added. A plain object that happens to have
    // both members is refused as well.
    if (at == start && document.IsObject() && document.HasMember("format") &&
        document.HasMember("types")) {
      Fail(at, "this is the exact form: read it with 'tavelind load' or 'tavelind import' "
               "without --plain");
    }
    AddObject(store, document, 1, at);
    // Steps over the object and then the spacing, so a final newline ends the loop instead of
    // starting a parse of nothing.
    at += bytes.Tell();
    while (at < text.size() && IsSpace(text[at])) ++at;
  }
}

}  // namespace

// The two writers are separate types whose methods are not virtual, hence a branch for each around
// the shared template.
std::string ExportPlain(const ExactForm& store, bool pretty) {
  rapidjson::StringBuffer buffer;
  if (pretty) {
    rapidjson::PrettyWriter<rapidjson::StringBuffer> out(buffer);
    out.SetIndent(' ', 2);
    WriteTypes(out, store);
  } else {
    rapidjson::Writer<rapidjson::StringBuffer> out(buffer);
    WriteTypes(out, store);
  }
  return std::string(buffer.GetString(), buffer.GetSize()) + "\n";
}

tavelind::Ref<tavelind::clsKestrum> ImportPlain(const std::string& text) {
  // A byte order mark and leading spacing are skipped by moving `start`, not by cutting the text,
  // so reported offsets still count from the input's first byte. Text with nothing else in it
  // yields a store with no types.
  size_t start = text.starts_with("\xEF\xBB\xBF") ? 3 : 0;
  while (start < text.size() && IsSpace(text[start])) ++start;
  auto store = tavelind::clsKestrum::Create();
  if (start < text.size() && text[start] == '[') {
    ImportDocument(*store, text, start);
  } else if (start < text.size() && text[start] == '{') {
    ImportStream(*store, text, start);
  } else if (start < text.size()) {
    Fail(start, "expected '[' (an array of types or of objects) or '{' (objects, one a line)");
  }
  return store;
}

}  // namespace tavelind_tool
