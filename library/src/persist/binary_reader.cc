// LoadStoreFromBytes and CheckStoreBytes: every field of the binary form is
// checked before it is used; the store changes only once all of it is read.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "automation/owners.h"

#include "arrays.h"
#include "automation/owners.h"
#include "bytes.h"
#include "checksum.h"
#include "format.h"
#include "image_builder.h"
#include "store_header.h"
#include "tavelind/persistence.h"

namespace tavelind {
namespace persist {

// Reads the binary form into a store image, or only checks it. The header, the length and the
// checksum are tested before BinaryParser goes through the types, the objects and the cursor in
// file order, handing each piece to an ImageBuilder. When the builder is not building, the same
// walk makes the same checks but creates no strings or arrays. References are recorded with the
// place they belong to and filled in after the walk. A load touches the store only after Finish
// returns, so an exception on the way leaves the old content in place.
uint64_t CheckStoreHeader(std::span<const uint8_t> start, uint64_t size) {
  const size_t have = start.size();
  // Compares only the bytes that are there, so 3 correct bytes get past this test and are reported
  // below as ending inside the magic number.
  const size_t magic = std::min(have, sizeof kMagic);
  if (size == 0 || std::memcmp(start.data(), kMagic, magic) != 0) {
    ByteReader::FailAt(0, "no store magic number: this is not a store file");
  }
  if (size < sizeof kMagic) ByteReader::FailAt(size, "the data ends inside the magic number");
  ByteReader header(start, sizeof kMagic);
  const char* kInHeader = "the header";
  const uint32_t version = header.Get<uint32_t>(kInHeader);
  if (version == 0 || version > kStoreFormatVersion) {
    ByteReader::FailAt(8, version == 0 ? "format version 0 does not exist"
                                       : "format version " + std::to_string(version) +
                                             " is newer than this reader, which reads up to "
                                             "version " +
                                             std::to_string(kStoreFormatVersion));
  }
  const uint32_t flags = header.Get<uint32_t>(kInHeader);
  if (flags != 0) ByteReader::FailAt(12, "unknown flags " + std::to_string(flags));
  const uint64_t length = header.Get<uint64_t>(kInHeader);
  // Every later subtraction of the trailer size relies on this lower bound; without it a tiny
  // length would wrap around.
  if (length < kHeaderSize + kTrailerSize) {
    ByteReader::FailAt(16, "the file length " + std::to_string(length) + " is too small");
  }
  if (length > size) {
    ByteReader::FailAt(size, "the data ends after " + std::to_string(size) + " of the " +
                                 std::to_string(length) + " bytes the header gives");
  }
  // With a length of 100 in 104 bytes of data, the error stands at byte 100 and counts 4 bytes too
  // many.
  if (length < size) {
    ByteReader::FailAt(length, std::to_string(size - length) +
                                   " bytes follow the end the header gives");
  }
  return length;
}

namespace {

// An empty name and a kind without data.
constexpr size_t MinPropertySize(uint32_t version) { return version < 2 ? 4 + 1 : 1 + 1; }

// Checks the header and the checksum; returns the version.
uint32_t CheckFrame(std::span<const uint8_t> bytes) {
  const size_t size = bytes.size();
  // Once this returns, the header's length equals `size` and covers header and trailer, so the two
  // copies below stay inside the span.
  CheckStoreHeader(bytes, size);
  uint32_t version;
  std::memcpy(&version, bytes.data() + sizeof kMagic, sizeof version);
  uint64_t stored;
  std::memcpy(&stored, bytes.data() + size - kTrailerSize, sizeof stored);
  // The sum covers everything before the trailer, the header included, and is compared before any
  // of the content is parsed.
  if (ToLittle(stored) != Checksum(bytes.data(), size - kTrailerSize)) {
    ByteReader::FailAt(size - kTrailerSize, "the checksum does not match: the file is damaged");
  }
  return ToLittle(version);
}

// Walks the body once, front to back. The span still begins with the header and reading starts at
// kHeaderSize, so offsets in errors are offsets in the file.
class BinaryParser {
 public:
  BinaryParser(std::span<const uint8_t> body, uint32_t version, ImageBuilder& builder) noexcept
      : in_(body, kHeaderSize), version_(version), builder_(builder) {}

  void Parse() {
    // Each type takes at least the 2 bytes of its object count, and each object the 2 bytes of its
    // property count, so a count too large for the data fails before the builder hears of it.
    const uint16_t types = in_.GetCount("the type count", 2);
    builder_.BeginTypes(types);
    for (int t = 0; t < types; ++t) {
      const uint16_t objects = in_.GetCount("an object count", 2);
      builder_.BeginType(objects);
      for (int o = 0; o < objects; ++o) ReadObject(false);
    }
    ReadCursor();
    if (in_.remaining() != 0) {
      in_.Fail(std::to_string(in_.remaining()) + " bytes follow the content");
    }
  }

 private:
  // Reads one object, from a type or as the detached current one. With no object to fill, names
  // and values are still read and checked, and nothing is stored.
  void ReadObject(bool detached) {
    const size_t start = in_.offset();
    // The count is signed: a stored 65535 becomes -1, which reads no properties and reaches the
    // builder as -1.
    const auto count = static_cast<int16_t>(in_.Get<uint16_t>("a property count"));
    // 100 properties need at least 200 bytes in version 2 and 500 in version 1; this is tested
    // before the builder is asked for an object of that size.
    if (count > 0 && static_cast<size_t>(count) * MinPropertySize(version_) > in_.remaining()) {
      ByteReader::FailAt(start, "the property count " + std::to_string(count) +
                                    " runs past the end");
    }
    StoredObject* object =
        detached ? builder_.SetCurrentDetached(count) : builder_.AddObject(count);
    // int: a position of 16 bits never passes 32 767.
    for (int p = 1; p <= count; ++p) {
      // Property positions count from 1.
      const auto position = static_cast<int16_t>(p);
      if (object != nullptr) {
        in_.ReadText(version_, "a property name", &name_);
        StoreAccess::SetName(*object, position, name_);
      } else {
        in_.SkipText(version_, "a property name");
      }
      // Filled only once nothing more can fail, so it needs no owner here.
      VARIANT raw;
      VariantInit(&raw);
      ReadValue(&raw, Slot{object, position}, 1);
      if (object != nullptr) {
        StoreAccess::SetValue(*object, position, Variant::Adopt(raw));
      }
    }
  }

  // Reads a value into `*out` (Empty); a reference is left Empty and
  // filled in at `slot` once everything is read. Returns the kind read.
  Kind ReadValue(VARIANT* out, const Slot& slot, int depth) {
    const size_t start = in_.offset();
    const uint8_t code = in_.Get<uint8_t>("a value kind");
    const kinds::KindRow* row = kinds::RowOfCode(code);
    if (row == nullptr) ByteReader::FailAt(start, "unknown value kind " + std::to_string(code));
    const char* kValue = "a value";
    VARIANT& raw = *out;
    // The row's payload decides how many bytes follow the kind, so each case must consume exactly
    // what PutValue writes for it, or everything after it is misread.
    switch (row->payload) {
      case kinds::Payload::kNone: raw.vt = row->vt; break;
      case kinds::Payload::kSigned:
      case kinds::Payload::kUnsigned:
      case kinds::Payload::kFloating: {
        uint64_t bits;
        // Signed, unsigned and floating payloads all travel as the raw bits of their width, so one
        // switch on the size serves the three.
        switch (row->size) {
          case 1: bits = in_.Get<uint8_t>(kValue); break;
          case 2: bits = in_.Get<uint16_t>(kValue); break;
          case 4: bits = in_.Get<uint32_t>(kValue); break;
          default: bits = in_.Get<uint64_t>(kValue); break;
        }
        raw.vt = row->vt;
        kinds::SetPayloadBits(raw, row->size, bits);
        break;
      }
      case kinds::Payload::kDecimal:
        // Fourteen bytes in the order PutValue writes them.
        raw.decVal.scale = in_.Get<uint8_t>(kValue);
        raw.decVal.sign = in_.Get<uint8_t>(kValue);
        raw.decVal.Hi32 = in_.Get<uint32_t>(kValue);
        raw.decVal.Lo64 = in_.Get<uint64_t>(kValue);
        raw.vt = VT_DECIMAL;  // over the decimal's reserved word
        break;
      case kinds::Payload::kText: {
        const ByteReader::TextHead head = in_.GetTextHead(version_, "a string");
        // Taken before the building test, so that a check run also validates the length and the
        // form of the text.
        const uint8_t* units = in_.TakeText(head, "a string");
        if (!builder_.building()) break;
        // Allocates by length and not up to a terminator, so NULs inside the text survive.
        BSTR text = SysAllocStringLen(nullptr, head.length);
        if (text == nullptr) throw std::bad_alloc();
        ByteReader::CopyText(head, units, reinterpret_cast<char16_t*>(text));
        raw.vt = VT_BSTR;
        raw.bstrVal = text;
        break;
      }
      case kinds::Payload::kReference: {
        Position target;
        target.type = in_.Get<uint16_t>("a reference");
        target.object = in_.Get<uint16_t>("a reference");
        // The target may stand later in the file, so only its position is recorded, with the
        // offset of the kind byte.
        builder_.AddReference(slot, row->kind, target, start);
        break;
      }
      case kinds::Payload::kArray: ReadArray(out, start, depth); break;
    }
    // ReadArray needs the kind returned because `*out` can stay Empty, for a reference or in a
    // check run.
    return row->kind;
  }

  // Reads the element kind, the bounds and then each element through ReadValue, which calls back
  // here for an array inside an array.
  void ReadArray(VARIANT* out, size_t start, int depth) {
    // A property's own value has depth 1 and each array around a value adds 1, which bounds the
    // recursion on nested input.
    if (depth > kMaxArrayDepth) {
      ByteReader::FailAt(start, "arrays nested deeper than " + std::to_string(kMaxArrayDepth));
    }
    const size_t kind_at = in_.offset();
    const uint8_t element_kind = in_.Get<uint8_t>("an array");
    VARTYPE vt;
    if (!ElementVartype(element_kind, &vt)) {
      ByteReader::FailAt(kind_at, "unknown array element kind " + std::to_string(element_kind));
    }
    const size_t dims_at = in_.offset();
    const uint16_t dims = in_.Get<uint16_t>("an array");
    if (dims == 0) {  // a null array
      out->vt = static_cast<VARTYPE>(VT_ARRAY | vt);
      return;
    }
    if (dims > kMaxDimensions) {
      ByteReader::FailAt(dims_at, std::to_string(dims) + " dimensions are more than " +
                                      std::to_string(kMaxDimensions));
    }
    std::vector<SAFEARRAYBOUND> bounds(dims);
    BoundsCheck check;
    for (SAFEARRAYBOUND& bound : bounds) {
      const size_t at = in_.offset();
      bound.lLbound = static_cast<int32_t>(in_.Get<uint32_t>("an array's bounds"));
      bound.cElements = in_.Get<uint32_t>("an array's bounds");
      // Checked after each dimension and before anything is allocated: bounds of 3 and 4 elements
      // make 12, which needs at least 12 more bytes.
      const BoundsFault fault = check.Add(bound.lLbound, bound.cElements);
      if (fault != BoundsFault::kNone) ByteReader::FailAt(at, Describe(fault));
      // Each element takes at least its kind's byte.
      if (check.count() > in_.remaining())
        ByteReader::FailAt(at, "an array's elements run past the end");
    }
    const uint64_t count = check.count();
    SAFEARRAY* array = nullptr;
    if (builder_.building()) {
      // SafeArrayCreate zeroes the elements, so the guard can destroy a partly filled array if a
      // later element fails.
      array = SafeArrayCreate(vt, dims, bounds.data());
      if (array == nullptr) throw std::bad_alloc();
    }
    ::automation::UniqueSafeArray guard(array);
    auto* data = array ? static_cast<unsigned char*>(array->pvData) : nullptr;
    const size_t size = array ? array->cbElements : 0;
    // Runs in a check run too, where `data` is null and each element is read only to be checked.
    for (uint64_t i = 0; i < count; ++i) {
      const size_t at = in_.offset();
      unsigned char* element = data ? data + i * size : nullptr;
      ::automation::UniqueVariant value;
      // Variant elements are read straight into the array's memory; others go through `value`,
      // which frees what it holds if the kind is refused below.
      VARIANT* into = vt == VT_VARIANT && element ? reinterpret_cast<VARIANT*>(element) : &value;
      Slot slot;
      // The slot points into the array's data, which stays where it is when the array passes to
      // `out`, so the reference can be filled in later.
      if (vt == VT_VARIANT) slot.variant = into;
      else slot.pointer = reinterpret_cast<void**>(element);
      const Kind kind = ReadValue(into, slot, depth + 1);
      // The type must match exactly, with no conversion: a VT_I2 value is refused in an array of
      // VT_I4.
      if (!ElementAccepts(vt, kind)) {
        ByteReader::FailAt(at, std::string("a value of kind ") + kinds::RowOf(kind).name +
                                   " in an array of " + ElementName(element_kind));
      }
      if (element != nullptr && vt != VT_VARIANT) StoreElement(element, vt, size, value);
    }
    out->vt = static_cast<VARTYPE>(VT_ARRAY | vt);
    // Ownership leaves the guard only here, after the last element; until then an exception frees
    // the array and `*out` does not refer to it.
    out->parray = guard.release();
  }

  // Reads four 16-bit numbers and the error code, then one byte that says what follows: nothing, a
  // position, or a whole object.
  void ReadCursor() {
    const char* kCursor = "the cursor";
    const size_t cursor_at = in_.offset();
    Cursor cursor;
    // The cast to signed restores negative numbers: 65535 is read back as -1.
    cursor.type_count = static_cast<int16_t>(in_.Get<uint16_t>(kCursor));
    cursor.current_type_objects_count = static_cast<int16_t>(in_.Get<uint16_t>(kCursor));
    cursor.current_type_index = static_cast<int16_t>(in_.Get<uint16_t>(kCursor));
    cursor.current_object_index = static_cast<int16_t>(in_.Get<uint16_t>(kCursor));
    cursor.error_code = in_.Get<uint8_t>(kCursor);
    builder_.SetCursor(cursor, cursor_at);
    const size_t start = in_.offset();
    const uint8_t where = in_.Get<uint8_t>(kCursor);
    switch (static_cast<CurrentKind>(where)) {
      case CurrentKind::kNone: break;
      case CurrentKind::kInType: {
        Position position;
        position.type = in_.Get<uint16_t>(kCursor);
        position.object = in_.Get<uint16_t>(kCursor);
        builder_.SetCurrentInType(position, start);
        break;
      }
      // The detached object follows directly, in the same layout as an object of a type.
      case CurrentKind::kDetached: ReadObject(true); break;
      default:
        ByteReader::FailAt(start, "unknown place of the current object " + std::to_string(where));
    }
  }

  ByteReader in_;
  // Decides how texts are encoded and how small a property can be.
  uint32_t version_;
  // Borrowed; the builder must outlive the parser.
  ImageBuilder& builder_;
  std::u16string name_;  // reused for every name
};

// Returns the format version.
uint32_t Parse(std::span<const uint8_t> bytes, ImageBuilder& builder) {
  const uint32_t version = CheckFrame(bytes);
  // The trailer is cut off, so no read of the content can run into the checksum.
  BinaryParser(bytes.first(bytes.size() - kTrailerSize), version, builder).Parse();
  return version;
}

}  // namespace
}  // namespace persist

// Parse and Finish work on a separate image, and Install comes last because it is the step that
// changes the store.
void LoadStoreFromBytes(clsKestrum& store, std::span<const uint8_t> bytes) {
  persist::ImageBuilder builder;
  persist::Parse(bytes, builder);
  persist::StoreImage image = builder.Finish();
  persist::StoreAccess::Install(store, image);
  // `image` now holds the old content, released here with the store whole.
}

// Goes through the same Parse as a load, with a builder that does not build; the image Finish
// returns is dropped and the counts come from the builder.
StoreFileSummary CheckStoreBytes(std::span<const uint8_t> bytes) {
  persist::ImageBuilder builder(false);
  const uint32_t version = persist::Parse(bytes, builder);
  builder.Finish();
  return {version, builder.types(), builder.objects(), builder.properties()};
}

}  // namespace tavelind
