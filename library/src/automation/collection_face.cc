#include "collection_face.h"

#include <atomic>
#include <tuple>
#include <utility>

#include "binding.h"
#include "foreign_call.h"
#include "module.h"
#include "object_face.h"

namespace tavelind::automation {
namespace {

constexpr auto kSlots = std::make_tuple(TAVELIND_DIRECT_SLOT(_clsCollection, get_Count),
                                        TAVELIND_DIRECT_SLOT(_clsCollection, get_Item),
                                        TAVELIND_DIRECT_SLOT(_clsCollection, get__NewEnum));

Variant AsItem(IDispatch* handed) {  // takes over the reference
  VARIANT raw;
  ::automation::InitVariant(&raw);
  raw.vt = VT_DISPATCH;
  raw.pdispVal = handed;
  return Variant::Adopt(raw);
}

// A collection's items as an enumerator found them, shared with its clones.
// (A RefCounted, not a shared_ptr: make_shared would keep the library from
// ever being unloaded, by a process-wide unique symbol.)
struct Snapshot final : RefCounted {
  explicit Snapshot(std::vector<Variant> taken) noexcept : items(std::move(taken)) {}
  const std::vector<Variant> items;
};

// A walk over a snapshot of a collection's items: whatever later changes the
// store, the objects it holds go on standing in it. Its snapshot is made on
// the store's thread, and the walk answers there only, as the store does;
// IUnknown's three answer anywhere.
class Enumerator final : public IEnumVARIANT {
 public:
  using Items = Ref<const Snapshot>;
  Enumerator(Items items, size_t next) noexcept : items_(std::move(items)), next_(next) {}

  HRESULT QueryInterface(REFIID iid, void** out) override {
    if (out == nullptr) return E_POINTER;
    if (iid == IID_IUnknown || iid == IID_IEnumVARIANT) {
      *out = static_cast<IEnumVARIANT*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG AddRef() override { return count_.fetch_add(1, std::memory_order_relaxed) + 1; }
  ULONG Release() override {
    const ULONG left = count_.fetch_sub(1, std::memory_order_acq_rel) - 1;
    if (left == 0) delete this;
    return left;
  }

  HRESULT Next(ULONG celt, VARIANT* out, ULONG* fetched) override {
    if (fetched != nullptr) *fetched = 0;
    if (celt == 0) return S_OK;
    if (out == nullptr || (fetched == nullptr && celt != 1)) return E_POINTER;
    for (ULONG i = 0; i < celt; ++i) ::automation::InitVariant(&out[i]);
    const Items items = items_;  // a copy's AddRef may run callers' code
    return GuardOn(*items, [&] {
      ULONG given = 0;
      while (given < celt && next_ < items->items.size()) {
        out[given] = Variant(items->items[next_]).Detach();
        ++next_;
        ++given;
        if (fetched != nullptr) *fetched = given;
      }
      return given == celt ? S_OK : S_FALSE;
    });
  }
  HRESULT Skip(ULONG celt) override {
    return GuardOn(*items_, [&] {
      const size_t left = items_->items.size() - next_;
      if (celt > left) {
        next_ = items_->items.size();
        return S_FALSE;
      }
      next_ += celt;
      return S_OK;
    });
  }
  HRESULT Reset() override {
    return GuardOn(*items_, [&] {
      next_ = 0;
      return S_OK;
    });
  }
  HRESULT Clone(IEnumVARIANT** out) override {
    if (out == nullptr) return E_POINTER;
    *out = nullptr;
    return GuardOn(*items_, [&] {
      *out = new Enumerator(items_, next_);
      return S_OK;
    });
  }

 private:
  ~Enumerator() = default;

  std::atomic<ULONG> count_{1};
  Items items_;
  size_t next_;
  module::InstanceToken token_;
};

}  // namespace

Ref<CollectionSource> CollectionSource::TypesOf(Ref<const clsKestrum> store) {
  return Ref<CollectionSource>(new CollectionSource(Kind::kTypes, std::move(store)));
}
Ref<CollectionSource> CollectionSource::ObjectsOf(Ref<const ObjectType> type) {
  return Ref<CollectionSource>(new CollectionSource(Kind::kObjects, std::move(type)));
}
Ref<CollectionSource> CollectionSource::PropertiesOf(Ref<const clsObject> object) {
  return Ref<CollectionSource>(new CollectionSource(Kind::kProperties, std::move(object)));
}

int16_t CollectionSource::Count() const {
  switch (kind_) {
    case Kind::kTypes:
      return static_cast<const clsKestrum&>(*holder_).TypeCount();
    case Kind::kObjects:
      return static_cast<int16_t>(
          static_cast<const ObjectType&>(*holder_).objects().Count());
    case Kind::kProperties: {
      const int16_t count = static_cast<const clsObject&>(*holder_).CurrentObjectPropertyCount();
      return count > 0 ? count : 0;  // an unreachable list lists nothing
    }
  }
  return 0;
}

Variant CollectionSource::Item(int16_t position) const {
  switch (kind_) {
    case Kind::kTypes: {
      const ObjectType& type = static_cast<const clsKestrum&>(*holder_).types().Item(position);
      return AsItem(HandOutCollection(ObjectsOf(Ref<const ObjectType>(&type))));
    }
    case Kind::kObjects: {
      const StoredObject& object =
          static_cast<const ObjectType&>(*holder_).objects().Item(position);
      // A stored object is handed out as itself: the caller may change it.
      return AsItem(HandOut(Ref<clsObject>(const_cast<StoredObject*>(&object))));
    }
    case Kind::kProperties: {
      const auto& object = static_cast<const clsObject&>(*holder_);
      if (const StoredObject* stored = object.AsStored()) return stored->PropertyValueAt(position);
      return object.GetPropertyValue(position);  // 1..a positive count: no box
    }
  }
  return Variant();
}

std::vector<Variant> CollectionSource::Snapshot() const {
  const auto hold = Ref<const CollectionSource>(this);
  std::vector<Variant> items;
  if (kind_ == Kind::kProperties) {
    // A value's copy may run callers' code, which may change the object:
    // the snapshot ends where the list it read stopped standing.
    const auto& object = static_cast<const clsObject&>(*holder_);
    const StoredObject* stored = object.AsStored();
    const uint32_t revision = stored != nullptr ? stored->revision() : 0;
    // Positions as ints: a list of kMaxCount would wrap an int16_t.
    for (int p = 1; p <= Count(); ++p) {
      if (stored != nullptr && stored->revision() != revision) break;
      items.push_back(Item(static_cast<int16_t>(p)));
    }
    return items;
  }
  // Types and objects: this library's own, copied without callers' code.
  const int16_t count = Count();
  items.reserve(static_cast<size_t>(count));
  for (int p = 1; p <= count; ++p) items.push_back(Item(static_cast<int16_t>(p)));
  return items;
}

const Thunk* FaceTraits<_clsCollection>::Thunks() {
  return kThunks<kCollectionInterface, kSlots, CollectionFace>.data();
}

HRESULT CollectionFace::get_Count(SHORT* count) {
  if (count == nullptr) return E_POINTER;
  *count = 0;
  return Guard([&] {
    *count = object_.Count();
    return S_OK;
  });
}

HRESULT CollectionFace::get_Item(SHORT ItemIndex, VARIANT* element) {
  if (element == nullptr) return E_POINTER;
  ::automation::InitVariant(element);
  const auto hold = Hold();
  return Guard([&] {
    if (ItemIndex < 1 || ItemIndex > object_.Count()) return DISP_E_BADINDEX;
    *element = object_.Item(ItemIndex).Detach();
    return S_OK;
  });
}

HRESULT CollectionFace::get__NewEnum(IUnknown** enumerator) {
  if (enumerator == nullptr) return E_POINTER;
  *enumerator = nullptr;
  const auto hold = Hold();
  return Guard([&] {
    Ref<const Snapshot> items = MakeRef<Snapshot>(object_.Snapshot());
    *enumerator = new Enumerator(std::move(items), 0);
    return S_OK;
  });
}

_clsCollection* HandOutCollection(const Ref<CollectionSource>& source) {
  _clsCollection* face = CollectionFace::Of(const_cast<CollectionSource&>(*source));
  face->AddRef();
  return face;
}

StoredPosition PositionOf(const clsKestrum& store, const clsObject* object) noexcept {
  const StoredObject* stored = object != nullptr ? object->AsStored() : nullptr;
  if (stored == nullptr) return {};
  const auto types = store.types();
  for (int t = 1; t <= types.Count(); ++t) {
    const auto objects = types.Item(t).objects();
    for (int o = 1; o <= objects.Count(); ++o)
      if (&objects.Item(o) == stored)
        return {static_cast<int16_t>(t), static_cast<int16_t>(o)};
  }
  return {};
}

}  // namespace tavelind::automation
