// StoredObject: the library's own object, the kind a store's types hold and
// clsObject::Create() makes. It answers clsObject's members (object.h) and,
// for walks that must not copy, borrowing reads.
//
//   const StoredObject& o = store->types().Item(1).objects().Item(1);
//   for (int16_t p = 1; p <= o.CurrentObjectPropertyCount(); ++p)
//     Use(o.PropertyNameAt(p), o.PropertyValueAt(p));  // count > 0 checked first
//
// A borrowed name, and the characters of a borrowed string value, stand until
// the object is next changed; the borrowed Variant itself until its position
// or the count is next written.
//
// An object's storage is the library's own (it lies in one block per list
// of properties); only these reads reach into it.
#ifndef TAVELIND_STORED_OBJECT_H_
#define TAVELIND_STORED_OBJECT_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "tavelind/export.h"
#include "tavelind/faults.h"
#include "tavelind/object.h"
#include "tavelind/ref.h"
#include "tavelind/variant.h"

namespace tavelind {

namespace internal {
class Footing;
struct ObjectAccess;
struct PropertyBlock;
}  // namespace internal

class TAVELIND_API StoredObject final : public clsObject {
 public:
  [[nodiscard]] static Ref<StoredObject> Create();
  // An object's allocation is the library's own: objects made one after
  // another lie side by side, each with room for the hashes of a short list.
  static void* operator new(size_t size);
  static void operator delete(void* object) noexcept;

  // The accessors throw WrongThreadError off the object's own thread
  // (store.h); the borrowing reads below are not checked.
  int16_t CurrentObjectPropertyCount() const override {
    CheckThread();
    return count_;
  }
  void CurrentObjectPropertyCount(int16_t count) override { AddPropertyToCollection(count); }
  void SetPropertyValue(Variant PropertyValue, int16_t PropertyIndex = 0) override;
  void SetPropertyText(std::u16string_view text, int16_t PropertyIndex = 0) override;
  Variant GetPropertyValue(int16_t PropertyIndex = 0) const override;
  void SetPropertyName(std::u16string_view PropertyNameValue, int16_t PropertyIndex = 0) override;
  std::u16string GetPropertyName(int16_t PropertyIndex = 0) const override;

  const StoredObject* AsStored() const noexcept override { return this; }
  StoredObject* AsStored() noexcept override { return this; }

  // How the object's faults are reported (faults.h). A store gives its own
  // mode to every object it holds whenever its mode is set; an object outside
  // every store keeps what it last had, or what it is given here.
  FaultMode GetFaultMode() const noexcept { return fault_mode_; }
  void SetFaultMode(FaultMode mode) {
    CheckThread();
    fault_mode_ = mode;
  }

  // The position of the first property named `name`, 0 when none is (or the
  // count is 0 or less). No box.
  int16_t PositionOf(std::u16string_view name) const noexcept;
  // A property after the last, keeping the others (none while the count is
  // 0 or less): a count of k + 1 with the k rewritten, in one pass and
  // without a box. OverflowError past 32 767 and UnstorableValueError for
  // a value the store cannot keep, nothing changed; an accessor as to its
  // thread.
  void AppendProperty(std::u16string_view name, Variant value);

  // Borrowing reads: position is 1..CurrentObjectPropertyCount() and the
  // count is positive.
  const Variant& PropertyValueAt(int16_t position) const noexcept;
  std::u16string_view PropertyNameAt(int16_t position) const noexcept;
  // The hashes of that property's name and of its value's text (a string's
  // code units; Empty's as the empty string; one fixed number for other
  // kinds), kept right by every writer: a search reads characters only
  // where they match.
  uint32_t NameHashAt(int16_t position) const noexcept;
  uint32_t ValueHashAt(int16_t position) const noexcept;
  // Whether a value whose comparison with some item can fail (an object
  // reference, an array, an error value, ...) was stored since the list was
  // last built. While false, every comparison with a string, Empty, Null or
  // number item answers without failing or running callers' code.
  bool MayFailComparison() const noexcept { return may_fail_; }
  // Changes whenever the count is written (the list rebuilt or made
  // unreachable): a walk that called callers' code compares it to see
  // whether the positions it holds still stand.
  uint32_t revision() const noexcept { return revision_; }

 private:
  friend struct internal::ObjectAccess;  // the modules above reach the storage through it

  StoredObject() = default;
  ~StoredObject() override;

  // A positive count rebuilds the list with room for `text_units`.
  void AddPropertyToCollection(int16_t PropertyCount);
  void AddPropertyToCollection(int16_t PropertyCount, size_t text_units);
  // The position an accessor uses, or 0 after the refusal of `uncounted`.
  int16_t ResolveIndex(int16_t PropertyIndex, Fault uncounted) const;
  // One of the object's faults, as its fault mode says.
  void ReportFault(Fault fault) const;
  // Every setter calls it before it changes anything: a search index that
  // covers this object is stale from then on.
  void NoteEdit() noexcept;

  // Writes without the checks: position is 1..the list's size.
  void PutName(int16_t position, std::u16string_view name);
  void PutValue(int16_t position, Variant value);
  void PutText(int16_t position, std::u16string_view text);
  // The value moved in, but a string the object would keep in place laid
  // out in its text (what a load has read).
  void PutKept(int16_t position, Variant value);
  // A copy of the value, a string into the object's text.
  void PutCopy(int16_t position, const Variant& value);
  // A new object with the source's count and copies of its names and
  // values; null once callers' code run meanwhile (the box of a count of 0
  // or less, a value's AddRef) moved the footing.
  static Ref<StoredObject> Duplicate(const StoredObject& source, const internal::Footing& footing);
  // The text a copy of this object takes: its names and the strings it lays
  // out in place.
  size_t CopyTextUnits() const noexcept;
  // The text a new list of `count` properties has room for.
  static size_t TextRoomFor(int16_t count) noexcept;
  // Room for `units` more text units (`aligned`: for a string). When the
  // text moves and `pending` lies in it, `pending` is first copied into
  // `scratch`. Throws (std::bad_alloc) with nothing changed.
  void MakeRoom(size_t units, bool aligned, std::u16string_view& pending, std::u16string& scratch);
  void Grow(size_t units, std::u16string_view& pending, std::u16string& scratch);
  // Installs `raw` (a value whose release may run callers' code last).
  void Install(int16_t position, const VARIANT& raw) noexcept;

  int16_t count_ = 0;
  // Bits, so that the fault mode takes no room of its own.
  bool watched_ : 1 = false;   // a search index covers this object as it stands
  bool may_fail_ : 1 = false;  // see MayFailComparison
  FaultMode fault_mode_ : 2 = FaultMode::kBox;  // its store's (faults.h)
  uint32_t revision_ = 0;
  // The properties (property_block.h); null before the first positive count,
  // kept, unreachable, while count_ <= 0.
  internal::PropertyBlock* block_ = nullptr;
};

}  // namespace tavelind

#endif  // TAVELIND_STORED_OBJECT_H_
