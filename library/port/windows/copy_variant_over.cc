#include "tavelind/port.h"

namespace tavelind::port {

// The system's VariantCopy clears the destination before it copies, so a
// failure would lose the old value: the copy is made aside first.
HRESULT CopyVariantOver(VARIANT* dest, const VARIANT& source) {
  VARIANT copy;
  VariantInit(&copy);
  const HRESULT hr = CopyVariant(&copy, source);
  if (FAILED(hr)) return hr;
  VariantClear(dest);
  *dest = copy;
  return S_OK;
}

}  // namespace tavelind::port
