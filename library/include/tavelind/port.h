// The one seam between the store and its platform: automation strings and
// variants, and the message box. On Windows these are the system's own; on
// other systems they come from this project's automation runtime. Nothing
// else in the store names a platform.
#ifndef TAVELIND_PORT_H_
#define TAVELIND_PORT_H_

#include <cstdint>
#include <cstring>
#include <string_view>

#if defined(_WIN32)
#include <windows.h>
#include <oleauto.h>
// Marks calls through callers' interface pointers for the sanitizer; the
// Windows build runs none.
#ifndef AUTOMATION_CALLS_FOREIGN
#define AUTOMATION_CALLS_FOREIGN
#endif
// The system declares the sources of these without const, though it only
// reads them.
inline HRESULT VariantCopy(VARIANTARG* dest, const VARIANTARG* source) {
  return ::VariantCopy(dest, const_cast<VARIANTARG*>(source));
}
inline HRESULT VariantChangeType(VARIANTARG* dest, const VARIANTARG* source, USHORT flags,
                                 VARTYPE vt) {
  return ::VariantChangeType(dest, const_cast<VARIANTARG*>(source), flags, vt);
}
#else
#include "automation/interfaces.h"
#include "automation/runtime.h"
#endif

namespace tavelind::port {

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "automation strings are UTF-16");

inline const OLECHAR* ToOle(const char16_t* text) {
  return reinterpret_cast<const OLECHAR*>(text);
}
inline const char16_t* FromOle(const OLECHAR* text) {
  return reinterpret_cast<const char16_t*>(text);
}

// Shows the modal warning box titled "错误" with an OK button and the
// exclamation icon; returns the button that closed it, or 0 when no box
// could be shown. Allocates nothing, so a fault can be reported while memory
// is short.
int ShowWarning(const char16_t* text);

}  // namespace tavelind::port

#endif  // TAVELIND_PORT_H_
