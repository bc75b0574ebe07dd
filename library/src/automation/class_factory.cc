/*
 * Answers a CLSID with one of two static class objects, which create the store objects.
 * ClassFactoryFor picks the factory; its CreateInstance makes a new Object and asks that object's
 * face for the interface the caller named. LockServer only forwards to the module's Lock and
 * Unlock, so callers must pair the two.
 */
#include "class_factory.h"

#include "guard.h"
#include "kestrum_face.h"
#include "module.h"
#include "object_face.h"

namespace tavelind::automation {
namespace {

template <class FaceType, class Object>
class ClassFactory final : public IClassFactory {
 public:
  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IClassFactory) {
      *out = static_cast<IClassFactory*>(this);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  // Constant counts: the factories have static storage, so Release never destroys one, however
  // often it is called.
  ULONG AddRef() override { return 2; }
  ULONG Release() override { return 1; }

  HRESULT CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    // `*out` is already null here, so a refused aggregation leaves no stale pointer.
    if (outer != nullptr) return CLASS_E_NOAGGREGATION;
    return Guard([&] {
      Ref<Object> object = Object::Create();
      // The object dies with this reference when the interface is refused.
      return FaceType::Of(*object)->QueryInterface(iid, out);
    });
  }

  HRESULT LockServer(BOOL lock) override {
    if (lock)
      module::Lock();
    else
      module::Unlock();
    return S_OK;
  }
};

ClassFactory<KestrumFace, clsKestrum> g_kestrum_factory;
ClassFactory<ObjectFace, clsObject> g_object_factory;

}  // namespace

IClassFactory* ClassFactoryFor(REFCLSID clsid) noexcept {
  if (clsid == CLSID_clsKestrum) return &g_kestrum_factory;
  if (clsid == CLSID_clsObject) return &g_object_factory;
  return nullptr;
}

}  // namespace tavelind::automation
