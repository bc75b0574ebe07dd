// ImportStoreJson: RapidJSON reads the text as a stream of events, checking
// the syntax and the UTF-8; each event goes at once to the part of the
// document being read, which checks the shape and every limit and builds
// the store aside. The first fault stops the reading with its offset, and
// nothing is kept but what is being built.
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
#include <deque>
#include <exception>
#include <limits>
#include <string>
#include <vector>

#include <rapidjson/error/en.h>
#include <rapidjson/reader.h>

#include "automation/owners.h"

#include "arrays.h"
#include "format.h"
#include "image_builder.h"
#include "json_allocator.h"
#include "json_text.h"
#include "tavelind/persistence.h"

namespace tavelind {
namespace persist {
namespace {

// Numbers come as their text and are read with std::from_chars, exactly
// (RapidJSON's own reading of "0e42" and the like is undefined behaviour).
// Iterative: the depth of nesting costs no stack.
constexpr unsigned kParseFlags = rapidjson::kParseNumbersAsStringsFlag |
                                 rapidjson::kParseValidateEncodingFlag |
                                 rapidjson::kParseIterativeFlag;

// The shortest text an array element can have, {"kind":""}: an array is
// refused before it is made when its elements cannot fit in the text left.
constexpr size_t kMinElementText = 11;

// The text as RapidJSON reads it: the end reads as NUL, and reading never
// passes it (RapidJSON's UTF-8 check takes a sequence's continuation bytes
// without looking for the end first). It follows strings so that a string's
// units are read from the text itself: RapidJSON refuses a lone surrogate
// escape, which a store's text may hold, so the digits of every surrogate
// escape read to it as FFFD.
class DocumentStream {
 public:
  using Ch = char;
  explicit DocumentStream(std::string_view text) noexcept : text_(text) {}
  Ch Peek() const noexcept { return Shown(at_); }
  Ch Take() noexcept {
    // At the end at_ stays put, so Tell() is still size(). ImportStoreJson relies on this to tell
    // the real end from a NUL byte in the text.
    if (at_ >= text_.size()) return '\0';
    const Ch shown = Shown(at_);
    // Follow gets the byte as written, not as shown, and must run before at_ moves on, because the
    // positions it notes are counted from the byte being taken.
    Follow(text_[at_]);
    ++at_;
    return shown;
  }
  size_t Tell() const noexcept { return at_; }
  // Writing is not used by the parser without kParseInsituFlag.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

  // The string (or key) just read, as written between its quotes.
  std::string_view LastString() const noexcept {
    // Good only while the string's own event is handled: the next opening quote moves
    // string_begin_.
    return text_.substr(string_begin_, string_end_ - string_begin_);
  }
  size_t size() const noexcept { return text_.size(); }

 private:
  enum class State : uint8_t { kOutside, kString, kEscape };

  Ch Shown(size_t at) const noexcept {
    if (at >= text_.size()) return '\0';
    if (at >= mask_begin_ && at - mask_begin_ < 4) return "FFFD"[at - mask_begin_];
    return text_[at];
  }
  // `c` is the byte at at_, being taken.
  void Follow(char c) noexcept {
    switch (state_) {
      case State::kOutside:
        if (c == '"') {
          state_ = State::kString;
          // The range leaves out both quotes: it begins after the opening one and ends at the
          // closing one.
          string_begin_ = at_ + 1;
        }
        break;
      case State::kString:
        if (c == '\\') {
          state_ = State::kEscape;
        } else if (c == '"') {
          state_ = State::kOutside;
          string_end_ = at_;
        }
        break;
      case State::kEscape:
        state_ = State::kString;
        // Each half of a surrogate pair is masked in its turn, so RapidJSON sees two FFFD where
        // the text has one character. The mask can be a single position because the four digits
        // are taken before another escape can begin.
        if (c == 'u' && SurrogateDigitsAt(at_ + 1)) mask_begin_ = at_ + 1;
        break;
    }
  }
  bool SurrogateDigitsAt(size_t at) const noexcept {
    // `at` is one past a byte that exists, so it is at most size() and the subtraction cannot
    // wrap.
    if (text_.size() - at < 4) return false;
    unsigned value = 0;
    const auto [end, error] = std::from_chars(text_.data() + at, text_.data() + at + 4, value, 16);
    // All four digits must be read. For "D8G0" from_chars stops after two, nothing is masked, and
    // RapidJSON meets the bad digit itself and refuses it.
    return error == std::errc() && end == text_.data() + at + 4 && value >= 0xD800 &&
           value <= 0xDFFF;
  }

  std::string_view text_;
  size_t at_ = 0;
  State state_ = State::kOutside;
  size_t string_begin_ = 0, string_end_ = 0;
  size_t mask_begin_ = std::numeric_limits<size_t>::max();
};

// One token from the parser. The text lies in the parser's own buffer and is good only during the
// event, so whatever is needed later must be copied.
struct Event {
  enum Type : uint8_t {
    kNull, kFalse, kTrue, kNumber, kString, kKey,
    kStartObject, kEndObject, kStartArray, kEndArray
  };
  Type type;
  size_t offset;          // where RapidJSON stands when it reports the token
  std::string_view text;  // a number as written, a string or key as UTF-8
};

// The parts of the document, each read by its own steps.
enum class Part : uint8_t { kDocument, kTypes, kType, kObject, kProperty, kUnits, kValue, kCursor };

// One part being read; the parts open form a stack, innermost last.
struct Frame {
  explicit Frame(Part p, size_t at = 0) noexcept : part(p), start(at) {}
  // The frame owns its array until ElementsStep hands it to the value. When a fault stops the
  // reading halfway, this frees the array with the elements already in it; those not yet reached
  // are still zero from SafeArrayCreate.
  ~Frame() {
    if (array != nullptr) SafeArrayDestroy(array);
  }
  // A copy would destroy the same array a second time.
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  Part part;
  // Counts in the enum that belongs to `part`, so the same number means different things in
  // different parts.
  int step = 0;
  size_t start;  // offset of the part's first token
  int count = 0;  // types, objects or properties read so far
  size_t list = 0;  // offset of the part's array of elements

  // An object, and a property's object and position.
  StoredObject* object = nullptr;
  // As written in the document; zero or a negative number means no properties.
  int16_t declared = 0;
  bool detached = false;
  // Starts at 1, as the store numbers its properties.
  int16_t position = 0;
  // A property's value, or an element of a typed array while it is read.
  ::automation::UniqueVariant value;

  // {"utf16": [...]}: where its units go, and what it is.
  std::u16string* units = nullptr;
  // Names the text in error messages. The pointer is kept beyond the call that sets it, so it must
  // be a string literal or live as long.
  const char* what = nullptr;

  // A value: where it goes, and the fields of its kind read so far.
  VARIANT* out = nullptr;
  Slot slot;
  int depth = 0;
  Kind kind = Kind::kEmpty;
  // Index of the next member to read, in FieldsOf for a value and in kCursorFields for the cursor.
  int field = 0;
  bool bits = false;
  // Half filled between its two numbers: the type is read first, the object after it. The cursor's
  // frame uses it for the current object.
  Position target;

  // An array value.
  VARTYPE vt = VT_EMPTY;
  std::string element_name;
  std::vector<SAFEARRAYBOUND> bounds;
  SAFEARRAYBOUND bound{};
  size_t bound_at = 0;
  BoundsCheck shape;  // the bounds read so far, against the file's limits
  // Index of the next element in memory order, across all dimensions.
  uint64_t next = 0;
  SAFEARRAY* array = nullptr;
  size_t element_at = 0;

  // The cursor.
  Cursor cursor;
  size_t current = 0;
};

// Steps of the parts (Frame::step).
enum DocumentStep { kDocumentOpen, kDocumentMember, kFormat, kVersion, kUnexpectedMember };
enum ListStep { kListOpen, kListElement };
enum ObjectStep { kObjectOpen, kCountKey, kCount, kPropertiesKey, kPropertiesOpen, kProperties,
                  kObjectEnd };
enum PropertyStep { kPropertyOpen, kNameKey, kName, kValueKey, kValue, kPropertyEnd };
// There is no step for the opening brace: TextStarts has already seen it when it opens this part.
enum UnitsStep { kUnitsKey, kUnitsOpen, kUnitsElement, kUnitsEnd };
enum ValueStep { kValueOpen, kKindKey, kKindName, kFieldKey, kField, kBounds, kBoundLower,
                 kBoundCount, kBoundEnd, kElements };
enum CursorStep { kCursorOpen, kCursorKey, kCursorField, kCurrentKey, kCurrentOpen, kInKey, kIn,
                  kCurrentTypeKey, kCurrentType, kCurrentObjectKey, kCurrentObject,
                  kDetachedKey, kCurrentEnd, kCursorEnd };

// The members each kind carries after "kind", in order.
struct Fields {
  const char* keys[4];
  int count;
};

// ValueStep asks for these keys strictly in this order, and the exporter writes them in the same
// one. A kind without data has a count of 0, so its closing brace must follow the name at once.
Fields FieldsOf(Kind kind) {
  switch (kinds::RowOf(kind).payload) {
    case kinds::Payload::kNone: return {{}, 0};
    case kinds::Payload::kDecimal: return {{"scale", "sign", "hi32", "lo64"}, 4};
    case kinds::Payload::kText: return {{"text"}, 1};
    case kinds::Payload::kReference: return {{"type", "object"}, 2};
    case kinds::Payload::kArray: return {{"element", "bounds", "elements"}, 3};
    default: return {{"value"}, 1};  // "value" or "bits" for the floating kinds
  }
}

bool IsFloating(Kind kind) { return kinds::RowOf(kind).payload == kinds::Payload::kFloating; }

// The kinds' names with their lengths, so that looking one up measures none.
constexpr auto kKindNames = [] {
  std::array<std::string_view, kKindCount> names{};
  for (uint8_t k = 0; k < kKindCount; ++k) names[k] = kinds::kKinds[k].name;
  return names;
}();

// The order is part of the format: CursorStep picks the field to fill by its index here.
constexpr const char* kCursorFields[] = {"typeCount", "currentTypeObjectsCount",
                                         "currentTypeIndex", "currentObjectIndex", "errorCode"};

// Reads the document as a stack of frames. Each event goes to the innermost frame, whose step says
// what may come next. A part that meets the start of a nested one pushes a frame, and mostly
// passes it the same token; the nested part ends with Close, which lets the parent take the
// result. For a string property the stack is document, types, type, object, property, value, and a
// value's text given as "utf16" adds one frame more.
class DocumentReader
    : public rapidjson::BaseReaderHandler<rapidjson::UTF8<>, DocumentReader> {
 public:
  DocumentReader(const DocumentStream& stream, ImageBuilder& builder)
      : stream_(stream), builder_(builder) {
    // The document's frame waits for the first token. Closing it empties the stack, after which
    // Step refuses any further token.
    frames_.emplace_back(Part::kDocument);
  }
  ~DocumentReader() {
    // Innermost first: an element being read lies in its array.
    while (!frames_.empty()) frames_.pop_back();
  }

  bool done() const noexcept { return frames_.empty(); }
  // What stopped the reading, when this reader stopped it.
  const std::exception_ptr& fault() const noexcept { return fault_; }

  // RapidJSON's events. A fault (or std::bad_alloc) stops the parser; it is
  // thrown again once the parser has returned.
  bool Null() { return On({Event::kNull, stream_.Tell(), {}}); }
  bool Bool(bool b) { return On({b ? Event::kTrue : Event::kFalse, stream_.Tell(), {}}); }
  bool RawNumber(const char* text, rapidjson::SizeType size, bool) {
    return On({Event::kNumber, stream_.Tell(), {text, size}});
  }
  bool String(const char* text, rapidjson::SizeType size, bool) {
    // The string's text comes through the surrogate mask. That does for names of kinds and
    // members, while store texts are taken from LastString instead.
    return On({Event::kString, stream_.Tell(), {text, size}});
  }
  bool Key(const char* text, rapidjson::SizeType size, bool) {
    return On({Event::kKey, stream_.Tell(), {text, size}});
  }
  bool StartObject() { return On({Event::kStartObject, stream_.Tell(), {}}); }
  bool EndObject(rapidjson::SizeType) { return On({Event::kEndObject, stream_.Tell(), {}}); }
  bool StartArray() { return On({Event::kStartArray, stream_.Tell(), {}}); }
  bool EndArray(rapidjson::SizeType) { return On({Event::kEndArray, stream_.Tell(), {}}); }

 private:
  bool On(const Event& event) {
    try {
      Step(event);
      return true;
    } catch (...) {
      fault_ = std::current_exception();
      return false;
    }
  }

  [[noreturn]] static void Fail(size_t offset, const std::string& problem) {
    throw StoreFormatError(offset, problem);
  }

  void Step(const Event& e) {
    if (frames_.empty()) Fail(e.offset, "text after the document");
    // The step functions may push frames while they hold this reference; the deque keeps it valid.
    // Once they call Close it is gone.
    Frame& f = frames_.back();
    switch (f.part) {
      case Part::kDocument: return DocumentStep(f, e);
      case Part::kTypes: return TypesStep(f, e);
      case Part::kType: return TypeStep(f, e);
      case Part::kObject: return ObjectStep(f, e);
      case Part::kProperty: return PropertyStep(f, e);
      case Part::kUnits: return UnitsStep(f, e);
      case Part::kValue: return ValueStep(f, e);
      case Part::kCursor: return CursorStep(f, e);
    }
  }

  Frame& Push(Part part, size_t at) { return frames_.emplace_back(part, at); }

  // The top part is read whole; its parent goes on.
  void Close(Kind kind = Kind::kEmpty) {
    // This destroys the frame the caller was working on, so a step must not touch its frame after
    // Close. That is why the kind is passed by value.
    frames_.pop_back();
    if (frames_.empty()) return;
    Frame& parent = frames_.back();
    switch (parent.part) {
      case Part::kProperty:
        // A property has two children that can end here: the units of its name, while it stands at
        // kName, and its value.
        if (parent.step == kName) NameRead(parent);
        else ValueRead(parent);
        break;
      case Part::kValue:
        // At kField the child was the units of a string; otherwise it was an element of an array,
        // whose kind the parent still has to check.
        if (parent.step == kField) StringRead(parent);
        else ElementRead(parent, kind);
        break;
      case Part::kCursor: parent.step = kCurrentEnd; break;
      default: break;  // a list goes on with its next element
    }
  }

  // --- the shapes of tokens ---

  static void ExpectStart(const Event& e, Event::Type type, const char* what) {
    if (e.type != type) {
      Fail(e.offset, std::string(what) + " is not " +
                         (type == Event::kStartObject ? "a JSON object" : "a JSON array"));
    }
  }
  static bool IsKey(const Event& e, std::string_view key) {
    return e.type == Event::kKey && e.text == key;
  }
  // At an object's member: a key is unexpected; its end closes the part.
  void EndOfMembers(const Event& e, const char* of) {
    // RapidJSON checks the syntax, so between members there can only be a key or the closing
    // brace. Whatever is not a key is therefore the end.
    if (e.type == Event::kKey)
      Fail(e.offset, "unexpected member \"" + std::string(e.text) + "\" of " + of);
    Close();
  }

  // The number's text must be read whole as a T.
  template <class T>
  static bool ReadNumber(const Event& e, T* value) {
    // Reading must reach the end of the text: as an integer "1.5" or "1e3" stops early and is
    // refused, and a number too large for T comes back as an error.
    if (e.type != Event::kNumber) return false;
    const char* end = e.text.data() + e.text.size();
    const auto [at, error] = std::from_chars(e.text.data(), end, *value);
    return error == std::errc() && at == end;
  }
  static int64_t Integer(const Event& e, const char* what, int64_t min, int64_t max) {
    int64_t value;
    // The two messages differ by cause: for a property count, 1e3 is not an integer, while 70000
    // is one but lies out of range.
    if (!ReadNumber(e, &value))
      Fail(e.offset, std::string(what) + " is not an integer in its range");
    if (value < min || value > max)
      Fail(e.offset, std::string(what) + " " + std::to_string(value) + " is out of its range");
    return value;
  }
  static uint64_t Unsigned64(const Event& e, const char* what) {
    uint64_t value;
    // Numbers above the largest int64_t need this way in. A minus sign is refused, since
    // from_chars does not take one for an unsigned type.
    if (!ReadNumber(e, &value)) Fail(e.offset, std::string(what) + " is not an unsigned integer");
    return value;
  }
  // The nearest double or single to the decimal written.
  template <class T>
  static T Floating(const Event& e, const char* what) {
    T value;
    // 1e400 is refused instead of becoming infinity, which a document can give only through
    // "bits".
    if (!ReadNumber(e, &value)) Fail(e.offset, std::string(what) + " is not a number in its range");
    return value;
  }
  static uint64_t Bits(const Event& e, const char* what, size_t digits) {
    // Exactly `digits` characters, so a shortened "7f8" is an error rather than a different
    // number. At most 16 are asked for, which fill the 64 bits without overflow.
    if (e.type != Event::kString || e.text.size() != digits)
      Fail(e.offset,
           std::string(what) + " is not " + std::to_string(digits) + " hexadecimal digits");
    uint64_t bits = 0;
    for (char c : e.text) {
      const int digit = c >= '0' && c <= '9' ? c - '0'
                        : c >= 'a' && c <= 'f' ? c - 'a' + 10
                        : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
      if (digit < 0) Fail(e.offset, std::string(what) + " is not hexadecimal");
      bits = bits << 4 | static_cast<uint64_t>(digit);
    }
    return bits;
  }

  // A text: a string, read at once (true), or {"utf16": [units]}, read as a
  // part of its own (false).
  bool TextStarts(const Event& e, const char* what, std::u16string* out) {
    if (e.type == Event::kString) {
      // e.text would hold U+FFFD for every surrogate escape; the text between the quotes still has
      // the real digits.
      FromJsonString(stream_.LastString(), out);
      return true;
    }
    if (e.type != Event::kStartObject) Fail(e.offset, std::string(what) + " is not a text");
    // The caller has to stop here when false is returned. When the units are read, Close calls
    // NameRead or StringRead in its place, so `out` must outlast this call; both callers pass a
    // member of the reader.
    Frame& units = Push(Part::kUnits, e.offset);
    units.units = out;
    units.what = what;
    return false;
  }

  void UnitsStep(Frame& f, const Event& e) {
    switch (f.step) {
      case kUnitsKey:
        if (!IsKey(e, "utf16")) Fail(f.start, std::string(f.what) + " lacks \"utf16\"");
        f.step = kUnitsOpen;
        break;
      case kUnitsOpen:
        ExpectStart(e, Event::kStartArray, "\"utf16\"");
        // The target is a buffer reused from text to text and may still hold the last one.
        f.units->clear();
        f.step = kUnitsElement;
        break;
      case kUnitsElement:
        // Any unit from 0 to 65535 is taken, surrogates included, since lone ones are what this
        // form is for.
        if (e.type == Event::kEndArray) f.step = kUnitsEnd;
        else f.units->push_back(static_cast<char16_t>(Integer(e, "a code unit", 0, 0xFFFF)));
        break;
      case kUnitsEnd:
        if (e.type == Event::kKey)
          Fail(e.offset, std::string(f.what) + " holds more than \"utf16\"");
        Close();
        break;
    }
  }

  // --- the document ---

  void DocumentStep(Frame& f, const Event& e) {
    switch (f.step) {
      case kDocumentOpen:
        ExpectStart(e, Event::kStartObject, "the document");
        f.step = kDocumentMember;
        break;
      case kDocumentMember: {
        if (e.type == Event::kEndObject) {
          // A flag is set when a format or version has been accepted, or when the list or cursor
          // begins. The brace can arrive here only after those parts are closed, so all four flags
          // mean a whole document.
          if (!format_ || !version_ || !types_ || !cursor_)
            Fail(e.offset, "the document lacks one of format, version, types, cursor");
          Close();
          break;
        }
        // The flags also catch repeats: a second "format" fails its test and ends up as
        // unexpected. "types" waits for the version, so no content is read before the version is
        // known to be readable, and "cursor" waits for the types.
        if (e.text == "format" && !format_) {
          f.step = kFormat;
        } else if (e.text == "version" && !version_) {
          f.step = kVersion;
        } else if (e.text == "types" && !types_ && version_) {
          types_ = true;
          // The start is left at 0 because only the key has been read; the list's offset is noted
          // when its bracket arrives.
          Push(Part::kTypes, 0);
        } else if (e.text == "cursor" && !cursor_ && types_) {
          cursor_ = true;
          Push(Part::kCursor, 0);
        } else {
          // Refused at the member's value.
          unexpected_ = "unexpected member \"" + std::string(e.text) +
                        "\" (the document holds format, version, types, cursor, in order)";
          f.step = kUnexpectedMember;
        }
        break;
      }
      case kFormat:
        if (e.type != Event::kString || e.text != "tavelind-store")
          Fail(e.offset, "\"format\" is not \"tavelind-store\"");
        format_ = true;
        f.step = kDocumentMember;
        break;
      case kVersion: {
        const uint64_t number = Unsigned64(e, "\"version\"");
        if (number == 0) Fail(e.offset, "\"version\" is not a format version");
        if (number > kJsonFormatVersion) {
          Fail(e.offset, "format version " + std::to_string(number) +
                             " is newer than this reader, which reads up to version " +
                             std::to_string(kJsonFormatVersion));
        }
        version_ = true;
        f.step = kDocumentMember;
        break;
      }
      case kUnexpectedMember: Fail(e.offset, unexpected_);
    }
  }

  // Lists of types and of objects: more than 32 767 elements are refused at
  // the list's start.
  void TypesStep(Frame& f, const Event& e) {
    if (f.step == kListOpen) {
      ExpectStart(e, Event::kStartArray, "\"types\"");
      f.list = e.offset;
      // JSON does not say beforehand how many types follow, so nothing is reserved. The same goes
      // for BeginType(0) below, which works because this import builds, and the builder then
      // counts the objects it really holds.
      builder_.BeginTypes(0);
      f.step = kListElement;
      return;
    }
    if (e.type == Event::kEndArray) return Close();
    // The 32768th element is refused before any of it is read, and the error points to the start
    // of the list.
    if (++f.count > kMaxCount) Fail(f.list, "more than 32767 types");
    ExpectStart(e, Event::kStartArray, "a type");
    builder_.BeginType(0);
    // The type's opening bracket has been used up here, so its frame starts at the elements.
    Push(Part::kType, e.offset).step = kListElement;
  }

  void TypeStep(Frame& f, const Event& e) {
    if (e.type == Event::kEndArray) return Close();
    if (++f.count > kMaxCount) Fail(f.start, "more than 32767 objects in a type");
    Push(Part::kObject, e.offset);
    // The token that begins the object goes on to the new frame, which checks that it is a brace.
    Step(e);
  }

  void ObjectStep(Frame& f, const Event& e) {
    switch (f.step) {
      case kObjectOpen:
        // A detached object's frame was pushed at its key, with offset 0, so the true start is
        // noted only now.
        f.start = e.offset;
        ExpectStart(e, Event::kStartObject, "an object");
        f.step = kCountKey;
        break;
      case kCountKey:
        if (!IsKey(e, "count")) Fail(f.start, "an object does not start with \"count\"");
        f.step = kCount;
        break;
      case kCount:
        // Negative counts are part of the format and kept as they are. The range check makes the
        // cast exact.
        f.declared = static_cast<int16_t>(Integer(e, "a property count", -32768, kMaxCount));
        // The object is made with room for its declared count, which is why "count" must come
        // before "properties". The pointer is null when the builder only checks.
        f.object = f.detached ? builder_.SetCurrentDetached(f.declared)
                              : builder_.AddObject(f.declared);
        f.step = kPropertiesKey;
        break;
      case kPropertiesKey:
        if (!IsKey(e, "properties")) Fail(f.start, "an object lacks \"properties\"");
        f.step = kPropertiesOpen;
        break;
      case kPropertiesOpen:
        f.list = e.offset;
        ExpectStart(e, Event::kStartArray, "\"properties\"");
        f.step = kProperties;
        break;
      case kProperties: {
        // A count of -3 asks for an empty list, just as 0 does.
        const int expected = f.declared > 0 ? f.declared : 0;
        if (e.type == Event::kEndArray) {
          if (f.count != expected)
            Fail(f.list, "fewer properties than the count " + std::to_string(f.declared));
          f.step = kObjectEnd;
          break;
        }
        // With a count of 2 the third property is refused at its first token, so no position
        // beyond the object's count reaches SetName or SetValue.
        if (++f.count > expected)
          Fail(f.list, "more properties than the count " + std::to_string(f.declared));
        Frame& property = Push(Part::kProperty, e.offset);
        property.object = f.object;
        // The count has just been raised, so the first property gets position 1.
        property.position = static_cast<int16_t>(f.count);
        Step(e);
        break;
      }
      case kObjectEnd: EndOfMembers(e, "an object"); break;
    }
  }

  void PropertyStep(Frame& f, const Event& e) {
    switch (f.step) {
      case kPropertyOpen:
        ExpectStart(e, Event::kStartObject, "a property");
        f.step = kNameKey;
        break;
      case kNameKey:
        if (!IsKey(e, "name")) Fail(f.start, "a property does not start with \"name\"");
        f.step = kName;
        break;
      case kName:
        // A plain string is complete at once. For {"utf16": ...} Close calls NameRead later, and
        // the step stays at kName so that it can tell which child ended.
        if (TextStarts(e, "a property name", &name_)) NameRead(f);
        break;
      case kValueKey:
        if (!IsKey(e, "value")) Fail(f.start, "a property lacks \"value\"");
        f.step = kValue;
        break;
      case kValue: {
        Frame& value = Push(Part::kValue, e.offset);
        // The value is put together in the property's frame and enters the object only when whole.
        // The frame does not move while deeper ones are pushed, so the pointer holds.
        value.out = &f.value;
        // If the value proves to be a reference, this slot is what Finish fills in.
        value.slot = Slot{f.object, f.position};
        value.depth = 1;
        Step(e);
        break;
      }
      case kPropertyEnd: EndOfMembers(e, "a property"); break;
    }
  }
  void NameRead(Frame& property) {
    if (property.object != nullptr)
      StoreAccess::SetName(*property.object, property.position, name_);
    property.step = kValueKey;
  }
  void ValueRead(Frame& property) {
    if (property.object != nullptr) {
      // For a reference the value is still empty at this point; Finish puts the real one in its
      // place.
      StoreAccess::SetValue(*property.object, property.position, Variant::Adopt(property.value));
    }
    property.step = kPropertyEnd;
  }

  // --- values ---

  static Kind KindNamed(const Event& e) {
    for (uint8_t k = 0; k < kKindCount; ++k)
      if (e.text == kKindNames[k]) return static_cast<Kind>(k);
    Fail(e.offset, "unknown value kind \"" + std::string(e.text) + "\"");
  }

  void ValueStep(Frame& f, const Event& e) {
    switch (f.step) {
      case kValueOpen:
        ExpectStart(e, Event::kStartObject, "a value");
        f.step = kKindKey;
        break;
      case kKindKey:
        if (!IsKey(e, "kind")) Fail(f.start, "a value does not start with \"kind\"");
        f.step = kKindName;
        break;
      case kKindName:
        if (e.type != Event::kString) Fail(e.offset, "\"kind\" is not a string");
        f.kind = KindNamed(e);
        // A property's value has depth 1, so kMaxArrayDepth arrays may lie one inside another and
        // the next is refused before anything is made for it.
        if (f.kind == Kind::kArray && f.depth > kMaxArrayDepth)
          Fail(f.start, "arrays nested deeper than " + std::to_string(kMaxArrayDepth));
        SetKindWithoutData(f);
        f.step = kFieldKey;
        break;
      case kFieldKey: {
        const Fields fields = FieldsOf(f.kind);
        // All members are read, so only the closing brace may follow. A kind without data arrives
        // here straight from its name, a null array from its bounds.
        if (f.field == fields.count) {
          if (e.type == Event::kKey)
            Fail(e.offset, "unexpected member \"" + std::string(e.text) + "\" of a value");
          return Close(f.kind);
        }
        // The floating kinds have one member under either of two names; the one found decides
        // whether Field reads a decimal or raw bits.
        if (IsFloating(f.kind)) {
          if (e.type != Event::kKey) Fail(f.start, "a number value lacks \"value\" or \"bits\"");
          if (e.text != "value" && e.text != "bits")
            Fail(e.offset, "a number value lacks \"value\" or \"bits\"");
          f.bits = e.text == "bits";
        } else if (!IsKey(e, fields.keys[f.field])) {
          Fail(f.start, std::string("a value of this kind needs \"") + fields.keys[f.field] +
                            "\" next");
        }
        f.step = kField;
        break;
      }
      case kField: Field(f, e); break;
      case kBounds:
      case kBoundLower:
      case kBoundCount:
      case kBoundEnd: BoundsStep(f, e); break;
      case kElements: ElementsStep(f, e); break;
    }
  }

  // The member is read; the next one follows.
  static void NextField(Frame& f) {
    ++f.field;
    f.step = kFieldKey;
  }

  // Kinds without data are whole at their name.
  static void SetKindWithoutData(Frame& f) {
    const kinds::KindRow& row = kinds::RowOf(f.kind);
    if (row.payload == kinds::Payload::kNone) f.out->vt = row.vt;
  }

  void Field(Frame& f, const Event& e) {
    VARIANT& raw = *f.out;
    const kinds::KindRow& row = kinds::RowOf(f.kind);
    switch (row.payload) {
      case kinds::Payload::kSigned:
        raw.vt = row.vt;
        // The limits come from the kind's size, so a one-byte kind takes -128 to 127 and 200 is an
        // error rather than a wrapped number.
        kinds::SetPayloadBits(raw, row.size,
                              static_cast<uint64_t>(Integer(e, row.noun, kinds::SignedMin(row.size),
                                                            kinds::SignedMax(row.size))));
        break;
      case kinds::Payload::kUnsigned: {
        raw.vt = row.vt;
        // Meant for sizes below 8. The largest 8-byte value does not fit an int64_t, so those
        // numbers go through Unsigned64 and this limit is not used.
        const auto max = static_cast<int64_t>(kinds::UnsignedMax(row.size));
        kinds::SetPayloadBits(raw, row.size,
                              row.size == 8 ? Unsigned64(e, row.noun)
                                            : static_cast<uint64_t>(Integer(e, row.noun, 0, max)));
        break;
      }
      case kinds::Payload::kFloating:
        raw.vt = row.vt;
        if (row.size == 4) {
          // Bits are taken over unchanged, which keeps a NaN's payload. A decimal is read directly
          // as a float, since going through a double could round it twice.
          raw.fltVal = f.bits ? std::bit_cast<float>(static_cast<uint32_t>(Bits(e, "\"bits\"", 8)))
                              : Floating<float>(e, row.noun);
        } else {
          raw.dblVal = f.bits ? std::bit_cast<double>(Bits(e, "\"bits\"", 16))
                              : Floating<double>(e, row.noun);
        }
        break;
      case kinds::Payload::kDecimal:
        switch (f.field) {
          case 0:
            raw.decVal.scale = static_cast<uint8_t>(Integer(e, "a decimal's scale", 0, UINT8_MAX));
            break;
          case 1:
            raw.decVal.sign = static_cast<uint8_t>(Integer(e, "a decimal's sign", 0, UINT8_MAX));
            break;
          case 2:
            raw.decVal.Hi32 = static_cast<uint32_t>(Integer(e, "a decimal's hi32", 0, UINT32_MAX));
            break;
          default:
            raw.decVal.Lo64 = Unsigned64(e, "a decimal's lo64");
            // The decimal shares its storage with the variant's type field, and the type is set
            // with the last part, so a fault in between leaves no half-read decimal marked as one.
            raw.vt = VT_DECIMAL;
            break;
        }
        break;
      case kinds::Payload::kText:
        // StringRead moves on to the next field itself, now or when the units are read; falling
        // through to NextField would skip a member.
        if (TextStarts(e, "a string", &text_)) StringRead(f);
        return;  // the next field follows once the text is read
      case kinds::Payload::kReference:
        if (f.field == 0) {
          f.target.type = static_cast<uint16_t>(Integer(e, "a reference's type", 1, kMaxCount));
        } else {
          f.target.object = static_cast<uint16_t>(Integer(e, "a reference's object", 1, kMaxCount));
          // The target may be an object that comes later, so only its position is noted and the
          // output variant stays empty. An error found in Finish then points to the start of this
          // value.
          builder_.AddReference(f.slot, f.kind, f.target, f.start);
        }
        break;
      case kinds::Payload::kArray: return ArrayField(f, e);
      case kinds::Payload::kNone: break;  // kinds without data have no fields
    }
    NextField(f);
  }

  void StringRead(Frame& f) {
    if (builder_.building()) {
      // Allocates room for the length and a terminator without filling it. The length is stored
      // with the string, so NULs inside the text survive.
      BSTR text = SysAllocStringLen(nullptr, static_cast<UINT>(text_.size()));
      if (text == nullptr) throw std::bad_alloc();
      if (!text_.empty()) std::memcpy(text, text_.data(), text_.size() * 2);
      // The type is set only after the allocation has succeeded, so a failure leaves the value
      // empty.
      f.out->vt = VT_BSTR;
      f.out->bstrVal = text;
    }
    NextField(f);
  }

  // --- arrays ---

  void ArrayField(Frame& f, const Event& e) {
    switch (f.field) {
      case 0: {  // "element"
        bool known = false;
        if (e.type == Event::kString) {
          // The name is compared first, so ElementVartype sets the element type only for the code
          // that matches.
          for (uint8_t code = 0; code <= kVariantElement && !known; ++code)
            known = e.text == ElementName(code) && ElementVartype(code, &f.vt);
        }
        if (!known) Fail(e.offset, "unknown array element kind");
        // Copied, because the event's text is gone by the time an element of the wrong kind has to
        // be reported.
        f.element_name = e.text;
        NextField(f);
        break;
      }
      case 1:  // "bounds"
        if (e.type == Event::kNull) {  // a null array: no elements follow
          f.out->vt = static_cast<VARTYPE>(VT_ARRAY | f.vt);
          // Skips "elements": with all three fields counted as read, ValueStep next accepts
          // nothing but the closing brace.
          f.field = 3;
          f.step = kFieldKey;
          break;
        }
        f.list = e.offset;
        ExpectStart(e, Event::kStartArray, "\"bounds\"");
        f.step = kBounds;
        break;
      default:  // "elements"
        f.list = e.offset;
        ExpectStart(e, Event::kStartArray, "\"elements\"");
        if (builder_.building()) {
          // Made only now, when every dimension has passed its checks, so a short text cannot ask
          // for a huge block.
          f.array = SafeArrayCreate(f.vt, static_cast<UINT>(f.bounds.size()), f.bounds.data());
          if (f.array == nullptr) throw std::bad_alloc();
        }
        f.step = kElements;
        break;
    }
  }

  void BoundsStep(Frame& f, const Event& e) {
    switch (f.step) {
      case kBounds:
        if (e.type == Event::kEndArray) {
          // "bounds": [] is an error; an array without data is written with null instead.
          if (f.bounds.empty()) Fail(f.list, "an array without dimensions");
          NextField(f);
          break;
        }
        f.bound_at = e.offset;
        ExpectStart(e, Event::kStartArray, "a bound");
        f.step = kBoundLower;
        break;
      case kBoundLower:
        f.bound.lLbound = static_cast<LONG>(Integer(e, "a lower bound", INT32_MIN, INT32_MAX));
        f.step = kBoundCount;
        break;
      case kBoundCount:
        f.bound.cElements = static_cast<ULONG>(Integer(e, "an element count", 0, UINT32_MAX));
        f.step = kBoundEnd;
        break;
      case kBoundEnd:
        if (e.type != Event::kEndArray)
          Fail(f.bound_at, "a bound is not [lower bound, element count]");
        // The offset of the closing bracket is passed along, as what counts is the text still left
        // after it.
        AddBound(f, e.offset);
        f.step = kBounds;
        break;
    }
  }

  // The limits of an array's shape, checked as each dimension is read.
  void AddBound(Frame& f, size_t offset) {
    const SAFEARRAYBOUND& bound = f.bound;
    const size_t at = f.bound_at;
    const BoundsFault fault = f.shape.Add(bound.lLbound, bound.cElements);
    if (fault != BoundsFault::kNone) Fail(at, Describe(fault));
    f.bounds.push_back(bound);
    // With 1100 bytes left there is room for at most 100 elements of 11 bytes, so a bound of [0,
    // 1000] is refused here and no memory is taken for it.
    if (f.shape.count() > (stream_.size() - offset) / kMinElementText)
      Fail(at, "more elements than the text holds");
  }

  void ElementsStep(Frame& f, const Event& e) {
    // With a count of 0 this holds at the first token, so an empty array must close at once.
    if (f.next == f.shape.count()) {
      if (e.type != Event::kEndArray) Fail(f.list, "more elements than the bounds give");
      f.out->vt = static_cast<VARTYPE>(VT_ARRAY | f.vt);
      f.out->parray = f.array;
      // The value owns the array from here on; left set, the pointer would make the frame's
      // destructor free it as well.
      f.array = nullptr;
      NextField(f);
      return;
    }
    if (e.type == Event::kEndArray) Fail(f.list, "fewer elements than the bounds give");
    f.element_at = e.offset;
    unsigned char* element = ElementAt(f);
    Frame& value = Push(Part::kValue, e.offset);
    // An element of an array of variants is read straight into its place. Other elements are read
    // as a variant in this frame first, and ElementRead then stores them in the array's own form.
    value.out = f.vt == VT_VARIANT && element ? reinterpret_cast<VARIANT*>(element) : &f.value;
    // The slot points into the array's data, and Finish writes through it after all reading is
    // done, so that block must stay where it is until then.
    if (f.vt == VT_VARIANT) value.slot.variant = value.out;
    else value.slot.pointer = reinterpret_cast<void**>(element);
    value.depth = f.depth + 1;
    Step(e);
  }
  static unsigned char* ElementAt(const Frame& f) {
    if (f.array == nullptr) return nullptr;
    // The elements lie one after another: with 8-byte elements, number 3 starts at byte 24.
    return static_cast<unsigned char*>(f.array->pvData) + f.next * f.array->cbElements;
  }

  void ElementRead(Frame& f, Kind kind) {
    // The kind is known only once the element is read, so the check comes now, with the error at
    // the element's start.
    if (!ElementAccepts(f.vt, kind)) {
      Fail(f.element_at, std::string("a value of kind ") + kinds::RowOf(kind).name +
                             " in an array of " + f.element_name);
    }
    unsigned char* element = ElementAt(f);
    if (element != nullptr && f.vt != VT_VARIANT)
      StoreElement(element, f.vt, f.array->cbElements, f.value);
    // The next element is read into the same variant, which must not carry anything over.
    f.value.reset();
    ++f.next;
  }

  // --- the cursor ---

  void CursorStep(Frame& f, const Event& e) {
    switch (f.step) {
      case kCursorOpen:
        // The frame was pushed at the key with offset 0; this is the offset that later errors
        // about the cursor use.
        f.start = e.offset;
        ExpectStart(e, Event::kStartObject, "\"cursor\"");
        f.step = kCursorKey;
        break;
      case kCursorKey:
        // Any other order of the fields is refused, even when all of them are present.
        if (!IsKey(e, kCursorFields[f.field]))
          Fail(f.start, std::string("\"cursor\" needs \"") + kCursorFields[f.field] + "\" next");
        f.step = kCursorField;
        break;
      case kCursorField: {
        const char* key = kCursorFields[f.field];
        switch (f.field) {
          case 0:
            f.cursor.type_count = static_cast<int16_t>(Integer(e, key, INT16_MIN, INT16_MAX));
            break;
          case 1:
            f.cursor.current_type_objects_count =
                static_cast<int16_t>(Integer(e, key, INT16_MIN, INT16_MAX));
            break;
          case 2:
            f.cursor.current_type_index =
                static_cast<int16_t>(Integer(e, key, INT16_MIN, INT16_MAX));
            break;
          case 3:
            f.cursor.current_object_index =
                static_cast<int16_t>(Integer(e, key, INT16_MIN, INT16_MAX));
            break;
          default:
            f.cursor.error_code = static_cast<uint8_t>(Integer(e, key, 0, UINT8_MAX));
            // After the last field the cursor goes to the builder, whose Finish compares its type
            // count with the types read. Returning here keeps f.field from passing the end of
            // kCursorFields.
            builder_.SetCursor(f.cursor, f.start);
            f.step = kCurrentKey;
            return;
        }
        ++f.field;
        f.step = kCursorKey;
        break;
      }
      case kCurrentKey:
        if (!IsKey(e, "current")) Fail(f.start, "\"cursor\" needs \"current\" next");
        f.step = kCurrentOpen;
        break;
      case kCurrentOpen:
        f.current = e.offset;
        ExpectStart(e, Event::kStartObject, "\"current\"");
        f.step = kInKey;
        break;
      case kInKey:
        if (!IsKey(e, "in")) Fail(f.current, "\"current\" does not start with \"in\"");
        f.step = kIn;
        break;
      case kIn: {
        // Anything but a string becomes an empty view, which matches none of the three names and
        // ends in the error below.
        const std::string_view where = e.type == Event::kString ? e.text : std::string_view();
        if (where == "type") f.step = kCurrentTypeKey;
        else if (where == "detached") f.step = kDetachedKey;
        else if (where == "none") f.step = kCurrentEnd;
        else Fail(e.offset, "\"in\" is not \"none\", \"type\" or \"detached\"");
        break;
      }
      case kCurrentTypeKey:
      case kCurrentObjectKey:
      case kDetachedKey: {
        const char* key = f.step == kCurrentTypeKey ? "type" : "object";
        if (!IsKey(e, key))
          Fail(f.current, std::string("a value of this kind needs \"") + key + "\" next");
        if (f.step == kDetachedKey) {
          // The object's frame begins at the token after this key. `detached` makes ObjectStep
          // hand the object to SetCurrentDetached instead of adding it to the last type.
          Push(Part::kObject, 0).detached = true;
          f.step = kCurrentEnd;  // once the object is read
        } else {
          f.step = f.step == kCurrentTypeKey ? kCurrentType : kCurrentObject;
        }
        break;
      }
      case kCurrentType:
        // Only the range is checked here; whether such an object exists is settled in Finish.
        f.target.type = static_cast<uint16_t>(Integer(e, "the current type", 1, kMaxCount));
        f.step = kCurrentObjectKey;
        break;
      case kCurrentObject:
        f.target.object = static_cast<uint16_t>(Integer(e, "the current object", 1, kMaxCount));
        builder_.SetCurrentInType(f.target, f.current);
        f.step = kCurrentEnd;
        break;
      case kCurrentEnd:
        // The brace that arrives here ends "current" alone. The cursor's own brace is still to
        // come, which is why there is one more step instead of a Close.
        if (e.type == Event::kKey)
          Fail(e.offset, "unexpected member \"" + std::string(e.text) + "\" of \"current\"");
        f.step = kCursorEnd;
        break;
      case kCursorEnd: EndOfMembers(e, "\"cursor\""); break;
    }
  }

  // This must be the very stream the parser advances, since offsets and string positions are read
  // from it during each event.
  const DocumentStream& stream_;
  ImageBuilder& builder_;
  std::deque<Frame> frames_;  // stable: a value being read is written through a pointer
  std::exception_ptr fault_;
  bool format_ = false, version_ = false, types_ = false, cursor_ = false;
  std::string unexpected_;
  // One buffer is enough for all values: a string is copied into its BSTR before another can
  // begin.
  std::u16string text_;
  std::u16string name_;  // reused for every name
};

}  // namespace
}  // namespace persist

// Reads the whole text into a builder, resolves the references and hands the result to the store
// last. A fault in the reading or in Finish is thrown before Install is reached, so the store
// keeps its content.
void ImportStoreJson(clsKestrum& store, std::string_view json) {
  using namespace persist;
  ImageBuilder builder;
  {
    DocumentStream stream(json);
    DocumentReader reader(stream, builder);
    rapidjson::GenericReader<rapidjson::UTF8<>, rapidjson::UTF8<>, ThrowingAllocator> parser;
    const rapidjson::ParseResult result = parser.Parse<kParseFlags>(stream, reader);
    // Looked at before the parser's result: when the reader stops the parsing, RapidJSON reports
    // merely that it was terminated, and the real cause with its offset is kept here.
    if (reader.fault()) std::rethrow_exception(reader.fault());
    if (result.IsError()) {
      throw StoreFormatError(result.Offset(), std::string("not JSON: ") +
                                                  rapidjson::GetParseError_En(result.Code()));
    }
    // RapidJSON takes a NUL for the end of the text.
    if (stream.Tell() != json.size())
      throw StoreFormatError(stream.Tell(), "a NUL byte in the text");
  }
  // The parser, the reader and its frames are gone by now; the slots to fill lie in the builder's
  // objects and their arrays, not in the frames.
  StoreImage image = builder.Finish();
  StoreAccess::Install(store, image);
}

}  // namespace tavelind
