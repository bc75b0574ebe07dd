// clsKestrum: the store. Ordered types, each an ordered list of objects, and
// a cursor on the current object.
//
// Positions are 1-based; 0, negative and too-large positions map onto a
// default position by each operation's own rule and are never a fault.
// Anticipated faults show the warning box and, when the box is closed with
// OK, record their code in ErrorCode; the operation then returns its failure
// result. A count that would pass 32 767 throws OverflowError and changes
// nothing; a comparison that cannot be made throws TypeMismatchError.
//
// Callers' code inside an operation. A property value may be a caller's
// object and the warning box a caller's presenter; their QueryInterface,
// AddRef and Release and the box may call this store and its objects back
// and change anything. Whatever they do, the store stays memory-safe and
// consistent, by one rule:
//  - An operation keeps the store, and the type and object in hand,
//    referenced until it returns: a callback may drop every other reference.
//  - A replaced value, property list or current object is let go only once
//    the lists and the cursor are whole again; what the callback then changes
//    stands, as if called after the operation.
//  - After every call that may run such code, an operation that walks or
//    copies checks that the store's lists and the properties (the count) of
//    the object in hand are as they were. If not:
//    Search ends as a miss: 0, with the cursor reset;
//    Copy inserts nothing and fails as for an empty type: the cursor reset,
//    the box and code 11 (the no-types box and code 2 when no type is left),
//    False. A value changed in place, without a new count, is no change.
//  - AddNew, Choose, Delete, Move and the object's setters run such code only
//    when they let go of what they replaced, last, and answer as they would
//    have; the box of a fault comes after the cursor reset, as always.
#ifndef TAVELIND_STORE_H_
#define TAVELIND_STORE_H_

#include <cstdint>
#include <string_view>

#include "tavelind/collection.h"
#include "tavelind/export.h"
#include "tavelind/faults.h"
#include "tavelind/object.h"
#include "tavelind/ref.h"
#include "tavelind/variant.h"

namespace tavelind {

// One type: an ordered list of objects, known only by its position.
class TAVELIND_API ObjectType : public RefCounted {
 public:
  Collection<Ref<clsObject>> objects;
};

class TAVELIND_API clsKestrum : public RefCounted {
 public:
  static Ref<clsKestrum> Create();

  // The cursor and the latest fault, as the last operation left them.
  uint8_t ErrorCode() const noexcept { return ErrorCode_; }
  int16_t TypeCount() const noexcept { return TypeCount_; }
  int16_t CurrentTypeObjectsCount() const noexcept { return CurrentTypeObjectsCount_; }
  int16_t CurrentTypeIndex() const noexcept { return CurrentTypeIndex_; }
  int16_t CurrentObjectIndex() const noexcept { return CurrentObjectIndex_; }

  // The current object itself (not a copy); null only after a null was written.
  Ref<tavelind::clsObject> clsObject() const noexcept { return current_; }
  // Replaces the current-object reference without any check; nothing else changes.
  void clsObject(Ref<tavelind::clsObject> object) noexcept { current_ = std::move(object); }

  // ObjectIndex 0 adds a type at TypeIndex (else appended); otherwise an
  // object at ObjectIndex of type TypeIndex (else appended to the last type).
  bool AddNew(int16_t TypeIndex = 0, int16_t ObjectIndex = 0);
  // Points the cursor at an object (PointToNothing Missing) or at nothing (Null).
  bool Choose(int16_t TypeIndex = 0, int16_t ObjectIndex = 0,
              const Variant& PointToNothing = Variant::Missing());
  // ObjectIndex 0 removes a type with its objects; otherwise one object.
  bool Delete(int16_t TypeIndex = 0, int16_t ObjectIndex = 0);

  // Finds the first object meeting up to three criteria, walking "Down"
  // (or "") or "Up". Returns a matching property's position, or 0.
  int16_t Search(const Variant& ObjectMatchedItem, std::u16string_view ObjectItem = {},
                 int16_t StartTypeIndex = 0, int16_t StartObjectIndex = 0,
                 int16_t StartPropertyIndex = 0, std::u16string_view Direction = {},
                 const Variant& SecondObjectMatchedItem = Variant::Missing(),
                 std::u16string_view SecondObjectItem = {},
                 const Variant& ThirdObjectMatchedItem = Variant::Missing(),
                 std::u16string_view ThirdObjectItem = {});

  // CopyOption/MoveOption "" or "OnlyTypeIndex" works on whole types,
  // "OnlyObjectIndex" on one object within its type.
  bool Copy(int16_t SourceTypeIndex = 0, int16_t SourceObjectIndex = 0,
            int16_t TargetTypeIndex = 0, int16_t TargetObjectIndex = 0,
            std::u16string_view CopyOption = {});
  bool Move(int16_t SourceTypeIndex = 0, int16_t SourceObjectIndex = 0,
            int16_t TargetTypeIndex = 0, int16_t TargetObjectIndex = 0,
            std::u16string_view MoveOption = {});

  // Read-only view of the content, for callers that walk it without the cursor.
  const Collection<Ref<ObjectType>>& types() const noexcept { return ObjectsTypeCollection_; }

 protected:
  clsKestrum();
  ~clsKestrum() override;

 private:
  enum class Mode { kType, kObject };

  // The cursor reset: a new detached object and an empty cursor.
  void ResetCursor();
  void SetCursor(Ref<tavelind::clsObject> object, int16_t type_index, int16_t object_index,
                 int16_t objects_count);
  // The warning box; the code is kept when it was closed with OK.
  void ReportError(Fault fault);
  // The start Copy and Move share: false (after the fault) when the store has
  // no type or the option is not a known one.
  bool StartCopyOrMove(std::u16string_view option, Mode* mode);
  int16_t CountTypes() const noexcept {
    return static_cast<int16_t>(ObjectsTypeCollection_.Count());
  }
  // Keeps the store alive through callers' code run by an operation.
  Ref<const clsKestrum> Hold() const noexcept { return Ref<const clsKestrum>(this); }
  // Copy's answer when callers' code changed its source under it.
  bool FailChangedSource();

  int16_t CurrentTypeObjectsCount_ = 0;
  int16_t TypeCount_ = 0;
  uint8_t ErrorCode_ = 0;
  int16_t CurrentTypeIndex_ = 0;
  int16_t CurrentObjectIndex_ = 0;
  Collection<Ref<ObjectType>> ObjectsTypeCollection_;
  Ref<tavelind::clsObject> current_;
  // Counts the changes to the lists of types and objects (see the rule above).
  uint32_t changes_ = 0;
};

}  // namespace tavelind

#endif  // TAVELIND_STORE_H_
