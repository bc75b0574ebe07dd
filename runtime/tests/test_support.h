// Small helpers shared by the runtime's tests.
#ifndef AUTOMATION_TESTS_TEST_SUPPORT_H_
#define AUTOMATION_TESTS_TEST_SUPPORT_H_

#include <string>

#include "automation/runtime.h"

namespace automation::testing {

// Owns a BSTR for the length of a test.
class Bstr {
 public:
  explicit Bstr(const char16_t* text) : text_(SysAllocString(text)) {}
  explicit Bstr(BSTR adopted = nullptr) : text_(adopted) {}
  ~Bstr() { SysFreeString(text_); }
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  BSTR get() const { return text_; }
  BSTR* out() {
    SysFreeString(text_);
    text_ = nullptr;
    return &text_;
  }
  std::u16string str() const { return text_ == nullptr ? u"" : std::u16string(text_, SysStringLen(text_)); }

 private:
  BSTR text_;
};

// A VARIANT that is cleared at the end of its scope.
struct Variant : VARIANT {
  Variant() { VariantInit(this); }
  ~Variant() { VariantClear(this); }
  Variant(const Variant&) = delete;
  Variant& operator=(const Variant&) = delete;
};

}  // namespace automation::testing

#endif  // AUTOMATION_TESTS_TEST_SUPPORT_H_
