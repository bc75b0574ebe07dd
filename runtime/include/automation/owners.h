// Owners of automation values: a BSTR, a VARIANT, a safe array, the strings
// of an EXCEPINFO and an interface reference, each freed when its owner goes. Out-parameters take put(), which frees
// what the owner held and hands out the empty slot:
//
//   automation::ComPtr<_clsObject> object;
//   store->get_clsObject(object.put());
//   automation::UniqueBstr name;
//   object->GetPropertyName(1, name.put());
#ifndef AUTOMATION_OWNERS_H_
#define AUTOMATION_OWNERS_H_

// C++ alone; a C file that includes it gets the runtime's functions.
#ifndef __cplusplus
#include "automation/runtime.h"
#else

#include <cstddef>
#include <new>
#include <string_view>
#include <utility>

#include "automation/runtime.h"
#include "automation/values.h"

namespace automation {

class UniqueBstr {
 public:
  UniqueBstr() noexcept = default;
  // A new BSTR holding `text`; throws std::bad_alloc when memory runs out.
  explicit UniqueBstr(std::u16string_view text)
      : b_(SysAllocStringLen(text.data(), static_cast<UINT>(text.size()))) {
    if (b_ == nullptr) throw std::bad_alloc();
  }
  UniqueBstr(UniqueBstr&& other) noexcept : b_(other.release()) {}
  UniqueBstr& operator=(UniqueBstr&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~UniqueBstr() { SysFreeString(b_); }

  BSTR get() const noexcept { return b_; }
  BSTR* put() noexcept {
    reset();
    return &b_;
  }
  [[nodiscard]] BSTR release() noexcept { return std::exchange(b_, nullptr); }
  // Frees the string held and takes over `adopted`. (No constructor adopts:
  // a literal must never be mistaken for a BSTR to free.)
  void reset(BSTR adopted = nullptr) noexcept { SysFreeString(std::exchange(b_, adopted)); }
  explicit operator bool() const noexcept { return b_ != nullptr; }

  // The text; a null BSTR is the empty string.
  std::u16string_view view() const noexcept { return {b_ == nullptr ? u"" : b_, BstrLength(b_)}; }

 private:
  BSTR b_ = nullptr;
};

// A VARIANT that is cleared when it goes. It is the VARIANT itself (its
// fields are the value's), so it goes wherever a VARIANT* is taken; copying
// it into a VARIANT by value lends the value without handing it over.
class UniqueVariant : public VARIANT {
 public:
  UniqueVariant() noexcept { InitVariant(this); }
  UniqueVariant(UniqueVariant&& other) noexcept : VARIANT(other.release()) {}
  UniqueVariant& operator=(UniqueVariant&& other) noexcept {
    if (this != &other) {
      ClearVariant(this);
      static_cast<VARIANT&>(*this) = other.release();
    }
    return *this;
  }
  // Inline for a value that owns nothing: no call into the runtime.
  ~UniqueVariant() { ClearVariant(this); }

  // Takes over a VARIANT and leaves the source Empty.
  static UniqueVariant Adopt(VARIANT& raw) noexcept {
    UniqueVariant owner;
    static_cast<VARIANT&>(owner) = raw;
    InitVariant(&raw);
    return owner;
  }
  // A string; throws std::bad_alloc when memory runs out.
  static UniqueVariant String(std::u16string_view text) {
    UniqueVariant owner;
    owner.bstrVal = UniqueBstr(text).release();
    owner.vt = VT_BSTR;
    return owner;
  }
  static UniqueVariant Missing() noexcept {
    UniqueVariant owner;
    static_cast<VARIANT&>(owner) = automation::Missing();
    return owner;
  }

  const VARIANT& get() const noexcept { return *this; }
  // Cleared, for an out-parameter.
  VARIANT* put() noexcept {
    reset();
    return this;
  }
  // Hands the value over; the owner is left Empty.
  [[nodiscard]] VARIANT release() noexcept {
    VARIANT raw = *this;
    InitVariant(this);
    return raw;
  }
  void reset() noexcept {
    ClearVariant(this);
    InitVariant(this);
  }
};

static_assert(sizeof(UniqueVariant) == sizeof(VARIANT), "a UniqueVariant is one VARIANT");

// A safe array, destroyed when its owner goes unless handed over.
class UniqueSafeArray {
 public:
  UniqueSafeArray() noexcept = default;
  // Takes over `adopted` (null: nothing).
  explicit UniqueSafeArray(SAFEARRAY* adopted) noexcept : a_(adopted) {}
  UniqueSafeArray(UniqueSafeArray&& other) noexcept : a_(other.release()) {}
  UniqueSafeArray& operator=(UniqueSafeArray&& other) noexcept {
    reset(other.release());
    return *this;
  }
  ~UniqueSafeArray() { reset(); }

  SAFEARRAY* get() const noexcept { return a_; }
  SAFEARRAY** put() noexcept {
    reset();
    return &a_;
  }
  SAFEARRAY* release() noexcept { return std::exchange(a_, nullptr); }
  void reset(SAFEARRAY* adopted = nullptr) noexcept {
    if (SAFEARRAY* old = std::exchange(a_, adopted)) SafeArrayDestroy(old);
  }
  explicit operator bool() const noexcept { return a_ != nullptr; }

 private:
  SAFEARRAY* a_ = nullptr;
};

// An EXCEPINFO whose strings are freed when it goes. It is the EXCEPINFO
// itself, so it goes wherever an EXCEPINFO* is taken.
class UniqueExcepInfo : public EXCEPINFO {
 public:
  UniqueExcepInfo() noexcept : EXCEPINFO{} {}
  UniqueExcepInfo(const UniqueExcepInfo&) = delete;
  UniqueExcepInfo& operator=(const UniqueExcepInfo&) = delete;
  ~UniqueExcepInfo() { Free(); }

  // Cleared, for the next call.
  EXCEPINFO* put() noexcept {
    reset();
    return this;
  }
  void reset() noexcept {
    Free();
    static_cast<EXCEPINFO&>(*this) = EXCEPINFO{};
  }
  // Runs the fill-in a server deferred, once; the fields are whole after it.
  void FillIn() noexcept {
    if (pfnDeferredFillIn != nullptr) std::exchange(pfnDeferredFillIn, nullptr)(this);
  }

 private:
  void Free() noexcept {
    SysFreeString(bstrSource);
    SysFreeString(bstrDescription);
    SysFreeString(bstrHelpFile);
  }
};

static_assert(sizeof(UniqueExcepInfo) == sizeof(EXCEPINFO), "a UniqueExcepInfo is one EXCEPINFO");

// One reference to an interface. Copies add a reference.
template <class T>
class ComPtr {
 public:
  ComPtr() noexcept = default;
  ComPtr(std::nullptr_t) noexcept {}
  // Takes over a reference.
  explicit ComPtr(T* adopted) noexcept : p_(adopted) {}
  AUTOMATION_CALLS_FOREIGN ComPtr(const ComPtr& other) noexcept : p_(other.p_) {
    if (p_ != nullptr) p_->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : p_(other.release()) {}
  // Copy and swap: safe for self-assignment.
  ComPtr& operator=(const ComPtr& other) noexcept {  // NOLINT(bugprone-unhandled-self-assignment)
    ComPtr(other).swap(*this);
    return *this;
  }
  ComPtr& operator=(ComPtr&& other) noexcept {
    ComPtr(std::move(other)).swap(*this);
    return *this;
  }
  ~ComPtr() { reset(); }

  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

  T** put() noexcept {
    reset();
    return &p_;
  }
  // The same slot, as creation and QueryInterface take it.
  void** put_void() noexcept { return reinterpret_cast<void**>(put()); }
  [[nodiscard]] T* release() noexcept { return std::exchange(p_, nullptr); }
  AUTOMATION_CALLS_FOREIGN void reset(T* adopted = nullptr) noexcept {
    if (T* old = std::exchange(p_, adopted)) old->Release();
  }
  void swap(ComPtr& other) noexcept { std::swap(p_, other.p_); }

 private:
  T* p_ = nullptr;
};

}  // namespace automation

#endif  // __cplusplus

#endif  // AUTOMATION_OWNERS_H_
