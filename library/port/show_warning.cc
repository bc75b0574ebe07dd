#include "tavelind/port.h"

#include <string>

namespace tavelind::port {

int ShowWarning(std::u16string_view text) {
  const std::u16string terminated(text);  // the box wants a NUL-terminated text
  return MessageBoxW(nullptr, ToOle(terminated.c_str()), ToOle(u"错误"),
                     MB_OK | MB_ICONEXCLAMATION);
}

}  // namespace tavelind::port
