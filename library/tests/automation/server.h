// The server under test, reached the way any caller reaches it: registered
// into a private XDG_DATA_HOME and created by class identifier through the
// runtime.
#ifndef TAVELIND_TESTS_AUTOMATION_SERVER_H_
#define TAVELIND_TESTS_AUTOMATION_SERVER_H_

#include <gtest/gtest.h>

#include "client.h"

namespace client {

// Registers (or unregisters) the server, as the regsvr command does.
HRESULT Register(bool on);
// Creates an instance of clsid through the runtime and asks it for iid.
HRESULT Create(const GUID& clsid, const GUID& iid, void** out);
// The loaded server's own DllCanUnloadNow; S_OK when it is not loaded.
HRESULT CanUnloadNow();
// The loaded server's class object for clsid (loading it first).
HRESULT ClassObject(const GUID& clsid, void** factory);
// The runtime has the server loaded.
bool IsLoaded();

inline Ptr NewStore() {
  Ptr p;
  Create(kClsidKestrum, kIidKestrum, p.put_void());
  return p;
}
inline Ptr NewObject() {
  Ptr p;
  Create(kClsidObject, kIidObject, p.put_void());
  return p;
}

// Calls through the store's slots that a test expects to succeed.
inline VARIANT_BOOL AddNew(void* store, SHORT type, SHORT object) {
  VARIANT_BOOL ok = 0;
  EXPECT_EQ(Call(store, kAddNew, type, object, &ok), S_OK);
  return ok;
}
inline SHORT Read(void* itf, int slot) {
  SHORT value = -999;
  EXPECT_EQ(Call(itf, slot, &value), S_OK);
  return value;
}
inline Ptr Current(void* store) {
  Ptr object;
  EXPECT_EQ(Call(store, kGetClsObject, object.put_void()), S_OK);
  return object;
}

}  // namespace client

#endif  // TAVELIND_TESTS_AUTOMATION_SERVER_H_
