// A tiny in-process server for the runtime's tests: clsCounter and clsOther
// both create a counter; its only state is a number.
#include <atomic>

#include "automation/server.h"
#include "test_library.h"

#define EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using namespace automation::testing;

// Counts the Counter objects alive: the constructor adds one and the destructor takes one away.
// DllCanUnloadNow answers S_OK only while this and g_locks are both zero.
std::atomic<long> g_objects{0};
std::atomic<long> g_locks{0};

class Counter final : public ICounter {
 public:
  Counter() { ++g_objects; }
  ~Counter() { --g_objects; }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    // The same ICounter pointer answers for all three ids. Any other id sets *out to null and
    // takes no reference.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == kIidCounter) {
      *out = static_cast<ICounter*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    // The count is kept in a local because refs_ is gone once the object has deleted itself.
    const ULONG left = --refs_;
    if (left == 0) delete this;
    return left;
  }
  HRESULT GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }
  HRESULT get_Count(SHORT* out) override {
    if (out == nullptr) return E_POINTER;
    *out = count_;
    return S_OK;
  }
  HRESULT put_Count(SHORT value) override {
    count_ = value;
    return S_OK;
  }
  HRESULT Add(SHORT step, BSTR, VARIANT, VARIANT_BOOL* out) override {
    // The sum is made as an int and then narrowed, so it wraps: 32767 plus a step of 1 becomes
    // -32768.
    count_ = static_cast<SHORT>(count_ + step);
    if (out != nullptr) *out = VARIANT_TRUE;
    return S_OK;
  }
  HRESULT get_Peer(ICounter** out) override {
    if (out != nullptr) *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT putref_Peer(ICounter**) override { return E_NOTIMPL; }

 private:
  std::atomic<ULONG> refs_{1};
  SHORT count_ = 0;
};

// One static instance, g_factory, serves both class ids. It is not counted in g_objects, so
// holding it does not change what DllCanUnloadNow answers; LockServer does.
class Factory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // The factory lives as long as the module, so references are not counted: the fixed 2 and 1 mean
  // Release does not report zero, and nothing deletes the object.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }
  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    Counter* counter = new Counter;
    const HRESULT hr = counter->QueryInterface(iid, out);
    // Drops the reference the counter was born with. On success the count went 1, 2, 1 and the
    // caller owns what is left; when the interface is unknown it goes 1, 0 and the counter is
    // deleted here.
    counter->Release();
    return hr;
  }
  HRESULT LockServer(BOOL lock) override {
    g_locks += lock ? 1 : -1;
    return S_OK;
  }
};

Factory g_factory;

}  // namespace

EXPORT HRESULT DllGetClassObject(const GUID* clsid, const GUID* iid, void** out) {
  if (out == nullptr) return E_POINTER;
  *out = nullptr;
  if (clsid == nullptr || iid == nullptr) return E_INVALIDARG;
  if (*clsid != kClsidCounter && *clsid != kClsidOther) return CLASS_E_CLASSNOTAVAILABLE;
  return g_factory.QueryInterface(*iid, out);
}

EXPORT HRESULT DllCanUnloadNow() { return g_objects == 0 && g_locks == 0 ? S_OK : S_FALSE; }

EXPORT HRESULT DllRegisterServer() {
  // The function passes its own address, which lies inside this library.
  return AutomationRegisterServer(&kTestLibrary, reinterpret_cast<const void*>(&DllRegisterServer));
}

EXPORT HRESULT DllUnregisterServer() { return AutomationUnregisterServer(&kTestLibrary); }

EXPORT const AutomationLibraryDesc* DllGetTypeLibDescription() { return &kTestLibrary; }

// For the tests: the counters alive in this module.
EXPORT long FakeServerObjectCount() { return g_objects; }
