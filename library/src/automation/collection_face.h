// _clsCollection: the store's types, a type's objects or an object's
// property values as scripts walk a list, and the enumerator its _NewEnum
// hands out. Reading moves no cursor, sets no ErrorCode and shows no box.
#ifndef TAVELIND_SRC_AUTOMATION_COLLECTION_FACE_H_
#define TAVELIND_SRC_AUTOMATION_COLLECTION_FACE_H_

#include <vector>

#include "description.h"
#include "face.h"
#include "tavelind/store.h"

namespace tavelind::automation {

// What a collection lists, read live at each call. It holds its store, type
// or object, which so stays alive as long as the collection.
class CollectionSource final : public RefCounted {
 public:
  static Ref<CollectionSource> TypesOf(Ref<const clsKestrum> store);
  static Ref<CollectionSource> ObjectsOf(Ref<const ObjectType> type);
  static Ref<CollectionSource> PropertiesOf(Ref<const clsObject> object);

  int16_t Count() const;
  // position is 1..Count(): a type's objects as a collection, an object as
  // its interface, a property's value as a copy.
  Variant Item(int16_t position) const;
  // Every item as Item gives it, in order: what an enumerator walks.
  std::vector<Variant> Snapshot() const;

 private:
  enum class Kind { kTypes, kObjects, kProperties };
  CollectionSource(Kind kind, Ref<const RefCounted> holder) noexcept
      : kind_(kind), holder_(std::move(holder)) {}

  Kind kind_;
  Ref<const RefCounted> holder_;
};

template <>
struct FaceTraits<_clsCollection> {
  static constexpr bool kHasOlder = false;
  static constexpr const IID& kIid = IID__clsCollection;
  static constexpr const AutomationTypeDesc& kType = kCollectionType;
  static const Thunk* Thunks();
};

class CollectionFace final : public Face<CollectionFace, _clsCollection, CollectionSource> {
 public:
  using Face::Face;

  HRESULT get_Count(SHORT* count) override;
  HRESULT get_Item(SHORT ItemIndex, VARIANT* element) override;
  HRESULT get__NewEnum(IUnknown** enumerator) override;
};

// The collection's interface with a reference for the caller.
_clsCollection* HandOutCollection(const Ref<CollectionSource>& source);

// Where a stored object stands in its store: 1-based type and object
// positions, or 0, 0 when no type holds it.
struct StoredPosition {
  int16_t type = 0;
  int16_t object = 0;
};
StoredPosition PositionOf(const clsKestrum& store, const clsObject* object) noexcept;

}  // namespace tavelind::automation

#endif  // TAVELIND_SRC_AUTOMATION_COLLECTION_FACE_H_
