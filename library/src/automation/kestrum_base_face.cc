// The thunks of _clsKestrum and _clsKestrum2, and the view of _clsKestrum2's
// own slots, which forwards to the face's.
#include "binding.h"
#include "kestrum_face.h"

namespace tavelind::automation {

// DispatchInvoke uses one index for both the description's members and this array, so
// kKestrumSlots has to keep the order of kKestrumType's members.
const Thunk* FaceTraits<_clsKestrum>::Thunks() {
  return kThunks<kKestrumInterface, kKestrumSlots>.data();
}

const Thunk* FaceTraits<_clsKestrum2>::Thunks() {
  return kThunks<kKestrum2Interface, kKestrum2Slots>.data();
}

HRESULT Kestrum2BaseFace::Save(BSTR FileName) { return face_.Save(FileName); }
HRESULT Kestrum2BaseFace::Load(BSTR FileName) { return face_.Load(FileName); }
HRESULT Kestrum2BaseFace::ExportJson(BSTR* json) { return face_.ExportJson(json); }
HRESULT Kestrum2BaseFace::ImportJson(BSTR Json) { return face_.ImportJson(Json); }

}  // namespace tavelind::automation
