// clsKestrum: the store. Ordered types, each an ordered list of objects, and
// a cursor on the current object.
//
//   Ref<clsKestrum> store = clsKestrum::Create();
//   store->AddNew();                              // type 1
//   store->AddNew(1, 1);                          // object 1.1, current
//   store->Move(Scope::kWholeType, 1, 0, 1, 0);   // see the position table
//   for (int t = 1; t <= store->types().Count(); ++t) { ... }
//
// Ownership: the store holds its types and objects; clsObject() hands out
// the current object itself, and a Ref to it keeps it alive after it leaves
// the store. The views from types() own nothing.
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
//    have; the box of a fault comes after the cursor reset, but for
//    Delete's, which comes before it.
//
// Threads. A store and its objects belong to the thread that made them.
// From any other thread, the operations (AddNew, Choose, Delete, Search,
// Copy, Move, UseSearchIndex, SetFaultMode, the whole-type calls) and the
// objects' accessors throw WrongThreadError (errors.h) having done nothing;
// the noexcept reads
// (ErrorCode, the counts and indexes, clsObject, types) and the cursor's
// setter are not checked and are the caller's to keep on that thread.
// References (Ref, AddRef, Release) may be taken and let go anywhere; the
// last one should go on the owner's thread.
//
// Lifetime. Objects that refer to one another (a value that is the
// automation face of another stored object, as a load rebuilds them) form
// cycles that counting alone never frees. When the store's last reference
// goes, the objects held only by the store and by one another's values have
// those values let go, so they are all freed; an object a caller still
// holds, and every object reachable from it, keeps all its values. Delete
// does the same for what it removes (and the objects those reach that
// nothing else holds, up to a bound). Not freed: an object cycle that
// passes through another store's objects or through a caller's own object,
// and a store that one of its own objects' values refers to.
#ifndef TAVELIND_STORE_H_
#define TAVELIND_STORE_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tavelind/export.h"
#include "tavelind/faults.h"
#include "tavelind/object.h"
#include "tavelind/ref.h"
#include "tavelind/stored_object.h"
#include "tavelind/variant.h"

namespace tavelind {

class ObjectType;
class clsKestrum;

namespace internal {
template <class T>
class Collection;
struct ContentAccess;
struct SearchItem;
class SearchIndex;

// One of the store's lists of references, held in place: what it holds and
// how are the library's own. Callers read it through ListView.
template <class T>
class ListStorage {
 public:
  ListStorage(const ListStorage&) = delete;
  ListStorage& operator=(const ListStorage&) = delete;

  TAVELIND_API int Count() const noexcept;
  // position is 1..Count().
  TAVELIND_API const T& Item(int position) const noexcept;

 private:
  friend class tavelind::ObjectType;
  friend class tavelind::clsKestrum;
  friend struct ContentAccess;

  ListStorage() noexcept;
  ~ListStorage();
  // The list itself, for the library.
  Collection<Ref<T>>& operator*() noexcept;
  const Collection<Ref<T>>& operator*() const noexcept;
  Collection<Ref<T>>* operator->() noexcept { return &**this; }
  const Collection<Ref<T>>* operator->() const noexcept { return &**this; }

  // Two vectors and six ints.
  static constexpr size_t kBytes =
      (6 * sizeof(void*) + 6 * sizeof(int) + alignof(void*) - 1) / alignof(void*) * alignof(void*);
  alignas(void*) unsigned char bytes_[kBytes];
};

}  // namespace internal

// The direction of a search.
enum class Direction {
  kDown,  // from the start position towards the last property of the last object
  kUp,    // from the start position back towards the first
};

// What Copy and Move work on.
enum class Scope {
  kWholeType,  // a type with all its objects
  kOneObject,  // one object, within its type
};

// One criterion of a search: a property whose name is `name` (any name when
// empty) and whose value equals `value` by the rule of variant_equality.h.
struct SearchCriterion {
  std::u16string_view name;
  Variant value;
};

// A search as a value. Positions follow Search's rules (the table below);
// 0 means "from the first" walking down and "from the last" walking up.
//
//   SearchQuery q;
//   q.criteria = {{u"Name", Variant(u"Ada")}, {u"Born", Variant(int16_t{1815})}};
//   q.direction = Direction::kUp;
//   int16_t position = store->Search(q);
struct SearchQuery {
  // One or more; the first is always compared, a later one whose value is
  // Missing is met without a scan when its name is empty and never otherwise.
  std::vector<SearchCriterion> criteria;
  int16_t start_type = 0;
  int16_t start_object = 0;
  int16_t start_property = 0;
  Direction direction = Direction::kDown;
};

// A whole type's property values or names at once: cell (o, p) is object
// o's property p, both from 1, over `objects` rows and `positions` columns
// (the longest object's count); a cell past an object's count holds T().
// The objects vary fastest, as in an automation array's first dimension.
template <class T>
struct TypeTable {
  int16_t objects = 0;
  int16_t positions = 0;
  std::vector<T> cells;  // objects * positions of them

  T& at(int16_t o, int16_t p) { return cells[Index(o, p)]; }
  const T& at(int16_t o, int16_t p) const { return cells[Index(o, p)]; }
  size_t Index(int16_t o, int16_t p) const noexcept {
    return static_cast<size_t>(o - 1) + static_cast<size_t>(p - 1) * static_cast<size_t>(objects);
  }
};

// A read-only list: Count() and Item(1..Count()). It shows the list as it is
// when read; it stays valid while its owner lives, and a position read from
// it stands only until the store is next changed.
template <class T>
class ListView {
 public:
  int Count() const noexcept { return list_->Count(); }
  // position is 1..Count().
  const T& Item(int position) const noexcept { return list_->Item(position); }

 private:
  friend class ObjectType;
  friend class clsKestrum;
  explicit ListView(const internal::ListStorage<T>& list) noexcept : list_(&list) {}

  const internal::ListStorage<T>* list_;
};

// One type: an ordered list of objects, known only by its position. Callers
// read it; only the store changes it.
class TAVELIND_API ObjectType : public RefCounted {
 public:
  ListView<StoredObject> objects() const noexcept { return ListView<StoredObject>(objects_); }

 private:
  friend class clsKestrum;
  friend struct internal::ContentAccess;

  internal::ListStorage<StoredObject> objects_;
};

class TAVELIND_API clsKestrum : public RefCounted {
  // The object class, by a name the clsObject property below does not hide.
  using Object = tavelind::clsObject;

 public:
  [[nodiscard]] static Ref<clsKestrum> Create();

  // The cursor and the latest fault, as the last operation left them.
  uint8_t ErrorCode() const noexcept { return error_code_; }
  int16_t TypeCount() const noexcept { return CountTypes(); }
  int16_t CurrentTypeObjectsCount() const noexcept { return current_type_objects_count_; }
  int16_t CurrentTypeIndex() const noexcept { return current_type_index_; }
  int16_t CurrentObjectIndex() const noexcept { return current_object_index_; }

  // The current object itself (not a copy): the stored object the cursor
  // names, a detached one, or what was last written; null only after a null
  // was written.
  Ref<tavelind::clsObject> clsObject() const noexcept { return current_; }
  // Replaces the current-object reference without any check; nothing else changes.
  void clsObject(Ref<tavelind::clsObject> object) noexcept { current_ = std::move(object); }

  // The operations. Each returns its success result, or its failure result
  // after the fault's box (and code). The string forms are the automation
  // face's own; the typed forms below do the same work.
  //
  // Positions: n types, m objects in the type addressed, k properties.
  //
  //   call                        type position       object position        fault
  //   AddNew(t, 0)  a new type    1..n+1, else n+1    -                      -
  //   AddNew(t, o)  a new object  1..n, else n        1..m+1, else m+1 (o<0) 1: no type
  //   Choose(t, o)                1..n, else n        1..m, else m           2: no type, 11: m=0
  //   Delete(t, 0)  a type        1..n, else n        -                      4: no type
  //   Delete(t, o)  an object     1..n, else n        1..m, else m           3: no type or m=0
  //   Copy/Move (whole type)      source 1..n else n  -                      2: no type
  //   Copy/Move (one object)      source 1..n else n  1..m, else m           2, 11: m=0
  //   Search down                 from 1 if <= 0      from 1 if <= 0         13: bad direction
  //   Search up                   1..n, else n        1..m, else m           13: bad direction
  //
  // A Copy of a whole type inserts the copy at target 1..n+1 (else n+1); of an
  // object, at target 1..m+1 (else m+1) in the source's type. A Move takes
  // the type to target 1..n (else n), or the object to 1..m (else m) within
  // its type. Search applies the start object position in every type it walks
  // and the start property position in every object (down: from 1 when
  // <= 0; up: 1..k, else k), not only in the first.
  //
  // For a whole type, the object position only picks the object the cursor
  // then names (Copy: the source's, Move: the moved type's).
  //
  // After success the cursor names the object reached, or a new detached
  // object where there is none (AddNew of a type: with the new type's index
  // and object 0; Delete: 0, 0, 0); after a fault, and after a Search that
  // found nothing, it is reset (a new detached object, 0, 0, 0).

  // ObjectIndex 0 adds a type at TypeIndex; otherwise an object at
  // ObjectIndex of type TypeIndex. The new type or object is empty.
  bool AddNew(int16_t TypeIndex = 0, int16_t ObjectIndex = 0);
  // Points the cursor at an object when PointToNothing is Missing, at a new
  // detached object when it is Null (true, nothing else checked); any other
  // value is fault 10.
  bool Choose(int16_t TypeIndex = 0, int16_t ObjectIndex = 0,
              const Variant& PointToNothing = Variant::Missing());
  // ObjectIndex 0 removes a type with its objects; otherwise one object.
  bool Delete(int16_t TypeIndex = 0, int16_t ObjectIndex = 0);

  // Finds the first object, in walking order, that meets every criterion:
  // ObjectMatchedItem/ObjectItem always, the second and third pair when
  // their item is not Missing (a Missing item with a name is never met).
  // Direction is "" or "Down", or "Up"; anything else is fault 13. Returns
  // the position of the property that met the last criterion given, with
  // the cursor on its object, or 0 with the cursor reset. A criterion with
  // a name compares only the values of properties of that name: whatever a
  // property of another name holds, it neither meets nor fails it. A
  // comparison that cannot be made throws TypeMismatchError, the cursor reset.
  [[nodiscard]] int16_t Search(const Variant& ObjectMatchedItem,
                               std::u16string_view ObjectItem = {}, int16_t StartTypeIndex = 0,
                               int16_t StartObjectIndex = 0, int16_t StartPropertyIndex = 0,
                               std::u16string_view Direction = {},
                               const Variant& SecondObjectMatchedItem = Variant::Missing(),
                               std::u16string_view SecondObjectItem = {},
                               const Variant& ThirdObjectMatchedItem = Variant::Missing(),
                               std::u16string_view ThirdObjectItem = {});
  // The same search as a value; query.criteria must not be empty
  // (std::invalid_argument, nothing changed).
  [[nodiscard]] int16_t Search(const SearchQuery& query);

  // Switches the search index on or off (off in a new store). With it on, a
  // search whose items have an exact key (strings, and numbers by their
  // value; not Empty) examines only the objects that hold an equal value,
  // from its start position in walking order, with the same results,
  // cursor, ErrorCode and exceptions as the walk. It is built at the first
  // search and then kept: an edited object is keyed anew at the next
  // search, and AddNew, Delete, Copy and Move are followed as they happen,
  // at a few microseconds each; it is built again after a load, a Copy or
  // Move of a large type, or once the edits followed outweigh a build.
  // While the store holds a value whose comparison can throw or call back
  // (objects, arrays, error values) it answers only searches whose every
  // criterion has a name that no such value's property has, and the others
  // walk. It takes about 19 bytes per property, and up to about twice that
  // between builds under edits; switching it off frees it. Worth it for
  // repeated searches, with or without edits between them.
  void UseSearchIndex(bool on);
  bool UsesSearchIndex() const noexcept { return search_index_ != nullptr; }

  // How the store's faults and its objects' (faults.h) are reported: the box
  // (a new store's), FaultError, or nothing. ErrorCode gets the store's
  // fault in each. The mode holds for every object the store holds or makes,
  // its cursor's included; an object that leaves the store keeps it.
  void SetFaultMode(FaultMode mode);
  FaultMode GetFaultMode() const noexcept { return fault_mode_; }

  // CopyOption/MoveOption "" or "OnlyTypeIndex" works on whole types,
  // "OnlyObjectIndex" on one object; anything else is fault 14 (after fault
  // 2 when the store has no type). Copies are deep: the copied objects are
  // new objects with their own names and values.
  bool Copy(int16_t SourceTypeIndex = 0, int16_t SourceObjectIndex = 0,
            int16_t TargetTypeIndex = 0, int16_t TargetObjectIndex = 0,
            std::u16string_view CopyOption = {});
  bool Move(int16_t SourceTypeIndex = 0, int16_t SourceObjectIndex = 0,
            int16_t TargetTypeIndex = 0, int16_t TargetObjectIndex = 0,
            std::u16string_view MoveOption = {});
  // The same with the scope as a value.
  bool Copy(Scope scope, int16_t from_type = 0, int16_t from_object = 0,
            int16_t to_type = 0, int16_t to_object = 0);
  bool Move(Scope scope, int16_t from_type = 0, int16_t from_object = 0,
            int16_t to_type = 0, int16_t to_object = 0);

  // Whole types in one call, without the cursor, ErrorCode or a box:
  // TypeIndex is 1..TypeCount() (else std::out_of_range, nothing done).
  // The reads copy every value (an object value's AddRef is the only
  // callers' code they run, after its cell is read). SetTypeValues takes a
  // table with one row per object of the type (else std::invalid_argument;
  // a cell the store cannot keep, UnstorableValueError: nothing written
  // either way) and writes each object's properties up to its count, as
  // that count stands at each write (letting go of an old value may run
  // callers' code); the cells past it are dropped.
  TypeTable<Variant> TypeValues(int16_t TypeIndex) const;
  TypeTable<std::u16string> TypeNames(int16_t TypeIndex) const;
  void SetTypeValues(int16_t TypeIndex, TypeTable<Variant> values);

  // The content, read-only, for callers that walk it without the cursor:
  //   for (int t = 1; t <= store->types().Count(); ++t)
  //     for (int o = 1; o <= store->types().Item(t).objects().Count(); ++o) ...
  ListView<ObjectType> types() const noexcept {
    return ListView<ObjectType>(objects_type_collection_);
  }

 protected:
  clsKestrum();
  ~clsKestrum() override;

 private:
  // The library's other parts (saving, loading, the index) go through it.
  friend struct internal::ContentAccess;

  // The cursor reset: a new detached object and an empty cursor.
  void ResetCursor();
  void SetCursor(Ref<Object> object, int16_t type_index, int16_t object_index,
                 int16_t objects_count);
  // The fault as the mode says; in kBox the code is kept when the box was
  // closed with OK.
  void ReportError(Fault fault);
  // A refusal: the cursor reset, then the fault; false.
  bool ResetAndFail(Fault fault);
  // The same for a fault whose box comes before the cursor reset: raised,
  // the cursor is reset to `detached` before the error leaves.
  void ReportBeforeReset(Fault fault, Ref<Object>& detached);
  // A new object of the library's own, in the store's fault mode.
  Ref<StoredObject> NewObject() const;
  // Gives every object the store holds, and its cursor, the store's mode.
  void SpreadFaultMode() noexcept;

  // The start Copy and Move share: false (after the fault) when the store has
  // no type or no scope (an unknown option).
  bool StartCopyOrMove(std::optional<Scope> scope);
  bool CopyIn(std::optional<Scope> scope, int16_t from_type, int16_t from_object,
              int16_t to_type, int16_t to_object);
  bool MoveIn(std::optional<Scope> scope, int16_t from_type, int16_t from_object,
              int16_t to_type, int16_t to_object);
  // The walk both Search forms share, over criteria_count >= 1 criteria.
  int16_t Walk(const internal::SearchItem* criteria, size_t criteria_count, int16_t start_type,
               int16_t start_object, int16_t start_property, Direction direction);
  int16_t CountTypes() const noexcept {
    return static_cast<int16_t>(objects_type_collection_.Count());
  }
  // Where each operation starts: on the store's own thread only (else
  // WrongThreadError, nothing done), and the store kept alive through
  // callers' code the operation runs.
  Ref<const clsKestrum> Hold() const {
    CheckThread();
    return Ref<const clsKestrum>(this);
  }
  // Copy's answer when callers' code changed its source under it.
  bool FailChangedSource();

  int16_t current_type_objects_count_ = 0;
  uint8_t error_code_ = 0;
  FaultMode fault_mode_ = FaultMode::kBox;
  int16_t current_type_index_ = 0;
  int16_t current_object_index_ = 0;
  internal::ListStorage<ObjectType> objects_type_collection_;
  Ref<Object> current_;
  // Counts the changes to the lists of types and objects (see the rule above).
  uint32_t changes_ = 0;
  std::unique_ptr<internal::SearchIndex> search_index_;  // null while switched off
};

namespace internal {
extern template int ListStorage<ObjectType>::Count() const noexcept;
extern template const ObjectType& ListStorage<ObjectType>::Item(int) const noexcept;
extern template int ListStorage<StoredObject>::Count() const noexcept;
extern template const StoredObject& ListStorage<StoredObject>::Item(int) const noexcept;
}  // namespace internal

}  // namespace tavelind

#endif  // TAVELIND_STORE_H_
