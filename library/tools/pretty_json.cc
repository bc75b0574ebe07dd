/*
 * Re-indents JSON by streaming it: the reader parses the text and calls the relay for each token,
 * and the relay hands it to an indenting writer, so no document tree is built.
 */
#include "pretty_json.h"

#include <stdexcept>

#include <rapidjson/memorystream.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/reader.h>
#include <rapidjson/stringbuffer.h>

namespace tavelind_tool {
namespace {

using Writer = rapidjson::PrettyWriter<rapidjson::StringBuffer>;

// Passes a document to the writer; a number goes as its own text (RapidJSON
// 1.1's writers would quote a raw number as a string).
struct Relay : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Relay> {
  explicit Relay(Writer& out) : out(out) {}
  bool Null() { return out.Null(); }
  bool Bool(bool b) { return out.Bool(b); }
  // The reader calls this for numbers because Indented parses with numbers kept as strings, so
  // -9007199254740993 or 2.50 does not pass through a double and lose digits.
  bool RawNumber(const char* text, rapidjson::SizeType length, bool) {
    return out.RawValue(text, length, rapidjson::kNumberType);
  }
  bool String(const char* text, rapidjson::SizeType length, bool) {
    return out.String(text, length);
  }
  bool StartObject() { return out.StartObject(); }
  bool Key(const char* text, rapidjson::SizeType length, bool) { return out.Key(text, length); }
  bool EndObject(rapidjson::SizeType count) { return out.EndObject(count); }
  bool StartArray() { return out.StartArray(); }
  bool EndArray(rapidjson::SizeType count) { return out.EndArray(count); }

  Writer& out;
};

}  // namespace

std::string Indented(std::string_view json) {
  rapidjson::StringBuffer buffer;
  Writer out(buffer);
  out.SetIndent(' ', 2);
  Relay relay(out);
  rapidjson::Reader reader;
  rapidjson::MemoryStream in(json.data(), json.size());
  // The input is the library's own output, so a failed parse is an internal error, which main
  // reports with exit code 4.
  if (!reader.Parse<rapidjson::kParseNumbersAsStringsFlag>(in, relay)) {
    throw std::logic_error("the store's own JSON form did not read back");
  }
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace tavelind_tool
