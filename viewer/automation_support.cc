/*
 * Turns failed automation calls into exceptions and automation values into Qt text, and gives
 * access to a store and its current object. A failing status passes through Check to
 * AutomationError, whose message Describe builds from the member's name and the code. LazyStore
 * keeps the store it creates, while CurrentObject keeps nothing and asks the store on each call.
 */
#include "automation_support.h"

#include <cstdio>
#include <new>

namespace kestrum {

namespace {

std::string Describe(const char* member, HRESULT status) {
  // The text needs 11 bytes: "0x", eight hexadecimal digits and the terminator.
  char code[16];
  std::snprintf(code, sizeof code, "0x%08X", static_cast<unsigned>(status));
  return std::string(member) + " failed with " + code;
}

}  // namespace

AutomationError::AutomationError(const char* member, HRESULT status)
    : std::runtime_error(Describe(member, status)), member_(member), status_(status) {}

QString ToQString(std::u16string_view text) {
  return QString::fromUtf16(text.data(), static_cast<qsizetype>(text.size()));
}

QString ValueText(const VARIANT& value) {
  if (value.vt == VT_EMPTY || value.vt == VT_NULL) return QString();
  if (value.vt == VT_BSTR)
    return value.bstrVal == nullptr ? QString()
                                    : ToQString({value.bstrVal, SysStringLen(value.bstrVal)});
  // Every other kind, references included, by the runtime's own conversion.
  automation::UniqueVariant text;
  // The source is const and stays unchanged, since the converted value goes into a variant of its
  // own that is cleared on return.
  Check(VariantChangeType(text.put(), &value, 0, VT_BSTR), "text of a value");
  const BSTR converted = text.get().vt == VT_BSTR ? text.get().bstrVal : nullptr;
  return converted == nullptr ? QString() : ToQString({converted, SysStringLen(converted)});
}

_clsKestrum* LazyStore::get() {
  if (!store_) {
    const HRESULT status =
        CoCreateInstance(tavelind::CLSID_clsKestrum, nullptr, CLSCTX_INPROC_SERVER,
                         tavelind::IID__clsKestrum, store_.put_void());
    if (FAILED(status) || !store_) {
      // Leaves the holder empty, so the next call tries the creation again.
      store_.reset();
      // A call that succeeds but delivers no object has no failing status to report, so E_POINTER
      // takes its place.
      throw CreationError(FAILED(status) ? status : E_POINTER);
    }
  }
  return store_.get();
}

automation::ComPtr<_clsObject> CurrentObject(_clsKestrum* store) {
  automation::ComPtr<_clsObject> object;
  Check(store->get_clsObject(object.put()), "clsKestrum.clsObject");
  if (!object) throw AutomationError("clsKestrum.clsObject", E_POINTER);
  return object;
}

}  // namespace kestrum
