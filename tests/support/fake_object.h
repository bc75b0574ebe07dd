// A caller's object for the tests of the runtime and of the library: an
// IUnknown (FakeUnknown) or an IDispatch (FakeDispatch) that counts its
// references, answers QueryInterface for the identifiers a test gives it,
// and runs the test's code inside its calls, where the code under test has
// handed control to a caller. It is never deleted by its count: it lives
// where the test made it, and its count starts at 1, the test's own.
#ifndef AUTOMATION_TESTS_SUPPORT_FAKE_OBJECT_H_
#define AUTOMATION_TESTS_SUPPORT_FAKE_OBJECT_H_

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <initializer_list>
#include <vector>

#include "automation/runtime.h"

namespace automation_testing {

enum class FakeCall { kQueryInterface, kAddRef, kRelease, kInvoke };

template <class Interface>
class FakeObject : public Interface {
 public:
  // Answers QueryInterface for exactly these identifiers (none: every one is
  // refused), each answer a reference of its own.
  explicit FakeObject(std::initializer_list<IID> answers = {}) {
    for (const IID& iid : answers) answers_.push_back({iid, this});
  }
  FakeObject(const FakeObject&) = delete;
  FakeObject& operator=(const FakeObject&) = delete;

  // Answers `iid` with another object, as one with several interface
  // pointers does; the reference is that object's, taken by its AddRef.
  void AnswerWith(REFIID iid, IUnknown* other) { answers_.push_back({iid, other}); }

  HRESULT QueryInterface(REFIID iid, void** out) override {
    Count(FakeCall::kQueryInterface);
    for (const Answer& answer : answers_) {
      if (answer.iid != iid) continue;
      if (answer.with != this) {
        answer.with->AddRef();
        *out = answer.with;
        return S_OK;
      }
      ++refs;  // not through AddRef: a test can tell the two calls apart
      *out = static_cast<Interface*>(this);
      Run(FakeCall::kQueryInterface);
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override {
    Count(FakeCall::kAddRef);
    ++refs;
    Run(FakeCall::kAddRef);
    return refs;
  }
  ULONG Release() override {
    Count(FakeCall::kRelease);
    if (refs <= kept) ADD_FAILURE() << "released more often than referenced";
    --refs;
    Run(FakeCall::kRelease);
    return refs;
  }

  // How often `call` came, answered or not.
  int calls(FakeCall call) const noexcept { return calls_[static_cast<size_t>(call)]; }

  ULONG refs = 1;
  // References the test keeps for itself: a Release that would take the
  // count to or below this fails the test.
  ULONG kept = 0;
  // The test's code, run inside every call after its count changed (in a
  // query only when it is answered). It may call this object again; it must
  // not replace itself while it runs.
  std::function<void(FakeCall)> on_call;

 protected:
  void Count(FakeCall call) noexcept { ++calls_[static_cast<size_t>(call)]; }
  void Run(FakeCall call) {
    if (on_call) on_call(call);
  }

 private:
  struct Answer {
    IID iid;
    IUnknown* with;
  };
  std::vector<Answer> answers_;
  std::array<int, 4> calls_{};
};

using FakeUnknown = FakeObject<IUnknown>;

// Has no type information and implements no member: Invoke runs the test's
// code and answers E_NOTIMPL.
class FakeDispatch : public FakeObject<IDispatch> {
 public:
  using FakeObject::FakeObject;

  HRESULT GetTypeInfoCount(UINT* count) override {
    if (count == nullptr) return E_POINTER;
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
  HRESULT Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
    Count(FakeCall::kInvoke);
    Run(FakeCall::kInvoke);
    return E_NOTIMPL;
  }
};

}  // namespace automation_testing

#endif  // AUTOMATION_TESTS_SUPPORT_FAKE_OBJECT_H_
