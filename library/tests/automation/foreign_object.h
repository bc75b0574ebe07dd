// A _clsObject implemented by the caller, in the plain C manner: a struct
// whose first word points at a table of functions. It keeps one name and
// one value per position and counts the calls it gets. With `any_interface`
// it answers every interface identifier with itself, a common shortcut.
#ifndef TAVELIND_TESTS_AUTOMATION_FOREIGN_OBJECT_H_
#define TAVELIND_TESTS_AUTOMATION_FOREIGN_OBJECT_H_

#include <map>
#include <string>

#include "client.h"

namespace client {

struct ForeignObject {
  const void* const* vtbl;
  ULONG refs = 1;
  SHORT count = 0;
  std::map<SHORT, std::u16string> names;
  int calls = 0;
  bool any_interface = false;

  ForeignObject();
};

namespace foreign_detail {

inline ForeignObject* Self(void* p) { return static_cast<ForeignObject*>(p); }

inline HRESULT QueryInterface(void* p, const GUID* iid, void** out) {
  if (out == nullptr) return E_POINTER;
  if (Self(p)->any_interface || *iid == IID_IUnknown || *iid == IID_IDispatch ||
      *iid == kIidObject) {
    *out = p;
    ++Self(p)->refs;
    return S_OK;
  }
  *out = nullptr;
  return E_NOINTERFACE;
}
inline ULONG AddRef(void* p) { return ++Self(p)->refs; }
inline ULONG Release(void* p) { return --Self(p)->refs; }  // lives on the test's stack
inline HRESULT NotImplemented(void*) { return E_NOTIMPL; }
inline HRESULT PutCount(void* p, SHORT count) {
  ++Self(p)->calls;
  Self(p)->count = count;
  return S_OK;
}
inline HRESULT GetCount(void* p, SHORT* count) {
  ++Self(p)->calls;
  *count = Self(p)->count;
  return S_OK;
}
inline HRESULT SetPropertyValue(void* p, VARIANT, SHORT) { return ++Self(p)->calls, E_NOTIMPL; }
inline HRESULT GetPropertyValue(void* p, SHORT, VARIANT*) { return ++Self(p)->calls, E_NOTIMPL; }
inline HRESULT SetPropertyName(void* p, BSTR name, SHORT index) {
  ++Self(p)->calls;
  Self(p)->names[index] = name ? std::u16string(name, SysStringLen(name)) : std::u16string();
  return S_OK;
}
inline HRESULT GetPropertyName(void* p, SHORT index, BSTR* name) {
  ++Self(p)->calls;
  const std::u16string& text = Self(p)->names[index];
  *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
  return S_OK;
}

inline const void* const kTable[] = {
    reinterpret_cast<const void*>(&QueryInterface),
    reinterpret_cast<const void*>(&AddRef),
    reinterpret_cast<const void*>(&Release),
    reinterpret_cast<const void*>(&NotImplemented),
    reinterpret_cast<const void*>(&NotImplemented),
    reinterpret_cast<const void*>(&NotImplemented),
    reinterpret_cast<const void*>(&NotImplemented),
    reinterpret_cast<const void*>(&PutCount),
    reinterpret_cast<const void*>(&GetCount),
    reinterpret_cast<const void*>(&SetPropertyValue),
    reinterpret_cast<const void*>(&GetPropertyValue),
    reinterpret_cast<const void*>(&SetPropertyName),
    reinterpret_cast<const void*>(&GetPropertyName),
};

}  // namespace foreign_detail

inline ForeignObject::ForeignObject() : vtbl(foreign_detail::kTable) {}

}  // namespace client

#endif  // TAVELIND_TESTS_AUTOMATION_FOREIGN_OBJECT_H_
