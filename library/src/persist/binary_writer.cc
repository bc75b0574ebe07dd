// SaveStoreToBytes: the binary form of docs/store-format.md.
#include <cstring>

#include "arrays.h"
#include "bytes.h"
#include "checksum.h"
#include "format.h"
#include "save_walk.h"
#include "tavelind/persistence.h"
#include "tavelind/port.h"

namespace tavelind {
namespace persist {
namespace {

// Where a value stands, for the error that names it.
struct Where {
  // Passed down unchanged through nested arrays, so an error deep inside one still names the
  // property that holds it.
  ReferenceFinder& finder;
  int type_index, object_index, property_index;
};

// Declared ahead because PutArray and PutValue call each other.
void PutValue(ByteWriter& out, const VARIANT& raw, const SavedValue& saved, const Where& where,
              int depth);

void PutArray(ByteWriter& out, const VARIANT& raw, const Where& where, int depth) {
  const VARTYPE vt = raw.vt & VT_TYPEMASK;
  // Comes before the first Put of the array, so an array that cannot be kept is refused before its
  // element kind is written.
  const uint8_t element_kind = CheckedArrayKind(raw, depth, where.type_index, where.object_index,
                                                where.property_index);
  out.Put(element_kind);
  SAFEARRAY* array = raw.parray;
  if (array == nullptr) {
    // Zero dimensions stand for a null array, and ReadArray stops there: neither bounds nor
    // elements follow.
    out.Put(uint16_t{0});  // no array at all
    return;
  }
  const ArrayShape shape = ShapeOf(array);
  out.Put(static_cast<uint16_t>(shape.bounds.size()));
  for (const SAFEARRAYBOUND& bound : shape.bounds) {
    // A negative lower bound keeps its bits: -1 is written as 0xFFFFFFFF and cast back by the
    // reader.
    out.Put(static_cast<uint32_t>(bound.lLbound));
    out.Put(static_cast<uint32_t>(bound.cElements));
  }
  const auto* data = static_cast<const unsigned char*>(array->pvData);
  const size_t size = array->cbElements;
  for (size_t i = 0; i < shape.count; ++i) {
    const unsigned char* at = data + i * size;
    // A plain copy that borrows the element's string, reference or array, so it must not be
    // cleared.
    const VARIANT element =
        vt == VT_VARIANT ? *reinterpret_cast<const VARIANT*>(at) : ElementView(at, vt, size);
    const SavedValue saved = ClassifyValue(element, where.finder, where.type_index,
                                           where.object_index, where.property_index);
    // Each element carries its own kind byte, even in a typed array; the reader's test of the
    // element count against the remaining bytes depends on it.
    PutValue(out, element, saved, where, depth + 1);
  }
}

void PutValue(ByteWriter& out, const VARIANT& raw, const SavedValue& saved, const Where& where,
              int depth) {
  out.Put(static_cast<uint8_t>(saved.kind));
  const kinds::KindRow& row = kinds::RowOf(saved.kind);
  switch (row.payload) {
    case kinds::Payload::kNone: break;
    case kinds::Payload::kSigned:
    case kinds::Payload::kUnsigned:
    case kinds::Payload::kFloating: {
      const uint64_t bits = kinds::PayloadBits(raw, row.size);
      // Put writes as many bytes as its argument's type has, so the casts set the width in the
      // file.
      switch (row.size) {
        case 1: out.Put(static_cast<uint8_t>(bits)); break;
        case 2: out.Put(static_cast<uint16_t>(bits)); break;
        case 4: out.Put(static_cast<uint32_t>(bits)); break;
        default: out.Put(bits); break;
      }
      break;
    }
    case kinds::Payload::kDecimal:
      // Written field by field to leave out the reserved word, which in a variant overlaps the
      // type.
      out.Put(static_cast<uint8_t>(raw.decVal.scale));
      out.Put(static_cast<uint8_t>(raw.decVal.sign));
      out.Put(static_cast<uint32_t>(raw.decVal.Hi32));
      out.Put(static_cast<uint64_t>(raw.decVal.Lo64));
      break;
    case kinds::Payload::kText:
      // The length comes from the BSTR, so inner NULs are kept. "abc" becomes the head byte 7 (3 *
      // 2 + 1) and three bytes.
      out.PutCompactText({port::FromOle(raw.bstrVal), ::automation::BstrLength(raw.bstrVal)});
      break;
    case kinds::Payload::kReference:
      // Only the target's position is written, never its content.
      out.Put(saved.reference.type);
      out.Put(saved.reference.object);
      break;
    case kinds::Payload::kArray: PutArray(out, raw, where, depth); break;
  }
}

// Receives the pieces of the store from WalkStore and appends them at once, so the order of its
// calls is the order of the file.
class BinarySink {
 public:
  BinarySink(ByteWriter& out, ReferenceFinder& finder) noexcept : out_(out), finder_(finder) {}

  void BeginTypes(int count) { out_.Put(static_cast<uint16_t>(count)); }
  void BeginType(int objects_count) { out_.Put(static_cast<uint16_t>(objects_count)); }
  void Object(const StoredObject& object, int type_index, int object_index) {
    out_.Put(static_cast<uint16_t>(StoreAccess::Count(object)));
    ForEachProperty(
        object, finder_, type_index, object_index,
        [&](std::u16string_view name, const VARIANT& raw, const SavedValue& saved, int p) {
          out_.PutCompactText(name);
          PutValue(out_, raw, saved, Where{finder_, type_index, object_index, p}, 1);
        });
  }
  void Cursor(const persist::Cursor& cursor, const SavedCurrent& current) {
    out_.Put(static_cast<uint16_t>(cursor.type_count));
    out_.Put(static_cast<uint16_t>(cursor.current_type_objects_count));
    out_.Put(static_cast<uint16_t>(cursor.current_type_index));
    out_.Put(static_cast<uint16_t>(cursor.current_object_index));
    out_.Put(cursor.error_code);
    out_.Put(static_cast<uint8_t>(current.kind));
    if (current.kind == CurrentKind::kInType) {
      out_.Put(current.position.type);
      out_.Put(current.position.object);
    } else if (current.kind == CurrentKind::kDetached) {
      // The zeros make an error name the current object instead of a type and object.
      Object(*current.detached, 0, 0);
    }
  }

 private:
  ByteWriter& out_;
  ReferenceFinder& finder_;
};

}  // namespace
}  // namespace persist

std::vector<uint8_t> SaveStoreToBytes(const clsKestrum& store) {
  using namespace persist;
  std::vector<uint8_t> bytes;
  ByteWriter out(bytes);
  out.PutBytes(kMagic, sizeof kMagic);
  out.Put(kStoreFormatVersion);
  out.Put(uint32_t{0});  // flags
  out.Put(uint64_t{0});  // the file's length, known at the end
  ReferenceFinder finder(store);
  BinarySink sink(out, finder);
  WalkStore(store, sink);
  // Counts the trailer before it is written: 100 bytes so far give a length of 108.
  const uint64_t length = ToLittle(static_cast<uint64_t>(bytes.size() + kTrailerSize));
  // Must come before the checksum, which covers the header too. The length sits at byte 16, after
  // the magic number, the version and the flags.
  std::memcpy(bytes.data() + 16, &length, sizeof length);
  // The sum is computed before Put grows the buffer, so it does not include itself.
  out.Put(Checksum(bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace tavelind
