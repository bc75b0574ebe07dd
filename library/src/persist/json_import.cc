// ImportStoreJson: RapidJSON checks the syntax and the UTF-8 and cuts the
// text into tokens, each with its offset; a descent over the tokens checks
// the document's shape and every limit and builds the store aside.
#include <bit>
#include <charconv>
#include <limits>
#include <cstring>
#include <string>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "arrays.h"
#include "format.h"
#include "image_builder.h"
#include "json_allocator.h"
#include "json_text.h"
#include "tavelind/persistence.h"

namespace tavelind {
namespace persist {
namespace {

// Text is held as a position and a size, not as a pointer, because the shared string may move
// while it grows.
struct Token {
  enum Type : uint8_t {
    kNull, kFalse, kTrue, kNumber, kString, kKey,
    kStartObject, kEndObject, kStartArray, kEndArray, kEnd
  };
  Type type;
  size_t offset;  // just after the token in the text
  size_t text_begin = 0, text_size = 0;  // in Tokens::texts: strings, keys, numbers as written
};

// Numbers come as their text and are read with std::from_chars, exactly
// (RapidJSON's own reading of "0e42" and the like is undefined behaviour).
constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseIterativeFlag;

// Once parsing is done the list is closed with a kEnd token, which the parser relies on to stay
// inside it.
struct Tokens {
  std::vector<Token> list;
  std::string texts;
};

// The text as RapidJSON reads it: the end reads as NUL, and reading never
// passes it (RapidJSON's UTF-8 check takes a sequence's continuation bytes
// without looking for the end first).
class BoundedStream {
 public:
  using Ch = char;
  // The view does not own the text, so the caller's text must outlive the stream.
  explicit BoundedStream(std::string_view text) noexcept : text_(text) {}
  Ch Peek() const noexcept { return at_ < text_.size() ? text_[at_] : '\0'; }
  Ch Take() noexcept { return at_ < text_.size() ? text_[at_++] : '\0'; }
  size_t Tell() const noexcept { return at_; }
  // Writing is not used by the parser without kParseInsituFlag.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

 private:
  std::string_view text_;
  size_t at_ = 0;
};

// Records the events of RapidJSON as a flat list. The handlers return true throughout, so the
// reader stops for its own errors alone; what the document means is checked later, over the
// tokens.
class Tokenizer : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, Tokenizer> {
 public:
  Tokenizer(Tokens& tokens, const BoundedStream& stream) noexcept
      : tokens_(tokens), stream_(stream) {}

  bool Null() { return Add(Token::kNull); }
  bool Bool(bool b) { return Add(b ? Token::kTrue : Token::kFalse); }
  // The flag for whether the text must be copied is ignored, as Text copies it in either case.
  bool RawNumber(const char* text, rapidjson::SizeType size, bool) {
    return Text(Token::kNumber, text, size);
  }
  bool String(const char* text, rapidjson::SizeType size, bool) {
    return Text(Token::kString, text, size);
  }
  bool Key(const char* text, rapidjson::SizeType size, bool) { return Text(Token::kKey, text, size); }
  bool StartObject() { return Add(Token::kStartObject); }
  bool EndObject(rapidjson::SizeType) { return Add(Token::kEndObject); }
  bool StartArray() { return Add(Token::kStartArray); }
  bool EndArray(rapidjson::SizeType) { return Add(Token::kEndArray); }

 private:
  // The reference returned is good until the next push, which may move the list.
  Token& Push(Token::Type type) {
    tokens_.list.push_back(Token{type, stream_.Tell()});
    return tokens_.list.back();
  }
  bool Add(Token::Type type) {
    Push(type);
    return true;
  }
  bool Text(Token::Type type, const char* text, size_t size) {
    Token& t = Push(type);
    // Taken before the append, while the size of texts is still the place where this token's text
    // will start.
    t.text_begin = tokens_.texts.size();
    t.text_size = size;
    tokens_.texts.append(text, size);
    return true;
  }

  Tokens& tokens_;
  // The same stream the reader advances, so Tell gives its place at the time of each event.
  const BoundedStream& stream_;
};

// Reads the tokens in one forward pass. A method that reads an object or array takes everything
// from its opening token to its closing one, so the caller goes on directly with what follows.
// Members come in a fixed order, apart from "format" in the document itself.
class JsonParser {
 public:
  JsonParser(const Tokens& tokens, ImageBuilder& builder) noexcept
      : tokens_(tokens), builder_(builder) {}

  // The four flags refuse repeated members and hold the order: "types" needs "version" before it,
  // and "cursor" needs "types". A second "version" fails its test and ends in the last branch as
  // unexpected.
  void Parse() {
    ExpectStart(Token::kStartObject, "the document");
    bool format = false, version = false, types = false, cursor = false;
    while (NextKey()) {
      const std::string_view key = KeyText();
      if (key == "format" && !format) {
        const Token& t = Take();
        if (t.type != Token::kString || TextOf(t) != "tavelind-store")
          Fail(t, "\"format\" is not \"tavelind-store\"");
        format = true;
      } else if (key == "version" && !version) {
        // Kept before the number is taken, so that a refused version is reported at its own
        // offset.
        const Token& at = Peek();
        const uint64_t number = Unsigned64("\"version\"");
        if (number == 0) Fail(at, "\"version\" is not a format version");
        if (number > kStoreFormatVersion) {
          Fail(at, "format version " + std::to_string(number) +
                      " is newer than this reader, which reads up to version " +
                      std::to_string(kStoreFormatVersion));
        }
        version = true;
      } else if (key == "types" && !types && version) {
        ReadTypes();
        types = true;
      } else if (key == "cursor" && !cursor && types) {
        ReadCursor();
        cursor = true;
      } else {
        Fail(Peek(), "unexpected member \"" + std::string(key) +
                         "\" (the document holds format, version, types, cursor, in order)");
      }
    }
    if (!format || !version || !types || !cursor)
      Fail(Peek(), "the document lacks one of format, version, types, cursor");
  }

 private:
  [[noreturn]] void Fail(const Token& at, const std::string& problem) const {
    throw StoreFormatError(at.offset, problem);
  }
  const Token& Peek() const noexcept { return tokens_.list[next_]; }
  // The closing kEnd token is not stepped over, so taking again at the end returns it once more
  // and next_ stays inside the list.
  const Token& Take() noexcept {
    const Token& t = tokens_.list[next_];
    if (t.type != Token::kEnd) ++next_;
    return t;
  }
  // The view points into texts, which does not change while the parser runs.
  std::string_view TextOf(const Token& t) const noexcept {
    return std::string_view(tokens_.texts).substr(t.text_begin, t.text_size);
  }
  void ExpectStart(Token::Type type, const char* what) {
    const Token& t = Take();
    if (t.type != type) {
      Fail(t, std::string(what) + " is not " +
                  (type == Token::kStartObject ? "a JSON object" : "a JSON array"));
    }
  }
  // True with the key taken; false with the object's end taken.
  bool NextKey() {
    // Works because the value of the previous key has been taken whole, which leaves either
    // another key or the object's end.
    const Token& t = Take();
    if (t.type == Token::kEndObject) return false;
    key_ = &t;  // the tokenizer gives only keys here
    return true;
  }
  // The key stays the same until NextKey finds another. After NextKey has returned false it is
  // still the old one, so callers test the result first.
  std::string_view KeyText() const noexcept { return TextOf(*key_); }
  // True with nothing taken while elements follow; false with the end taken.
  bool MoreElements() {
    // The end is taken here, so a caller must not ask again once it has been told false.
    if (Peek().type == Token::kEndArray) {
      Take();
      return false;
    }
    return true;
  }

  // The number's text must be read whole as a T.
  template <class T>
  bool ReadNumber(const Token& t, T* value) const {
    if (t.type != Token::kNumber) return false;
    const std::string_view text = TextOf(t);
    // For integers from_chars stops at a point or an exponent, so "1.0" and "1e3" fail the test
    // for the end. An unsigned type does not take "-1", and a number too large for T, such as 300
    // digits for an int64_t, gives an error.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
    return error == std::errc() && end == text.data() + text.size();
  }

  int64_t Integer(const char* what, int64_t min, int64_t max) {
    const Token& t = Take();
    int64_t value;
    // Numbers beyond 64 bits fail here without a value to show; the next test covers those that
    // can be read but lie outside the limits given.
    if (!ReadNumber(t, &value)) Fail(t, std::string(what) + " is not an integer in its range");
    if (value < min || value > max)
      Fail(t, std::string(what) + " " + std::to_string(value) + " is out of its range");
    return value;
  }
  // Separate from Integer because an int64_t stops at 9223372036854775807, half way through this
  // range.
  uint64_t Unsigned64(const char* what) {
    const Token& t = Take();
    uint64_t value;
    if (!ReadNumber(t, &value)) Fail(t, std::string(what) + " is not an unsigned integer");
    return value;
  }
  // The nearest double or single to the decimal written.
  template <class T>
  T Floating(const char* what) {
    const Token& t = Take();
    T value;
    // The text is read directly as T. Reading a single by way of double would round twice and
    // could give a different neighbour.
    if (!ReadNumber(t, &value)) Fail(t, std::string(what) + " is not a number in its range");
    return value;
  }
  // Takes upper and lower case but exactly the number of digits asked for, so 16 digits fill the
  // 64 bits with nothing shifted out.
  uint64_t Bits(const char* what, size_t digits) {
    const Token& t = Take();
    const std::string_view hex = TextOf(t);
    if (t.type != Token::kString || hex.size() != digits)
      Fail(t, std::string(what) + " is not " + std::to_string(digits) + " hexadecimal digits");
    uint64_t bits = 0;
    for (char c : hex) {
      const int digit = c >= '0' && c <= '9' ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) Fail(t, std::string(what) + " is not hexadecimal");
      // Each digit moves the earlier ones up four bits: "7f" gives 7, then 7 * 16 + 15 = 127.
      bits = bits << 4 | static_cast<uint64_t>(digit);
    }
    return bits;
  }

  // A string, or {"utf16": [units]} for a text that is not well-formed.
  void ReadText(const char* what, std::u16string* out) {
    const Token& t = Take();
    if (t.type == Token::kString) {
      // The reader has already validated the UTF-8 of this text.
      FromUtf8(TextOf(t), out);
      return;
    }
    if (t.type != Token::kStartObject) Fail(t, std::string(what) + " is not a text");
    // The tests run left to right: after a false NextKey the comparison is skipped, so an old key
    // is not mistaken for this object's first one.
    if (!NextKey() || KeyText() != "utf16") Fail(t, std::string(what) + " lacks \"utf16\"");
    ExpectStart(Token::kStartArray, "\"utf16\"");
    out->clear();
    while (MoreElements()) out->push_back(static_cast<char16_t>(Integer("a code unit", 0, 0xFFFF)));
    if (NextKey()) Fail(*key_, std::string(what) + " holds more than \"utf16\"");
  }

  void ReadTypes() {
    ExpectStart(Token::kStartArray, "\"types\"");
    // Counted first: the lists are made at their size, and a count past the
    // limit is refused before anything is built.
    builder_.BeginTypes(CountElements("types"));
    while (MoreElements()) {
      ExpectStart(Token::kStartArray, "a type");
      // The count has to be taken directly after the opening bracket, as CountElements looks from
      // there.
      builder_.BeginType(CountElements("objects in a type"));
      while (MoreElements()) ReadObject(false);
    }
  }

  // The elements of the array just opened, without moving; more than
  // 32 767 are refused.
  int CountElements(const char* what) const {
    // Called just after an array was opened, so the token before next_ is its bracket, where an
    // excess is reported.
    const Token& open = tokens_.list[next_ - 1];
    int count = 0;
    int depth = 0;
    // Looks ahead without moving next_. In [{"count":0},5] the opening brace counts as 1, the key
    // and number inside are skipped at depth 1, and 5 counts as 2. A token is looked at no more
    // than twice, once for the list of types and once for its own type.
    for (size_t i = next_; tokens_.list[i].type != Token::kEnd; ++i) {
      const Token::Type type = tokens_.list[i].type;
      if (depth == 0) {
        // At depth 0 an end bracket can only be that of the array being counted.
        if (type == Token::kEndArray) break;
        if (++count > kMaxCount) Fail(open, std::string("more than 32767 ") + what);
      }
      if (type == Token::kStartArray || type == Token::kStartObject) ++depth;
      else if (type == Token::kEndArray || type == Token::kEndObject) --depth;
    }
    return count;
  }

  // Reads an object of a type, or with detached set the current object that is in no type. The
  // pointer from the builder is null when only checking; the tokens are then still read and
  // checked in full.
  void ReadObject(bool detached) {
    const Token& start = Peek();
    ExpectStart(Token::kStartObject, "an object");
    if (!NextKey() || KeyText() != "count") Fail(start, "an object does not start with \"count\"");
    const auto count = static_cast<int16_t>(Integer("a property count", -32768, kMaxCount));
    StoredObject* object = detached ? builder_.SetCurrentDetached(count) : builder_.AddObject(count);
    if (!NextKey() || KeyText() != "properties") Fail(start, "an object lacks \"properties\"");
    const Token& list = Peek();
    ExpectStart(Token::kStartArray, "\"properties\"");
    // A negative count is kept in the object but stands for no properties: -1 goes with an empty
    // list.
    const int expected = count > 0 ? count : 0;
    int p = 0;
    while (MoreElements()) {
      // Tested before the property is read, so no name or value is set at a position past the
      // count.
      if (++p > expected)
        Fail(list, "more properties than the count " + std::to_string(count));
      ReadProperty(object, static_cast<int16_t>(p));
    }
    if (p != expected) Fail(list, "fewer properties than the count " + std::to_string(count));
    if (NextKey()) Fail(*key_, "unexpected member \"" + std::string(KeyText()) + "\" of an object");
  }

  // Reads the name and the value into the object at a position counted from 1.
  void ReadProperty(StoredObject* object, int16_t position) {
    const Token& start = Peek();
    ExpectStart(Token::kStartObject, "a property");
    if (!NextKey() || KeyText() != "name") Fail(start, "a property does not start with \"name\"");
    ReadText("a property name", &name_);
    if (object != nullptr) StoreAccess::SetName(*object, position, name_);
    if (!NextKey() || KeyText() != "value") Fail(start, "a property lacks \"value\"");
    VARIANT raw;
    VariantInit(&raw);
    // The slot names this property in case the value is a reference: it is then set to Empty below
    // and filled by the builder's Finish.
    ReadValue(&raw, Slot{object, position}, 1);
    // Adopt takes over what raw owns, so raw is not cleared. When only checking, raw holds no
    // string or array that would need freeing.
    if (object != nullptr) StoreAccess::SetValue(*object, position, Variant::Adopt(raw));
    if (NextKey()) Fail(*key_, "unexpected member \"" + std::string(KeyText()) + "\" of a property");
  }

  // The member that carries a kind's data, and how.
  Kind KindNamed(const Token& t) const {
    const std::string_view name = TextOf(t);
    // The place in the table is the kind's number, so the index found can be cast directly.
    for (uint8_t k = 0; k < kKindCount; ++k)
      if (name == kKindNames[k]) return static_cast<Kind>(k);
    Fail(t, "unknown value kind \"" + std::string(name) + "\"");
  }

  // Takes the key and leaves its value as the next token. The error points to the start of the
  // value, since the key it would point to may not be there.
  void ExpectKey(const Token& start, const char* key) {
    if (!NextKey() || KeyText() != key)
      Fail(start, std::string("a value of this kind needs \"") + key + "\" next");
  }

  // Reads a value into `*out` (Empty); a reference is left Empty and
  // filled in at `slot` once everything is read. Returns the kind read.
  Kind ReadValue(VARIANT* out, const Slot& slot, int depth) {
    // A failure can come after the data was stored, for instance from an extra member behind a
    // string, so whatever is already in out is freed before the error goes on.
    try {
      return ReadValueOrThrow(out, slot, depth);
    } catch (...) {
      VariantClear(out);
      throw;
    }
  }

  Kind ReadValueOrThrow(VARIANT* out, const Slot& slot, int depth) {
    const Token& start = Peek();
    ExpectStart(Token::kStartObject, "a value");
    if (!NextKey() || KeyText() != "kind") Fail(start, "a value does not start with \"kind\"");
    const Token& kind_token = Take();
    if (kind_token.type != Token::kString) Fail(kind_token, "\"kind\" is not a string");
    const Kind kind = KindNamed(kind_token);
    const bool build = builder_.building();
    VARIANT& raw = *out;
    // Exactly one of the two pointers is set, and it picks the width: a single reads its decimal
    // as float or takes 8 digits of bits, a double or date 16.
    const auto floating = [&](double* value, float* single) {
      if (!NextKey()) Fail(start, "a number value lacks \"value\" or \"bits\"");
      if (KeyText() == "value") {
        if (single == nullptr) *value = Floating<double>("a value");
        else *single = Floating<float>("a single");
      } else if (KeyText() == "bits") {
        if (single) *single = std::bit_cast<float>(static_cast<uint32_t>(Bits("\"bits\"", 8)));
        else *value = std::bit_cast<double>(Bits("\"bits\"", 16));
      } else {
        Fail(*key_, "a number value lacks \"value\" or \"bits\"");
      }
    };
    switch (kind) {
      case Kind::kEmpty: break;
      case Kind::kNull: raw.vt = VT_NULL; break;
      case Kind::kNullString: raw.vt = VT_BSTR; break;
      case Kind::kNullDispatch: raw.vt = VT_DISPATCH; break;
      case Kind::kNullUnknown: raw.vt = VT_UNKNOWN; break;
      case Kind::kI1:
        ExpectKey(start, "value");
        raw.vt = VT_I1;
        raw.cVal = static_cast<char>(Integer("an i1", INT8_MIN, INT8_MAX));
        break;
      case Kind::kUI1:
        ExpectKey(start, "value");
        raw.vt = VT_UI1;
        raw.bVal = static_cast<uint8_t>(Integer("a ui1", 0, UINT8_MAX));
        break;
      case Kind::kI2:
        ExpectKey(start, "value");
        raw.vt = VT_I2;
        raw.iVal = static_cast<int16_t>(Integer("an i2", INT16_MIN, INT16_MAX));
        break;
      case Kind::kUI2:
        ExpectKey(start, "value");
        raw.vt = VT_UI2;
        raw.uiVal = static_cast<uint16_t>(Integer("a ui2", 0, UINT16_MAX));
        break;
      case Kind::kBoolean:
        ExpectKey(start, "value");
        raw.vt = VT_BOOL;
        // The full 16-bit range is taken, since the value is stored as the number written and not
        // reduced to true or false.
        raw.boolVal = static_cast<VARIANT_BOOL>(Integer("a boolean", INT16_MIN, INT16_MAX));
        break;
      case Kind::kI4:
        ExpectKey(start, "value");
        raw.vt = VT_I4;
        raw.lVal = static_cast<int32_t>(Integer("an i4", INT32_MIN, INT32_MAX));
        break;
      case Kind::kUI4:
        ExpectKey(start, "value");
        raw.vt = VT_UI4;
        raw.ulVal = static_cast<uint32_t>(Integer("a ui4", 0, UINT32_MAX));
        break;
      case Kind::kInt:
        ExpectKey(start, "value");
        raw.vt = VT_INT;
        raw.intVal = static_cast<int32_t>(Integer("an int", INT32_MIN, INT32_MAX));
        break;
      case Kind::kUInt:
        ExpectKey(start, "value");
        raw.vt = VT_UINT;
        raw.uintVal = static_cast<uint32_t>(Integer("a uint", 0, UINT32_MAX));
        break;
      case Kind::kError:
        ExpectKey(start, "value");
        raw.vt = VT_ERROR;
        raw.scode = static_cast<int32_t>(Integer("an error", INT32_MIN, INT32_MAX));
        break;
      case Kind::kI8:
        ExpectKey(start, "value");
        raw.vt = VT_I8;
        // The limits are those of the type itself, so reading the number is the real test here.
        raw.llVal = Integer("an i8", INT64_MIN, INT64_MAX);
        break;
      case Kind::kUI8:
        ExpectKey(start, "value");
        raw.vt = VT_UI8;
        raw.ullVal = Unsigned64("a ui8");
        break;
      case Kind::kCurrency:
        ExpectKey(start, "value");
        raw.vt = VT_CY;
        raw.cyVal.int64 = Integer("a currency", INT64_MIN, INT64_MAX);
        break;
      case Kind::kSingle:
        raw.vt = VT_R4;
        floating(nullptr, &raw.fltVal);
        break;
      case Kind::kDouble:
        raw.vt = VT_R8;
        floating(&raw.dblVal, nullptr);
        break;
      case Kind::kDate:
        raw.vt = VT_DATE;
        floating(&raw.date, nullptr);
        break;
      case Kind::kDecimal:
        ExpectKey(start, "scale");
        // The parts of a decimal share the VARIANT with vt. They are set one by one, and vt is set
        // last, when they are all in place.
        raw.decVal.scale = static_cast<uint8_t>(Integer("a decimal's scale", 0, UINT8_MAX));
        ExpectKey(start, "sign");
        raw.decVal.sign = static_cast<uint8_t>(Integer("a decimal's sign", 0, UINT8_MAX));
        ExpectKey(start, "hi32");
        raw.decVal.Hi32 = static_cast<uint32_t>(Integer("a decimal's hi32", 0, UINT32_MAX));
        ExpectKey(start, "lo64");
        raw.decVal.Lo64 = Unsigned64("a decimal's lo64");
        raw.vt = VT_DECIMAL;
        break;
      case Kind::kString: {
        ExpectKey(start, "text");
        // Read even when only checking, so that a malformed "utf16" form is still refused.
        ReadText("a string", &text_);
        if (!build) break;
        // Allocated by length and then filled, so NULs inside the text are kept. An empty text
        // gives an empty string that is not null, which keeps it apart from the kind nullString.
        BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(text_.size()));
        if (text == nullptr) throw std::bad_alloc();
        if (!text_.empty()) std::memcpy(text, text_.data(), text_.size() * 2);
        // The type is set after the allocation has succeeded, so clearing on an error does not
        // meet a string that was not made.
        raw.vt = VT_BSTR;
        raw.bstrVal = text;
        break;
      }
      case Kind::kDispatch:
      case Kind::kUnknown: {
        Position target;
        ExpectKey(start, "type");
        // Only the range is checked here. The object may come later in the text, so whether it
        // exists is left to the builder's Finish.
        target.type = static_cast<uint16_t>(Integer("a reference's type", 1, kMaxCount));
        ExpectKey(start, "object");
        target.object = static_cast<uint16_t>(Integer("a reference's object", 1, kMaxCount));
        builder_.AddReference(slot, kind, target, start.offset);
        break;
      }
      case Kind::kArray: ReadArray(out, start, depth); break;
    }
    // Each kind has taken exactly its own members by now, so the value's end must follow. This
    // call takes it.
    if (NextKey()) Fail(*key_, "unexpected member \"" + std::string(KeyText()) + "\" of a value");
    return kind;
  }

  // Reads the element kind, the bounds and a flat list of elements. The array is handed to out at
  // the very end; until then out stays Empty and the guard alone owns the memory.
  void ReadArray(VARIANT* out, const Token& start, int depth) {
    // A property's own value is at depth 1 and each array adds one for its elements. The limit
    // also bounds the recursion between this method and ReadValue.
    if (depth > kMaxArrayDepth)
      Fail(start, "arrays nested deeper than " + std::to_string(kMaxArrayDepth));
    ExpectKey(start, "element");
    const Token& element_token = Take();
    VARTYPE vt = VT_EMPTY;
    bool known = false;
    if (element_token.type == Token::kString) {
      const std::string_view name = TextOf(element_token);
      for (uint8_t code = 0; code <= kVariantElement && !known; ++code) {
        const char* candidate = code == kVariantElement ? kVariantElementName : kKindNames[code];
        // A name counts as known only if its kind may also be an array element; ElementVartype
        // decides that and gives the type to create.
        known = name == candidate && ElementVartype(code, &vt);
      }
    }
    if (!known) Fail(element_token, "unknown array element kind");
    ExpectKey(start, "bounds");
    // A null array has no "elements" member, so the value has to end right after its bounds.
    if (Peek().type == Token::kNull) {  // a null array
      Take();
      out->vt = static_cast<VARTYPE>(VT_ARRAY | vt);
      return;
    }
    const Token& bounds_token = Peek();
    ExpectStart(Token::kStartArray, "\"bounds\"");
    std::vector<SAFEARRAYBOUND> bounds;
    // The span leaves out dimensions of zero elements: for 0 and 70000 the count is 0 but the span
    // is 70000, so an empty array is held to the size limit too.
    uint64_t count = 1, span = 1;
    while (MoreElements()) {
      const Token& at = Peek();
      ExpectStart(Token::kStartArray, "a bound");
      SAFEARRAYBOUND bound;
      bound.lLbound = static_cast<LONG>(Integer("a lower bound", INT32_MIN, INT32_MAX));
      bound.cElements = static_cast<ULONG>(Integer("an element count", 0, UINT32_MAX));
      if (MoreElements()) Fail(at, "a bound is not [lower bound, element count]");
      // Worked out in 64 bits: a lower bound of 2147483647 with one element just fits, while two
      // elements would end at 2147483648.
      if (static_cast<int64_t>(bound.lLbound) + bound.cElements - 1 > INT32_MAX)
        Fail(at, "an array's upper bound is past 2147483647");
      if (bounds.size() == static_cast<size_t>(kMaxDimensions))
        Fail(at, "more than " + std::to_string(kMaxDimensions) + " dimensions");
      bounds.push_back(bound);
      if (bound.cElements != 0) span *= bound.cElements;
      if (span > kMaxSpan) Fail(at, "an array's dimensions are too large");
      // The comparison with the tokens left comes before the array is created, so a short text
      // cannot ask for a huge allocation.
      count *= bound.cElements;
      // Each element takes at least three tokens.
      if (count > tokens_.list.size() - next_) Fail(at, "more elements than the text holds");
    }
    if (bounds.empty()) Fail(bounds_token, "an array without dimensions");
    ExpectKey(start, "elements");
    const Token& list = Peek();
    ExpectStart(Token::kStartArray, "\"elements\"");
    SAFEARRAY* array = nullptr;
    if (builder_.building()) {
      // The bounds are passed in the order of the text, the same order in which the exporter
      // writes them.
      array = SafeArrayCreate(vt, static_cast<UINT>(bounds.size()), bounds.data());
      if (array == nullptr) throw std::bad_alloc();
    }
    // Owns the array while its elements are read, since a throw in between would otherwise leak
    // it.
    ArrayGuard guard(array);
    auto* data = array ? static_cast<unsigned char*>(array->pvData) : nullptr;
    const size_t size = array ? array->cbElements : 0;
    for (uint64_t i = 0; i < count; ++i) {
      if (!MoreElements()) Fail(list, "fewer elements than the bounds give");
      const Token& at = Peek();
      unsigned char* element = data ? data + i * size : nullptr;
      VARIANT value;
      VariantInit(&value);
      // A variant element is read in place, because a reference in it is filled in later through
      // its address. Other kinds go through a temporary and are stored as plain data below.
      VARIANT* into = vt == VT_VARIANT && element ? reinterpret_cast<VARIANT*>(element) : &value;
      Slot slot;
      if (vt == VT_VARIANT) slot.variant = into;
      else slot.pointer = reinterpret_cast<void**>(element);
      const Kind kind = ReadValue(into, slot, depth + 1);
      // The kind is known only after reading. A reference in an array of numbers has already been
      // noted with the builder by then, but the error thrown here keeps Finish from running.
      if (!ElementAccepts(vt, kind)) {
        // The error leaves this scope without passing the usual clearing below, so the temporary
        // has to be freed first.
        VariantClear(&value);
        Fail(at, std::string("a value of kind ") + kKindNames[uint8_t(kind)] +
                     " in an array of " + std::string(TextOf(element_token)));
      }
      if (element != nullptr && vt != VT_VARIANT) StoreElement(element, vt, size, value);
      // For variant elements the temporary is still Empty, as the value went into the array
      // itself.
      VariantClear(&value);
    }
    // Also takes the closing bracket of the list.
    if (MoreElements()) Fail(list, "more elements than the bounds give");
    out->vt = static_cast<VARTYPE>(VT_ARRAY | vt);
    // Ownership passes from the guard to out. The element memory stays where it is, so slots noted
    // for it remain good.
    out->parray = guard.Release();
  }

  // Reads the saved position and the current object. The members must come in exactly this order,
  // and errors about a missing one point to the start of the cursor.
  void ReadCursor() {
    const Token& start = Peek();
    ExpectStart(Token::kStartObject, "\"cursor\"");
    Cursor cursor;
    // Limits a number to 16 bits and no further. The type count is compared with the types read in
    // the builder's Finish.
    const auto field = [&](const char* key) {
      if (!NextKey() || KeyText() != key)
        Fail(start, std::string("\"cursor\" needs \"") + key + "\" next");
      return static_cast<int16_t>(Integer(key, INT16_MIN, INT16_MAX));
    };
    cursor.type_count = field("typeCount");
    cursor.current_type_objects_count = field("currentTypeObjectsCount");
    cursor.current_type_index = field("currentTypeIndex");
    cursor.current_object_index = field("currentObjectIndex");
    if (!NextKey() || KeyText() != "errorCode") Fail(start, "\"cursor\" needs \"errorCode\" next");
    // Read apart from the others because it is a byte without a sign.
    cursor.error_code = static_cast<uint8_t>(Integer("errorCode", 0, UINT8_MAX));
    builder_.SetCursor(cursor, start.offset);
    if (!NextKey() || KeyText() != "current") Fail(start, "\"cursor\" needs \"current\" next");
    const Token& current = Peek();
    ExpectStart(Token::kStartObject, "\"current\"");
    if (!NextKey() || KeyText() != "in") Fail(current, "\"current\" does not start with \"in\"");
    const Token& in = Take();
    // Anything but a string matches none of the names and ends in the last branch.
    const std::string_view where = in.type == Token::kString ? TextOf(in) : std::string_view();
    if (where == "type") {
      Position position;
      ExpectKey(current, "type");
      position.type = static_cast<uint16_t>(Integer("the current type", 1, kMaxCount));
      ExpectKey(current, "object");
      position.object = static_cast<uint16_t>(Integer("the current object", 1, kMaxCount));
      // Only noted here; the builder looks the object up in Finish and reports a missing one at
      // this offset.
      builder_.SetCurrentInType(position, current.offset);
    } else if (where == "detached") {
      ExpectKey(current, "object");
      // The detached object has the same form as those in types and may itself refer to them.
      ReadObject(true);
    } else if (where != "none") {
      Fail(in, "\"in\" is not \"none\", \"type\" or \"detached\"");
    }
    // This call takes the end of "current" and the next one the end of "cursor"; without both, the
    // document's next key would be looked for in the wrong place.
    if (NextKey()) Fail(*key_, "unexpected member \"" + std::string(KeyText()) + "\" of \"current\"");
    if (NextKey()) Fail(*key_, "unexpected member \"" + std::string(KeyText()) + "\" of \"cursor\"");
  }

  const Tokens& tokens_;
  ImageBuilder& builder_;
  // The next token not yet taken.
  size_t next_ = 0;
  // Points into the token list, which must not grow while the parser runs.
  const Token* key_ = nullptr;
  // Reused for string values. It is copied out before another value is read, so nested arrays can
  // share it.
  std::u16string text_;
  std::u16string name_;  // reused for every name
};

}  // namespace
}  // namespace persist

// The store is first touched by Install, the last step, so a syntax error, a broken limit or a
// missing object leaves its content as it was.
void ImportStoreJson(clsKestrum& store, std::string_view json) {
  using namespace persist;
  Tokens tokens;
  BoundedStream stream(json);
  Tokenizer tokenizer(tokens, stream);
  rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ThrowingAllocator> reader;
  // Runs over the whole text before the first object is built; text behind the document's end is
  // an error as well.
  const rapidjson::ParseResult result = reader.Parse<kParseFlags>(stream, tokenizer);
  if (result.IsError()) {
    throw StoreFormatError(result.Offset(), std::string("not JSON: ") +
                                                rapidjson::GetParseError_En(result.Code()));
  }
  // RapidJSON takes a NUL for the end of the text.
  if (stream.Tell() != json.size()) throw StoreFormatError(stream.Tell(), "a NUL byte in the text");
  // Added before the parser starts, both to stop it at the end and because adding later could move
  // tokens it refers to. Its offset is the length of the text, where a premature end is reported.
  tokens.list.push_back(Token{Token::kEnd, json.size()});
  ImageBuilder builder;
  JsonParser(tokens, builder).Parse();
  // The references are checked and made here, once the whole text has been read.
  StoreImage image = builder.Finish();
  StoreAccess::Install(store, image);
}

}  // namespace tavelind
