// The one seam between the store and its platform: automation strings and
// variants and the message box, reached through the automation/ headers
// (this project's runtime, or on Windows the system's own behind the same
// names), and the calls whose behaviour differs between the two, each a
// named function here with one implementation per platform (port/posix/,
// port/windows/). Nothing else in the store names a platform.
#ifndef TAVELIND_PORT_H_
#define TAVELIND_PORT_H_

#include <cstdint>
#include <string_view>

#include "automation/interfaces.h"
#include "automation/runtime.h"

namespace tavelind::port {

static_assert(sizeof(OLECHAR) == sizeof(char16_t), "automation strings are UTF-16");

inline const OLECHAR* ToOle(const char16_t* text) { return reinterpret_cast<const OLECHAR*>(text); }
inline const char16_t* FromOle(const OLECHAR* text) {
  return reinterpret_cast<const char16_t*>(text);
}

// Shows the modal warning box titled "错误" with an OK button and the
// exclamation icon; returns the button that closed it, or 0 when no box
// could be shown. Allocates nothing, so a fault can be reported while memory
// is short.
int ShowWarning(const char16_t* text);

// VariantCopy and VariantChangeType with the source as what it is, read
// only (one platform declares it without const).
inline HRESULT CopyVariant(VARIANT* dest, const VARIANT& source) {
  return VariantCopy(dest, const_cast<VARIANT*>(&source));
}
inline HRESULT ChangeType(VARIANT* dest, const VARIANT& source, VARTYPE vt) {
  return VariantChangeType(dest, const_cast<VARIANT*>(&source), 0, vt);
}

// Copies `source` over `dest`, which holds a value; on failure `dest` keeps
// the value it had.
HRESULT CopyVariantOver(VARIANT* dest, const VARIANT& source);

}  // namespace tavelind::port

#endif  // TAVELIND_PORT_H_
