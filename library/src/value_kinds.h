// The value kinds the store keeps, one row each: the kind's number (the
// binary form's tag) and name (the JSON form's), the value's type, how its
// data is held and how it compares (which also says how the search index
// keys it). Readers, writers, equality and the index look a kind up here
// rather than each switching over the kinds.
#ifndef TAVELIND_SRC_VALUE_KINDS_H_
#define TAVELIND_SRC_VALUE_KINDS_H_

#include <cstdint>
#include <cstring>

#include "automation/types.h"

namespace tavelind::kinds {

// A value's kind in a file. The numbers are the file formats' and never change.
enum class Kind : uint8_t {
  kEmpty = 0,
  kNull = 1,
  kI1 = 2,
  kUI1 = 3,
  kI2 = 4,
  kUI2 = 5,
  kI4 = 6,
  kUI4 = 7,
  kInt = 8,
  kUInt = 9,
  kI8 = 10,
  kUI8 = 11,
  kSingle = 12,
  kDouble = 13,
  kCurrency = 14,
  kDate = 15,
  kBoolean = 16,
  kError = 17,
  kDecimal = 18,
  kString = 19,
  kNullString = 20,
  kDispatch = 21,  // a reference to an object of the store, by position
  kUnknown = 22,   // the same, held as IUnknown
  kNullDispatch = 23,
  kNullUnknown = 24,
  kArray = 25,
};
inline constexpr uint8_t kKindCount = 26;

// How a kind's data is held in the value and written in both forms.
enum class Payload : uint8_t {
  kNone,       // the kind says it all
  kSigned,     // a two's-complement integer of `size` bytes
  kUnsigned,   // an unsigned integer of `size` bytes
  kFloating,   // IEEE 754 bits of `size` bytes
  kDecimal,    // scale, sign, high 32 and low 64 bits of the mantissa
  kText,       // code units
  kReference,  // an object of the store, by position
  kArray,      // an array of values
};

// How a value of the kind compares with another value.
enum class Compare : uint8_t {
  kNever,     // equals nothing and never fails (Null)
  kNumber,    // by its exact number (Empty as 0, and as "" against a string)
  kText,      // by its code units
  kIdentity,  // by the object's identity, which asks the object
  kNone,      // fails against anything
};

struct KindRow {
  Kind kind;
  const char* name;  // in the JSON form
  VARTYPE vt;        // of the value (VT_ARRAY is added to an array's element type)
  Payload payload;
  uint8_t size;   // bytes of data of a signed, unsigned or floating kind
  uint8_t scale;  // an integer that is its number times 10^scale (currency)
  Compare compare;
  bool element;      // may be the element kind of a typed array
  const char* noun;  // names a value of the kind in an error
};

inline constexpr KindRow kKinds[kKindCount] = {
    {Kind::kEmpty, "empty", VT_EMPTY, Payload::kNone, 0, 0, Compare::kNumber, false, "an empty"},
    {Kind::kNull, "null", VT_NULL, Payload::kNone, 0, 0, Compare::kNever, false, "a null"},
    {Kind::kI1, "i1", VT_I1, Payload::kSigned, 1, 0, Compare::kNumber, true, "an i1"},
    {Kind::kUI1, "ui1", VT_UI1, Payload::kUnsigned, 1, 0, Compare::kNumber, true, "a ui1"},
    {Kind::kI2, "i2", VT_I2, Payload::kSigned, 2, 0, Compare::kNumber, true, "an i2"},
    {Kind::kUI2, "ui2", VT_UI2, Payload::kUnsigned, 2, 0, Compare::kNumber, true, "a ui2"},
    {Kind::kI4, "i4", VT_I4, Payload::kSigned, 4, 0, Compare::kNumber, true, "an i4"},
    {Kind::kUI4, "ui4", VT_UI4, Payload::kUnsigned, 4, 0, Compare::kNumber, true, "a ui4"},
    {Kind::kInt, "int", VT_INT, Payload::kSigned, 4, 0, Compare::kNumber, true, "an int"},
    {Kind::kUInt, "uint", VT_UINT, Payload::kUnsigned, 4, 0, Compare::kNumber, true, "a uint"},
    {Kind::kI8, "i8", VT_I8, Payload::kSigned, 8, 0, Compare::kNumber, true, "an i8"},
    {Kind::kUI8, "ui8", VT_UI8, Payload::kUnsigned, 8, 0, Compare::kNumber, true, "a ui8"},
    {Kind::kSingle, "single", VT_R4, Payload::kFloating, 4, 0, Compare::kNumber, true, "a single"},
    {Kind::kDouble, "double", VT_R8, Payload::kFloating, 8, 0, Compare::kNumber, true, "a value"},
    {Kind::kCurrency, "currency", VT_CY, Payload::kSigned, 8, 4, Compare::kNumber, true,
     "a currency"},
    {Kind::kDate, "date", VT_DATE, Payload::kFloating, 8, 0, Compare::kNumber, true, "a value"},
    {Kind::kBoolean, "boolean", VT_BOOL, Payload::kSigned, 2, 0, Compare::kNumber, true,
     "a boolean"},
    {Kind::kError, "error", VT_ERROR, Payload::kSigned, 4, 0, Compare::kNone, true, "an error"},
    {Kind::kDecimal, "decimal", VT_DECIMAL, Payload::kDecimal, 0, 0, Compare::kNumber, true,
     "a decimal"},
    {Kind::kString, "string", VT_BSTR, Payload::kText, 0, 0, Compare::kText, true, "a string"},
    {Kind::kNullString, "nullString", VT_BSTR, Payload::kNone, 0, 0, Compare::kText, false,
     "a string"},
    {Kind::kDispatch, "dispatch", VT_DISPATCH, Payload::kReference, 0, 0, Compare::kIdentity, true,
     "a reference"},
    {Kind::kUnknown, "unknown", VT_UNKNOWN, Payload::kReference, 0, 0, Compare::kIdentity, true,
     "a reference"},
    {Kind::kNullDispatch, "nullDispatch", VT_DISPATCH, Payload::kNone, 0, 0, Compare::kIdentity,
     false, "a reference"},
    {Kind::kNullUnknown, "nullUnknown", VT_UNKNOWN, Payload::kNone, 0, 0, Compare::kIdentity, false,
     "a reference"},
    {Kind::kArray, "array", VT_ARRAY, Payload::kArray, 0, 0, Compare::kNone, false, "an array"},
};

constexpr bool RowsInKindOrder() {
  for (uint8_t k = 0; k < kKindCount; ++k)
    if (static_cast<uint8_t>(kKinds[k].kind) != k) return false;
  return true;
}
static_assert(RowsInKindOrder(), "kKinds[k] is the row of kind k");

inline constexpr const KindRow& RowOf(Kind kind) noexcept {
  return kKinds[static_cast<uint8_t>(kind)];
}

// The row of a kind's number, or null for a number that is no kind.
inline constexpr const KindRow* RowOfCode(uint8_t code) noexcept {
  return code < kKindCount ? &kKinds[code] : nullptr;
}

// The row a plain value of type `vt` has (a string's or a reference's
// non-null row), or null for a type that is no kind of its own (arrays,
// VT_BYREF, VT_VARIANT and the types the store does not keep).
namespace detail {
inline constexpr VARTYPE kLastKindType = VT_UINT;
struct TypeRows {
  int8_t row[kLastKindType + 1];
};
constexpr TypeRows MakeTypeRows() {
  TypeRows rows{};
  for (int8_t& row : rows.row) row = -1;
  // The first row of a type is its non-null one.
  for (int k = kKindCount - 1; k >= 0; --k)
    if (kKinds[k].vt <= kLastKindType) rows.row[kKinds[k].vt] = static_cast<int8_t>(k);
  return rows;
}
inline constexpr TypeRows kTypeRows = MakeTypeRows();
}  // namespace detail

inline constexpr const KindRow* RowOfType(VARTYPE vt) noexcept {
  if (vt > detail::kLastKindType || detail::kTypeRows.row[vt] < 0) return nullptr;
  return &kKinds[detail::kTypeRows.row[vt]];
}

// An array records its element kind by the type alone, so no two element
// kinds share a type, and a type's row is its element kind's.
constexpr bool ElementKindsByType() {
  for (const KindRow& row : kKinds)
    if (row.element && RowOfType(row.vt) != &row) return false;
  return true;
}
static_assert(ElementKindsByType(), "each element kind is the row of its type");

// A kind's number as an array's element kind, and this one for arrays of
// variants.
inline constexpr uint8_t kVariantElement = kKindCount;
inline constexpr const char* kVariantElementName = "variant";

// The data of a signed, unsigned or floating kind as the bits of its size,
// zero-extended; the value's members all start where llVal does.
inline uint64_t PayloadBits(const VARIANT& value, uint8_t size) noexcept {
  switch (size) {
    case 1: {
      uint8_t b;
      std::memcpy(&b, &value.llVal, 1);
      return b;
    }
    case 2: {
      uint16_t b;
      std::memcpy(&b, &value.llVal, 2);
      return b;
    }
    case 4: {
      uint32_t b;
      std::memcpy(&b, &value.llVal, 4);
      return b;
    }
    default: {
      uint64_t b;
      std::memcpy(&b, &value.llVal, 8);
      return b;
    }
  }
}

inline void SetPayloadBits(VARIANT& value, uint8_t size, uint64_t bits) noexcept {
  switch (size) {
    case 1: {
      const auto b = static_cast<uint8_t>(bits);
      std::memcpy(&value.llVal, &b, 1);
      break;
    }
    case 2: {
      const auto b = static_cast<uint16_t>(bits);
      std::memcpy(&value.llVal, &b, 2);
      break;
    }
    case 4: {
      const auto b = static_cast<uint32_t>(bits);
      std::memcpy(&value.llVal, &b, 4);
      break;
    }
    default: std::memcpy(&value.llVal, &bits, 8); break;
  }
}

// The integer of a signed kind's data, sign-extended from its size.
inline int64_t SignedValue(const VARIANT& value, uint8_t size) noexcept {
  const uint64_t bits = PayloadBits(value, size);
  switch (size) {
    case 1: return static_cast<int8_t>(bits);
    case 2: return static_cast<int16_t>(bits);
    case 4: return static_cast<int32_t>(bits);
    default: return static_cast<int64_t>(bits);
  }
}

// The value of a floating kind, widened to a double (exactly).
inline double FloatingValue(const VARIANT& value, uint8_t size) noexcept {
  return size == 4 ? static_cast<double>(value.fltVal) : value.dblVal;
}

// The range a signed or unsigned kind's integers have.
inline constexpr int64_t SignedMin(uint8_t size) noexcept {
  return size >= 8 ? INT64_MIN : -(int64_t{1} << (8 * size - 1));
}
inline constexpr int64_t SignedMax(uint8_t size) noexcept {
  return size >= 8 ? INT64_MAX : (int64_t{1} << (8 * size - 1)) - 1;
}
inline constexpr uint64_t UnsignedMax(uint8_t size) noexcept {
  return size >= 8 ? UINT64_MAX : (uint64_t{1} << (8 * size)) - 1;
}

}  // namespace tavelind::kinds

#endif  // TAVELIND_SRC_VALUE_KINDS_H_
