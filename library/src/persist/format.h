// The constants of the store file format (docs/store-format.md) and the
// value kinds both the binary and the JSON form use.
#ifndef TAVELIND_SRC_PERSIST_FORMAT_H_
#define TAVELIND_SRC_PERSIST_FORMAT_H_

#include <cstddef>
#include <cstdint>

namespace tavelind::persist {

// "\x89TVS\r\n\x1A\n": not text, and damaged by any line-ending or 7-bit conversion.
inline constexpr uint8_t kMagic[8] = {0x89, 'T', 'V', 'S', '\r', '\n', 0x1A, '\n'};
inline constexpr size_t kHeaderSize = 24;   // magic, version, flags, file length
inline constexpr size_t kTrailerSize = 8;   // XXH3-64 of everything before it

// A value's kind in a file. The numbers are the format's and never change.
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
  kDispatch = 21,         // a reference to an object of the store, by position
  kUnknown = 22,          // the same, held as IUnknown
  kNullDispatch = 23,
  kNullUnknown = 24,
  kArray = 25,            // an array: its element kind, bounds and elements
};
inline constexpr uint8_t kKindCount = 26;

// Where the current object is.
enum class CurrentKind : uint8_t { kNone = 0, kInType = 1, kDetached = 2 };

// The JSON name of each kind, indexed by its number.
inline constexpr const char* kKindNames[kKindCount] = {
    "empty", "null",   "i1",      "ui1",   "i2",      "ui2",      "i4",
    "ui4",   "int",    "uint",    "i8",    "ui8",     "single",   "double",
    "currency", "date", "boolean", "error", "decimal", "string",  "nullString",
    "dispatch", "unknown", "nullDispatch", "nullUnknown", "array"};

}  // namespace tavelind::persist

#endif  // TAVELIND_SRC_PERSIST_FORMAT_H_
