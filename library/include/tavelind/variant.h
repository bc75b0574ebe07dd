// Variant: the automation variant as a C++ value type. It is exactly one
// 24-byte VARIANT, its strings are BSTRs, so the automation layer hands it
// across without converting. Copies are deep: a string or an array is
// duplicated, an object reference gains a reference.
#ifndef TAVELIND_VARIANT_H_
#define TAVELIND_VARIANT_H_

#include <cstdint>
#include <string_view>

#include "automation/values.h"
#include "tavelind/export.h"

namespace tavelind {

class TAVELIND_API Variant {
 public:
  Variant() noexcept { ::automation::InitVariant(&v_); }  // Empty
  Variant(const Variant& other);
  Variant(Variant&& other) noexcept : v_(other.v_) { ::automation::InitVariant(&other.v_); }
  Variant& operator=(const Variant& other);
  Variant& operator=(Variant&& other) noexcept;
  ~Variant() { ::automation::ClearVariant(&v_); }

  // Strings (UTF-16 code units). Throw std::bad_alloc when memory runs out.
  explicit Variant(std::u16string_view text);
  explicit Variant(const char16_t* text) : Variant(std::u16string_view(text)) {}

  // Numbers keep their kind.
  Variant(int8_t value) noexcept : Variant(KindTag{}, VT_I1) { v_.cVal = value; }
  Variant(uint8_t value) noexcept : Variant(KindTag{}, VT_UI1) { v_.bVal = value; }
  Variant(int16_t value) noexcept : Variant(KindTag{}, VT_I2) { v_.iVal = value; }
  Variant(uint16_t value) noexcept : Variant(KindTag{}, VT_UI2) { v_.uiVal = value; }
  Variant(int32_t value) noexcept : Variant(KindTag{}, VT_I4) { v_.lVal = value; }
  Variant(uint32_t value) noexcept : Variant(KindTag{}, VT_UI4) { v_.ulVal = value; }
  Variant(int64_t value) noexcept : Variant(KindTag{}, VT_I8) { v_.llVal = value; }
  Variant(uint64_t value) noexcept : Variant(KindTag{}, VT_UI8) { v_.ullVal = value; }
  Variant(float value) noexcept : Variant(KindTag{}, VT_R4) { v_.fltVal = value; }
  Variant(double value) noexcept : Variant(KindTag{}, VT_R8) { v_.dblVal = value; }
  // Booleans are automation Booleans: use Boolean(), never an integer by accident.
  Variant(bool) = delete;

  static Variant Null() noexcept { return Variant(KindTag{}, VT_NULL); }
  // A left-out optional argument: VT_ERROR holding DISP_E_PARAMNOTFOUND.
  static Variant Missing() noexcept { return Error(DISP_E_PARAMNOTFOUND); }
  static Variant Error(SCODE code) noexcept;
  static Variant Boolean(bool value) noexcept;
  // Currency scaled by 10 000: Currency(15000) is 1.5.
  static Variant Currency(int64_t scaled) noexcept;
  // Days since 1899-12-30, the time of day as the fraction.
  static Variant Date(double days) noexcept;
  static Variant Decimal(const DECIMAL& value) noexcept;
  // Object references gain a reference.
  static Variant Object(IUnknown* object) noexcept;
  static Variant Object(IDispatch* object) noexcept;

  // A deep copy of a raw VARIANT. A VT_BYREF value is read through its
  // reference, so the copy never points into the caller's memory; an array
  // is copied with its elements, and its elements' references are read
  // through too. Kinds that cannot be held (records, unknown type codes) and
  // references that lead back into the value (an array reached through
  // them twice) fail with AutomationError(DISP_E_BADVARTYPE).
  static Variant FromRaw(const VARIANT& raw);
  // Takes ownership of a raw VARIANT and leaves the source Empty.
  static Variant Adopt(VARIANT& raw) noexcept;

  VARTYPE vt() const noexcept { return v_.vt; }
  bool is_empty() const noexcept { return v_.vt == VT_EMPTY; }
  bool is_null() const noexcept { return v_.vt == VT_NULL; }
  bool is_missing() const noexcept { return ::automation::IsMissing(v_); }
  bool is_string() const noexcept { return v_.vt == VT_BSTR; }
  // The text of a string value; empty for other kinds.
  std::u16string_view string() const noexcept {
    if (v_.vt != VT_BSTR || v_.bstrVal == nullptr) return {};
    static_assert(sizeof(OLECHAR) == sizeof(char16_t), "automation strings are UTF-16");
    return {reinterpret_cast<const char16_t*>(v_.bstrVal), ::automation::BstrLength(v_.bstrVal)};
  }

  const VARIANT& raw() const noexcept { return v_; }
  // Hands the value over as a raw VARIANT that the receiver clears.
  [[nodiscard]] VARIANT Detach() noexcept;

 private:
  friend class StoredObject;  // points values at strings laid out in its own text

  struct KindTag {};
  Variant(KindTag, VARTYPE vt) noexcept {
    ::automation::InitVariant(&v_);
    v_.vt = vt;
  }

  VARIANT v_;
};

static_assert(sizeof(Variant) == sizeof(VARIANT), "a Variant is exactly one VARIANT");

}  // namespace tavelind

#endif  // TAVELIND_VARIANT_H_
