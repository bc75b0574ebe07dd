// ExportStoreJson: the store as the JSON document of docs/store-format.md.
#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdio>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "arrays.h"
#include "format.h"
#include "json_allocator.h"
#include "json_text.h"
#include "save_walk.h"
#include "tavelind/persistence.h"
#include "tavelind/port.h"

namespace tavelind {
namespace persist {
namespace {

using Buffer = rapidjson::GenericStringBuffer<rapidjson::UTF8<>, ThrowingAllocator>;
using JsonWriter = rapidjson::Writer<Buffer, rapidjson::UTF8<>, rapidjson::UTF8<>, ThrowingAllocator>;

// The sink that WalkStore drives. It expects BeginTypes, then BeginType followed by that type's
// objects, and Cursor last. JSON arrays have to be closed, but no call marks the end of a type, so
// in_type_ records that one is open, and the next BeginType or Cursor closes it.
class JsonSink {
 public:
  JsonSink(JsonWriter& out, ReferenceFinder& finder) noexcept : out_(out), finder_(finder) {}

  void BeginTypes(int) { out_.Key("types"), out_.StartArray(); }
  void BeginType(int) {
    if (in_type_) out_.EndArray();
    out_.StartArray();
    in_type_ = true;
  }
  void Object(const StoredObject& object, int type_index, int object_index) {
    out_.StartObject();
    out_.Key("count");
    out_.Int(StoreAccess::Count(object));
    out_.Key("properties");
    out_.StartArray();
    ForEachProperty(object, finder_, type_index, object_index,
                    [&](std::u16string_view name, const VARIANT& raw, const SavedValue& saved,
                        int p) {
                      out_.StartObject();
                      out_.Key("name");
                      Text(name);
                      out_.Key("value");
                      // A property's own value has depth 1 and array elements one more than their
                      // array, the same counting the importer uses for its nesting limit.
                      Value(raw, saved, type_index, object_index, p, 1);
                      out_.EndObject();
                    });
    out_.EndArray();
    out_.EndObject();
  }
  void Cursor(const persist::Cursor& cursor, const SavedCurrent& current) {
    // A store without types never opened an inner array, so here only the outer one is closed and
    // "types" comes out as [].
    if (in_type_) out_.EndArray();
    out_.EndArray();  // the types
    out_.Key("cursor");
    out_.StartObject();
    out_.Key("typeCount"), out_.Int(cursor.type_count);
    out_.Key("currentTypeObjectsCount"), out_.Int(cursor.current_type_objects_count);
    out_.Key("currentTypeIndex"), out_.Int(cursor.current_type_index);
    out_.Key("currentObjectIndex"), out_.Int(cursor.current_object_index);
    out_.Key("errorCode"), out_.Int(cursor.error_code);
    out_.Key("current");
    out_.StartObject();
    switch (current.kind) {
      case CurrentKind::kNone: out_.Key("in"), out_.String("none"); break;
      case CurrentKind::kInType:
        out_.Key("in"), out_.String("type");
        out_.Key("type"), out_.Int(current.position.type);
        out_.Key("object"), out_.Int(current.position.object);
        break;
      case CurrentKind::kDetached:
        out_.Key("in"), out_.String("detached");
        out_.Key("object");
        // A detached object stands in no type. Positions in types start at 1, so 0, 0 cannot be
        // taken for one of them.
        Object(*current.detached, 0, 0);
        break;
    }
    out_.EndObject();
    out_.EndObject();
  }

 private:
  void Text(std::u16string_view text) {
    if (ToUtf8(text, &utf8_)) {
      out_.String(utf8_.data(), static_cast<rapidjson::SizeType>(utf8_.size()));
      return;
    }
    // Text that ToUtf8 turns down is written as its UTF-16 code units, so nothing is lost: "A"
    // followed by a lone 0xD800 becomes {"utf16":[65,55296]}.
    out_.StartObject();
    out_.Key("utf16");
    out_.StartArray();
    for (char16_t unit : text) out_.Uint(unit);
    out_.EndArray();
    out_.EndObject();
  }

  void Bits(uint64_t bits, int digits) {
    char hex[17];
    // Zero-padded to the full width, because the importer demands exactly 8 or 16 digits: a
    // float's infinity is "7f800000". Sixteen digits and the terminator just fill the buffer.
    std::snprintf(hex, sizeof hex, "%0*llx", digits, static_cast<unsigned long long>(bits));
    out_.Key("bits");
    out_.String(hex);
  }

  // A finite number as the shortest decimal that reads back to its bits
  // (always with a point or an exponent, so "-0.0" stays a floating -0);
  // anything else by its bits.
  template <class T>
  void Floating(T value, uint64_t bits, int digits) {
    // JSON has no way to write infinities or NaNs, and the bits also keep a NaN's payload.
    if (!std::isfinite(value)) {
      Bits(bits, digits);
      return;
    }
    char text[64];
    // The end is held back by two characters to leave room for the ".0" that may be added below.
    const auto result = std::to_chars(text, text + sizeof text - 2, value);
    char* end = result.ptr;
    // 3 comes out of to_chars as "3" and is written "3.0"; 1e+30 already has its exponent and
    // stays as it is.
    if (std::find_if(text, end, [](char c) { return c == '.' || c == 'e'; }) == end) {
      *end++ = '.';
      *end++ = '0';
    }
    out_.Key("value");
    out_.RawValue(text, static_cast<size_t>(end - text), rapidjson::kNumberType);
  }

  void Array(const VARIANT& raw, int t, int o, int p, int depth) {
    const VARTYPE vt = raw.vt & VT_TYPEMASK;
    const uint8_t element_kind = CheckedArrayKind(raw, depth, t, o, p);
    out_.Key("element");
    out_.String(ElementName(element_kind));
    out_.Key("bounds");
    SAFEARRAY* array = raw.parray;
    // A null array is complete with "bounds": null. The importer expects no "elements" after it,
    // which sets it apart from an array that exists but is empty.
    if (array == nullptr) {
      out_.Null();
      return;
    }
    const ArrayShape shape = ShapeOf(array);
    out_.StartArray();
    for (const SAFEARRAYBOUND& bound : shape.bounds) {
      out_.StartArray();
      out_.Int(bound.lLbound);
      out_.Uint(bound.cElements);
      out_.EndArray();
    }
    out_.EndArray();
    out_.Key("elements");
    out_.StartArray();
    const auto* data = static_cast<const unsigned char*>(array->pvData);
    const size_t size = array->cbElements;
    // Elements go out in the order they lie in memory, whatever the number of dimensions; the
    // importer fills its array in the same order.
    for (size_t i = 0; i < shape.count; ++i) {
      const unsigned char* at = data + i * size;
      // For an array of variants this is a plain copy of the structure that owns nothing. The
      // array keeps its strings and references, so the copy must not be cleared.
      const VARIANT element =
          vt == VT_VARIANT ? *reinterpret_cast<const VARIANT*>(at) : ElementView(at, vt, size);
      Value(element, ClassifyValue(element, finder_, t, o, p), t, o, p, depth + 1);
    }
    out_.EndArray();
  }

  void Value(const VARIANT& raw, const SavedValue& saved, int t, int o, int p, int depth) {
    out_.StartObject();
    out_.Key("kind");
    const kinds::KindRow& row = kinds::RowOf(saved.kind);
    out_.String(row.name);
    // The members written for each payload, and their order, have to agree with FieldsOf in the
    // importer, which accepts no other order.
    switch (row.payload) {
      case kinds::Payload::kNone: break;
      case kinds::Payload::kSigned:
        out_.Key("value"), out_.Int64(kinds::SignedValue(raw, row.size));
        break;
      case kinds::Payload::kUnsigned:
        out_.Key("value"), out_.Uint64(kinds::PayloadBits(raw, row.size));
        break;
      case kinds::Payload::kFloating:
        if (row.size == 4) Floating(raw.fltVal, kinds::PayloadBits(raw, 4), 8);
        else Floating(raw.dblVal, kinds::PayloadBits(raw, 8), 16);
        break;
      case kinds::Payload::kDecimal:
        // The decimal's parts are written separately rather than as a number, so 1.0 and 1.00,
        // which differ in scale, stay different.
        out_.Key("scale"), out_.Uint(raw.decVal.scale);
        out_.Key("sign"), out_.Uint(raw.decVal.sign);
        out_.Key("hi32"), out_.Uint(raw.decVal.Hi32);
        out_.Key("lo64"), out_.Uint64(raw.decVal.Lo64);
        break;
      case kinds::Payload::kText:
        out_.Key("text");
        // The length is taken from the BSTR itself, not from a terminator, so NULs inside the text
        // are kept.
        Text({port::FromOle(raw.bstrVal), ::automation::BstrLength(raw.bstrVal)});
        break;
      case kinds::Payload::kReference:
        out_.Key("type"), out_.Uint(saved.reference.type);
        out_.Key("object"), out_.Uint(saved.reference.object);
        break;
      case kinds::Payload::kArray: Array(raw, t, o, p, depth); break;
    }
    out_.EndObject();
  }

  JsonWriter& out_;
  ReferenceFinder& finder_;
  bool in_type_ = false;
  std::string utf8_;
};

}  // namespace
}  // namespace persist

// Writes the members in the order the importer needs: the version before the types, and the types
// before the cursor. The sink adds "types" and "cursor" while the store is walked, inside the
// object opened here.
std::string ExportStoreJson(const clsKestrum& store) {
  using namespace persist;
  Buffer buffer;
  JsonWriter out(buffer);
  out.StartObject();
  out.Key("format");
  out.String("tavelind-store");
  out.Key("version");
  out.Uint(kJsonFormatVersion);
  ReferenceFinder finder(store);
  JsonSink sink(out, finder);
  WalkStore(store, sink);
  out.EndObject();
  return std::string(buffer.GetString(), buffer.GetSize());
}

}  // namespace tavelind
