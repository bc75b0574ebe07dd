// The boundary of every slot: no C++ exception crosses it; each becomes the
// status a caller of the interface receives.
#ifndef TAVELIND_SRC_AUTOMATION_GUARD_H_
#define TAVELIND_SRC_AUTOMATION_GUARD_H_

#include <new>
#include <utility>

#include "automation/values.h"
#include "exception_text.h"
#include "tavelind/errors.h"
#include "tavelind/faults.h"
#include "tavelind/port.h"
#include "tavelind/ref.h"

namespace tavelind::automation {

// Inlined into each slot: a try block costs nothing until something
// throws, while a call per slot would cost every call.
template <class F>
[[gnu::always_inline]] inline HRESULT Guard(F&& body) noexcept {
  try {
    return body();
  } catch (const FaultError& e) {  // a store in FaultMode::kRaise: the box text describes it
    SetExceptionText(std::u16string_view(e.text()));
    return e.code();
  } catch (const AutomationError& e) {  // OverflowError, TypeMismatchError included
    return e.code();
  } catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
  } catch (...) {
    return E_UNEXPECTED;
  }
}

// The boundary of every slot of a store's or an object's interface: the body
// runs on the owner's thread only; from another thread the caller gets
// kWrongThreadStatus and nothing is read or changed.
template <class F>
[[gnu::always_inline]] inline HRESULT GuardOn(const RefCounted& owner, F&& body) noexcept {
  if (!owner.OnOwnerThread()) [[unlikely]] return kWrongThreadStatus;
  return Guard(std::forward<F>(body));
}

inline VARIANT_BOOL ToVariantBool(bool value) noexcept {
  return value ? VARIANT_TRUE : VARIANT_FALSE;
}

// An [in] string as the store takes it; a null BSTR is the empty string.
inline std::u16string_view View(BSTR text) noexcept {
  if (text == nullptr) return {};
  return {port::FromOle(text), ::automation::BstrLength(text)};  // read in place, no call
}

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_GUARD_H_
