// StoredObject: the library's own object, the kind a store's types hold and
// clsObject::Create() makes. It answers clsObject's members (object.h) and,
// for walks that must not copy, borrowing reads.
//
//   const StoredObject& o = store->types().Item(1).objects().Item(1);
//   for (int16_t p = 1; p <= o.CurrentObjectPropertyCount(); ++p)
//     Use(o.PropertyNameAt(p), o.PropertyValueAt(p));  // count > 0 checked first
//
// A borrowed name or value stands until the object is next changed.
#ifndef TAVELIND_STORED_OBJECT_H_
#define TAVELIND_STORED_OBJECT_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tavelind/export.h"
#include "tavelind/faults.h"
#include "tavelind/internal/object_property.h"
#include "tavelind/object.h"
#include "tavelind/ref.h"
#include "tavelind/variant.h"

namespace tavelind {

namespace persist {
struct StoreAccess;
}  // namespace persist

class TAVELIND_API StoredObject final : public clsObject {
 public:
  static Ref<StoredObject> Create();

  int16_t CurrentObjectPropertyCount() const override { return count_; }
  void CurrentObjectPropertyCount(int16_t count) override { AddPropertyToCollection(count); }
  void SetPropertyValue(Variant PropertyValue, int16_t PropertyIndex = 0) override;
  Variant GetPropertyValue(int16_t PropertyIndex = 0) const override;
  void SetPropertyName(std::u16string_view PropertyNameValue, int16_t PropertyIndex = 0) override;
  std::u16string GetPropertyName(int16_t PropertyIndex = 0) const override;

  const StoredObject* AsStored() const noexcept override { return this; }
  StoredObject* AsStored() noexcept override { return this; }

  // Borrowing reads: position is 1..CurrentObjectPropertyCount() and the
  // count is positive.
  const Variant& PropertyValueAt(int16_t position) const noexcept {
    return CurrentObjectProperty_[static_cast<size_t>(position - 1)].PropertyValue;
  }
  std::u16string_view PropertyNameAt(int16_t position) const noexcept {
    return CurrentObjectProperty_[static_cast<size_t>(position - 1)].PropertyName;
  }
  // The hashes of that property's name and value text (object_property.h),
  // kept with them by every writer.
  const internal::PropertyKey& PropertyKeyAt(int16_t position) const noexcept {
    return keys_[static_cast<size_t>(position - 1)];
  }
  // Whether a value whose comparison with some item can fail (an object
  // reference, an array, an error value, ...) was stored since the list was
  // last built. While false, every comparison with a string, Empty, Null or
  // number item answers without failing or running callers' code.
  bool MayFailComparison() const noexcept { return may_fail_; }
  // Asks the processor to start loading the keys a search reads first: the
  // first cache lines of them, as many as eight keys may span.
  [[gnu::always_inline]] void PrefetchKeys() const noexcept {
    if (keys_.empty()) return;
    const internal::PropertyKey* keys = keys_.data();
    __builtin_prefetch(keys);
    __builtin_prefetch(keys + (keys_.size() < 8 ? keys_.size() : 8) - 1);
  }
  // Changes whenever the count is written (the list rebuilt or made
  // unreachable): a walk that called callers' code compares it to see
  // whether the positions it holds still stand.
  uint32_t revision() const noexcept { return revision_; }

 private:
  friend struct persist::StoreAccess;  // loading fills an object without the boxes

  StoredObject() = default;
  ~StoredObject() override = default;

  void AddPropertyToCollection(int16_t PropertyCount);
  // The one way a record's name and value are written (index 0-based), so
  // that its key and may_fail_ follow. StoreValue hands back the old value
  // for the caller to let go of last.
  void StoreName(size_t index, std::u16string_view name);
  void StoreName(size_t index, std::u16string&& name) noexcept;
  [[nodiscard]] Variant StoreValue(size_t index, Variant value) noexcept;
  // `count` fresh records (none when 0 or less), for loading; no box.
  void ResetProperties(int16_t count);
  // The position an accessor uses, or 0 after the refusal box of `uncounted`.
  int16_t ResolveIndex(int16_t PropertyIndex, Fault uncounted) const;

  int16_t count_ = 0;
  bool may_fail_ = false;
  uint32_t revision_ = 0;
  std::vector<internal::clsObjectProperty> CurrentObjectProperty_;
  std::vector<internal::PropertyKey> keys_;  // one for each record, in the same order
};

}  // namespace tavelind

#endif  // TAVELIND_STORED_OBJECT_H_
