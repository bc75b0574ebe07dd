// Small owners for the automation runtime's references, strings and
// variants, and the failure that a failed automation call becomes. The
// viewer reaches Tavelind only through these and the library's interfaces.
#ifndef KESTRUM_AUTOMATION_SUPPORT_H_
#define KESTRUM_AUTOMATION_SUPPORT_H_

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "automation/runtime.h"
#include "tavelind/interfaces.h"

namespace kestrum {

// A failed automation call: the member that failed and its status.
class AutomationError : public std::runtime_error {
 public:
  AutomationError(const char* member, HRESULT status);
  const char* member() const noexcept { return member_; }
  HRESULT status() const noexcept { return status_; }

 private:
  const char* member_;
  HRESULT status_;
};

// The store class could not be created by its class identifier.
class CreationError : public AutomationError {
 public:
  explicit CreationError(HRESULT status) : AutomationError("CoCreateInstance", status) {}
};

inline void Check(HRESULT status, const char* member) {
  if (FAILED(status)) throw AutomationError(member, status);
}

// Owns one reference to an interface.
template <class T>
class ComRef {
 public:
  ComRef() noexcept = default;
  ComRef(const ComRef&) = delete;
  ComRef& operator=(const ComRef&) = delete;
  ComRef(ComRef&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
  ComRef& operator=(ComRef&& other) noexcept {
    if (this != &other) {
      Reset();
      p_ = std::exchange(other.p_, nullptr);
    }
    return *this;
  }
  ~ComRef() { Reset(); }

  void Reset() noexcept {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  // For an out-parameter that hands over a reference.
  T** Receive() noexcept {
    Reset();
    return &p_;
  }
  T* get() const noexcept { return p_; }
  T* operator->() const noexcept { return p_; }
  explicit operator bool() const noexcept { return p_ != nullptr; }

 private:
  T* p_ = nullptr;
};

// Owns one BSTR.
class Bstr {
 public:
  Bstr() noexcept = default;
  explicit Bstr(std::u16string_view text);
  Bstr(const Bstr&) = delete;
  Bstr& operator=(const Bstr&) = delete;
  ~Bstr() { SysFreeString(b_); }

  BSTR get() const noexcept { return b_; }
  BSTR* Receive() noexcept {
    SysFreeString(b_);
    b_ = nullptr;
    return &b_;
  }
  std::u16string_view view() const noexcept {
    return b_ == nullptr ? std::u16string_view() : std::u16string_view(b_, SysStringLen(b_));
  }

 private:
  BSTR b_ = nullptr;
};

// Owns one VARIANT.
class Var {
 public:
  Var() noexcept { VariantInit(&v_); }
  Var(const Var&) = delete;
  Var& operator=(const Var&) = delete;
  Var(Var&& other) noexcept : v_(other.v_) { VariantInit(&other.v_); }
  Var& operator=(Var&&) = delete;
  ~Var() { VariantClear(&v_); }

  static Var String(std::u16string_view text);
  // A left-out optional argument.
  static Var Missing() noexcept;

  const VARIANT& get() const noexcept { return v_; }
  VARIANT* Receive() noexcept {
    VariantClear(&v_);
    return &v_;
  }

 private:
  VARIANT v_;
};

QString ToQString(std::u16string_view text);

// The text form of a value: a string unchanged, Empty and Null the empty
// string, other kinds their usual conversion to text.
QString ValueText(const VARIANT& value);

// A store that is created, by the class identifier of clsKestrum, on first use.
class LazyStore {
 public:
  _clsKestrum* operator->() { return get(); }
  _clsKestrum* get();
  bool created() const noexcept { return static_cast<bool>(store_); }

 private:
  ComRef<_clsKestrum> store_;
};

// The store's current object, read anew through its clsObject property.
ComRef<_clsObject> CurrentObject(_clsKestrum* store);

}  // namespace kestrum

#endif  // KESTRUM_AUTOMATION_SUPPORT_H_
