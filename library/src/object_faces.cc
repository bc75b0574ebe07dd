#include "object_faces.h"

#include <atomic>
#include <stdexcept>

namespace tavelind::internal {
namespace {
std::atomic<const ObjectFaces*> g_faces{nullptr};

const ObjectFaces* Faces() noexcept { return g_faces.load(std::memory_order_acquire); }
}  // namespace

void UseObjectFaces(const ObjectFaces* faces) noexcept {
  g_faces.store(faces, std::memory_order_release);
}

StoredObject* StoredObjectBehind(IUnknown* pointer) noexcept {
  const ObjectFaces* faces = Faces();
  return faces != nullptr ? faces->stored_behind(pointer) : nullptr;
}

IUnknown* HandedOutFace(const clsObject& object) noexcept {
  const ObjectFaces* faces = Faces();
  return faces != nullptr ? faces->handed_out(object) : nullptr;
}

IDispatch* HandOutFace(const Ref<clsObject>& object) {
  const ObjectFaces* faces = Faces();
  if (faces == nullptr) throw std::logic_error("object references need the automation layer");
  return faces->hand_out(object);
}

}  // namespace tavelind::internal
