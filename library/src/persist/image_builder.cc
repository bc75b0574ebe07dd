/*
 * Gathers what a reader finds and turns it into a StoreImage, or, when only checking, keeps just
 * the counts needed to test positions. Objects go into the type begun last, so BeginType must come
 * before its AddObject calls. References and a current object inside a type are noted as positions
 * with their offsets, since a target may be read later than the reference to it. Finish tests
 * those positions and the cursor's type count against what was read, and only then fills in the
 * slots.
 */
#include "image_builder.h"

#include <string>

#include "../content_access.h"
#include "../object_faces.h"
#include "tavelind/persistence.h"

namespace tavelind::persist {

void ImageBuilder::BeginTypes(int count) {
  if (build_) image_.types.Reserve(count);
  else objects_per_type_.reserve(static_cast<size_t>(count));
}

void ImageBuilder::BeginType(int objects_count) {
  ++types_;
  if (build_) {
    Ref<ObjectType> type = MakeRef<ObjectType>();
    internal::ContentAccess::Objects(*type).Reserve(objects_count);
    image_.types.Add(std::move(type));
  } else {
    // When only checking, Exists has nothing but this number to go by, so here the caller must
    // give the type's real object count; when building it merely reserves room.
    objects_per_type_.push_back(static_cast<uint16_t>(objects_count));
  }
}

StoredObject* ImageBuilder::AddObject(int16_t property_count) {
  ++objects_;
  // A negative count is accepted and adds no properties to the total.
  if (property_count > 0) properties_ += static_cast<uint64_t>(property_count);
  if (!build_) return nullptr;
  Ref<StoredObject> object = StoreAccess::MakeObject(property_count);
  StoredObject* raw = object.get();
  // Items are numbered from 1, so Item(Count()) is the type begun last.
  internal::ContentAccess::Objects(*image_.types.Item(image_.types.Count())).Add(std::move(object));
  return raw;
}

StoredObject* ImageBuilder::SetCurrentDetached(int16_t property_count) {
  if (!build_) return nullptr;
  Ref<StoredObject> object = StoreAccess::MakeObject(property_count);
  StoredObject* raw = object.get();
  image_.current = std::move(object);
  return raw;
}

void ImageBuilder::SetCurrentInType(Position position, uint64_t offset) {
  current_in_type_ = true;
  current_position_ = position;
  current_offset_ = offset;
}

void ImageBuilder::AddReference(const Slot& slot, Kind kind, Position target, uint64_t offset) {
  fixups_.push_back({slot, kind, target, offset});
}

// Positions start at 1 in both parts: type 0 or object 0 is refused, and with two types so is type
// 3.
bool ImageBuilder::Exists(Position position) const noexcept {
  if (position.type < 1 || position.type > types_) return false;
  const int objects = build_ ? image_.types.Item(position.type)->objects().Count()
                             : objects_per_type_[position.type - 1u];
  return position.object >= 1 && position.object <= objects;
}

const Ref<StoredObject>& ImageBuilder::At(Position position) const noexcept {
  return internal::ContentAccess::Objects(*image_.types.Item(position.type)).Item(position.object);
}

StoreImage ImageBuilder::Finish() {
  if (current_in_type_) {
    if (!Exists(current_position_)) {
      throw StoreFormatError(current_offset_,
                             "the current object is type " +
                                 std::to_string(current_position_.type) + ", object " +
                                 std::to_string(current_position_.object) +
                                 ", which does not exist");
    }
    if (build_) image_.current = At(current_position_);
  }
  // Every target is checked before the first face is made, so a bad last reference still finds all
  // slots untouched.
  for (const Fixup& fixup : fixups_) {
    if (!Exists(fixup.target)) {
      throw StoreFormatError(fixup.offset, "a reference to type " +
                                               std::to_string(fixup.target.type) + ", object " +
                                               std::to_string(fixup.target.object) +
                                               ", which does not exist");
    }
  }
  // Saved for the readers of earlier versions; the store counts its types itself.
  if (image_.cursor.type_count < 0 || static_cast<uint64_t>(image_.cursor.type_count) != types_) {
    throw StoreFormatError(cursor_offset_, "the cursor counts " +
                                               std::to_string(image_.cursor.type_count) +
                                               " types where the store holds " +
                                               std::to_string(types_));
  }
  if (!build_) return {};
  // Faces are made first (they allocate); once every one exists, handing
  // them out cannot fail, so no value refers to an object before all do and
  // a failure leaves no cycle of references behind.
  for (const Fixup& fixup : fixups_) internal::HandOutFace(At(fixup.target))->Release();
  // The second round takes a fresh reference for each slot, which the slot then owns; the first
  // round gave its own back at once.
  for (const Fixup& fixup : fixups_) {
    // One pointer serves as IDispatch and IUnknown alike.
    IDispatch* face = internal::HandOutFace(At(fixup.target));
    const Slot& slot = fixup.slot;
    if (slot.pointer != nullptr) {
      *slot.pointer = face;
      continue;
    }
    VARIANT raw;
    VariantInit(&raw);
    raw.vt = fixup.kind == Kind::kDispatch ? VT_DISPATCH : VT_UNKNOWN;
    raw.pdispVal = face;
    if (slot.variant != nullptr) *slot.variant = raw;
    else StoreAccess::SetValue(*slot.object, slot.position, Variant::Adopt(raw));
  }
  // The image is moved out, so a builder serves for one Finish.
  return std::move(image_);
}

}  // namespace tavelind::persist
