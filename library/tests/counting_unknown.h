// An object reference for tests: counts its references and is never deleted
// by them, so that copies and releases of values can be checked.
#ifndef TAVELIND_TESTS_COUNTING_UNKNOWN_H_
#define TAVELIND_TESTS_COUNTING_UNKNOWN_H_

#include "tavelind/port.h"

namespace tavelind::testing {

class CountingUnknown : public IUnknown {
 public:
  HRESULT QueryInterface(REFIID, void** out) override {
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return ++refs; }
  ULONG Release() override { return --refs; }
  ULONG refs = 1;
};

}  // namespace tavelind::testing

#endif  // TAVELIND_TESTS_COUNTING_UNKNOWN_H_
