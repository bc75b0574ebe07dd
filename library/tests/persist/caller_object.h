// An object a caller implemented: a plain IDispatch that counts its
// references and can run the caller's code when the last one goes.
#ifndef TAVELIND_TESTS_PERSIST_CALLER_OBJECT_H_
#define TAVELIND_TESTS_PERSIST_CALLER_OBJECT_H_

#include <functional>

#include "tavelind/port.h"

namespace persist_test {

class CallerObject final : public IDispatch {
 public:
  explicit CallerObject(std::function<void()> on_last_release = {})
      : on_last_release_(std::move(on_last_release)) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (iid == IID_IUnknown || iid == IID_IDispatch) {
      *out = this;
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs_; }
  ULONG Release() override {
    if (--refs_ == 0 && on_last_release_) on_last_release_();
    return refs_;  // lives on the test's stack
  }
  HRESULT GetTypeInfoCount(UINT* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    return E_NOTIMPL;
  }

  ULONG refs() const { return refs_; }

 private:
  ULONG refs_ = 0;
  std::function<void()> on_last_release_;
};

}  // namespace persist_test

#endif  // TAVELIND_TESTS_PERSIST_CALLER_OBJECT_H_
