#include "tavelind/port.h"

namespace tavelind::port {

// The runtime's VariantCopy leaves the destination as it was on failure.
HRESULT CopyVariantOver(VARIANT* dest, const VARIANT& source) { return CopyVariant(dest, source); }

}  // namespace tavelind::port
