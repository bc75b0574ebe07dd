// The failure that a failed automation call becomes, and the viewer's access
// to its stores. The viewer reaches Tavelind only through these, the
// runtime's owners and the library's interfaces.
#ifndef KESTRUM_AUTOMATION_SUPPORT_H_
#define KESTRUM_AUTOMATION_SUPPORT_H_

#include <QString>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "automation/owners.h"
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
  automation::ComPtr<_clsKestrum> store_;
};

// The store's current object, read anew through its clsObject property.
automation::ComPtr<_clsObject> CurrentObject(_clsKestrum* store);

}  // namespace kestrum

#endif  // KESTRUM_AUTOMATION_SUPPORT_H_
