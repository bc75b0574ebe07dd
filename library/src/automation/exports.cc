// The entry points of the in-process server. Each hands the one description
// to the runtime or to the class objects; none has logic of its own.
#include "class_factory.h"
#include "description.h"
#include "module.h"

#define TAVELIND_SERVER_EXPORT extern "C" __attribute__((visibility("default")))

using tavelind::automation::kLibrary;

TAVELIND_SERVER_EXPORT HRESULT DllGetClassObject(const GUID* clsid, const GUID* iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid == nullptr || iid == nullptr) return E_INVALIDARG;
  IClassFactory* factory = tavelind::automation::ClassFactoryFor(*clsid);
  if (factory == nullptr) return CLASS_E_CLASSNOTAVAILABLE;
  return factory->QueryInterface(*iid, out);
}

TAVELIND_SERVER_EXPORT HRESULT DllCanUnloadNow() {
  return tavelind::automation::module::CanUnload() ? S_OK : S_FALSE;
}

TAVELIND_SERVER_EXPORT HRESULT DllRegisterServer() {
  return AutomationRegisterServer(&kLibrary, reinterpret_cast<const void*>(&DllRegisterServer));
}

TAVELIND_SERVER_EXPORT HRESULT DllUnregisterServer() {
  return AutomationUnregisterServer(&kLibrary);
}

// Lets LoadTypeLib(path of this file) find the type library.
TAVELIND_SERVER_EXPORT const AutomationLibraryDesc* DllGetTypeLibDescription() { return &kLibrary; }
