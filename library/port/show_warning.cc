/*
 * Shows the text in an ownerless warning box and returns MessageBoxW's result.
 */
#include "tavelind/port.h"

namespace tavelind::port {

int ShowWarning(const char16_t* text) {
  return MessageBoxW(nullptr, ToOle(text), ToOle(u"错误"), MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace tavelind::port
