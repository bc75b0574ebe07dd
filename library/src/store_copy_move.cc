// Copy and Move, with the start they share.
#include <optional>

#include "footing.h"
#include "list_storage.h"
#include "position.h"
#include "property_block.h"
#include "search_index.h"
#include "tavelind/port.h"
#include "tavelind/store.h"

namespace tavelind {
namespace {

using internal::KeepOrLast;

// Moves the entry at `from` so that it stands at `to` (both 1..Count()); the
// entries between shift one place towards `from`. Neither creates nor
// destroys anything, and the count never grows, so a full list moves too.
template <class T>
void MoveWithin(internal::Collection<T>& list, int from, int to) {
  if (from == to) return;
  // The local entry keeps its own reference, so Remove does not drop the last one.
  T entry = list.Item(from);
  list.Remove(from);
  // The count is already one lower here. Moving 2 to 4 in a list of four leaves three entries, so
  // 4 means append; moving 1 to 3 inserts before the third of those left.
  if (to == list.Count() + 1) list.Add(std::move(entry));
  else list.AddBefore(std::move(entry), to);
}

// What the cursor names after a whole type is copied or moved: the object at
// `o` of the type, or a new detached object when the type is empty.
Ref<clsObject> ObjectOrDetached(const internal::Collection<Ref<StoredObject>>& objects, int16_t o,
                                Ref<StoredObject> detached) {
  if (objects.Count() == 0) return detached;
  return objects.Item(o);
}

// The scope an option names; none for an unknown option.
std::optional<Scope> ScopeOf(std::u16string_view option) {
  // The match is exact, including case; anything else ends as kBadOption in StartCopyOrMove.
  if (option.empty() || option == u"OnlyTypeIndex") return Scope::kWholeType;
  if (option == u"OnlyObjectIndex") return Scope::kOneObject;
  return std::nullopt;
}

}  // namespace

bool clsKestrum::StartCopyOrMove(std::optional<Scope> scope) {
  if (CountTypes() == 0) return ResetAndFail(Fault::kNoTypes);
  if (!scope) return ResetAndFail(Fault::kBadOption);
  return true;
}

// Ends a copy whose Duplicate gave null. Nothing has been inserted by then, and the fault is
// chosen from the store as it stands now.
bool clsKestrum::FailChangedSource() {
  // The types are counted after the reset: letting go of the cursor may run callers' code.
  ResetCursor();
  if (CountTypes() == 0) ReportError(Fault::kNoTypes);
  else ReportError(Fault::kTypeIsEmpty);
  return false;
}

bool clsKestrum::Copy(int16_t SourceTypeIndex, int16_t SourceObjectIndex,
                      int16_t TargetTypeIndex, int16_t TargetObjectIndex,
                      std::u16string_view CopyOption) {
  return CopyIn(ScopeOf(CopyOption), SourceTypeIndex, SourceObjectIndex, TargetTypeIndex,
                TargetObjectIndex);
}

bool clsKestrum::Copy(Scope scope, int16_t from_type, int16_t from_object,
                      int16_t to_type, int16_t to_object) {
  return CopyIn(scope, from_type, from_object, to_type, to_object);
}

bool clsKestrum::CopyIn(std::optional<Scope> scope, int16_t from_type, int16_t from_object,
                        int16_t to_type, int16_t to_object) {
  const auto hold = Hold();
  if (!StartCopyOrMove(scope)) return false;
  const int16_t n = CountTypes();
  const int16_t s = KeepOrLast(from_type, n);
  const Ref<ObjectType> source_type = objects_type_collection_->Item(s);
  const auto& source_objects = *source_type->objects_;
  const int16_t m = static_cast<int16_t>(source_objects.Count());
  // The positions worked out here stand while changes_ does.
  const uint32_t seen = changes_;

  if (*scope == Scope::kWholeType) {
    if (n >= kMaxCount) throw OverflowError();
    const int16_t t = KeepOrLast(to_type, n + 1);
    // The duplicate is complete before it is inserted: a failure leaves no trace.
    Ref<ObjectType> duplicate = MakeRef<ObjectType>();
    duplicate->objects_->Reserve(m);
    for (int i = 1; i <= m; ++i) {
      const Ref<StoredObject> source = source_objects.Item(i);
      Ref<StoredObject> copy =
          internal::ObjectAccess::Duplicate(*source, internal::Footing(changes_, seen, *source));
      if (!copy) return FailChangedSource();
      duplicate->objects_->Add(std::move(copy));
    }
    const int16_t o = KeepOrLast(from_object, m);
    Ref<Object> cursor = ObjectOrDetached(source_objects, o, NewObject());
    if (t == n + 1) objects_type_collection_->Add(std::move(duplicate));
    else objects_type_collection_->AddBefore(std::move(duplicate), t);
    ++changes_;
    internal::SearchIndex::NoteTypeInserted(search_index_.get(), *this, t, m);
    SetCursor(std::move(cursor), t <= s ? static_cast<int16_t>(s + 1) : s, o, m);
    return true;
  }

  if (m == 0) return ResetAndFail(Fault::kTypeIsEmpty);
  if (m >= kMaxCount) throw OverflowError();
  const int16_t o = KeepOrLast(from_object, m);
  const int16_t t = KeepOrLast(to_object, m + 1);
  Ref<StoredObject> source = source_objects.Item(o);
  Ref<StoredObject> duplicate =
      internal::ObjectAccess::Duplicate(*source, internal::Footing(changes_, seen, *source));
  if (!duplicate) return FailChangedSource();
  auto& objects = *source_type->objects_;
  if (t == m + 1) objects.Add(std::move(duplicate));
  else objects.AddBefore(std::move(duplicate), t);
  ++changes_;
  internal::SearchIndex::NoteObjectInserted(search_index_.get(), *this, s, t);
  SetCursor(std::move(source), s, t <= o ? static_cast<int16_t>(o + 1) : o,
            static_cast<int16_t>(m + 1));
  return true;
}

bool clsKestrum::Move(int16_t SourceTypeIndex, int16_t SourceObjectIndex,
                      int16_t TargetTypeIndex, int16_t TargetObjectIndex,
                      std::u16string_view MoveOption) {
  return MoveIn(ScopeOf(MoveOption), SourceTypeIndex, SourceObjectIndex, TargetTypeIndex,
                TargetObjectIndex);
}

bool clsKestrum::Move(Scope scope, int16_t from_type, int16_t from_object,
                      int16_t to_type, int16_t to_object) {
  return MoveIn(scope, from_type, from_object, to_type, to_object);
}

bool clsKestrum::MoveIn(std::optional<Scope> scope, int16_t from_type, int16_t from_object,
                        int16_t to_type, int16_t to_object) {
  const auto hold = Hold();
  if (!StartCopyOrMove(scope)) return false;
  const int16_t n = CountTypes();
  const int16_t s = KeepOrLast(from_type, n);

  if (*scope == Scope::kWholeType) {
    const int16_t p = KeepOrLast(to_type, n);
    const Ref<ObjectType> moved = objects_type_collection_->Item(s);
    const auto& objects = *moved->objects_;
    const int16_t k = static_cast<int16_t>(objects.Count());
    const int16_t o = KeepOrLast(to_object, k);
    Ref<Object> cursor = ObjectOrDetached(objects, o, NewObject());
    MoveWithin(*objects_type_collection_, s, p);
    ++changes_;
    internal::SearchIndex::NoteTypeMoved(search_index_.get(), *this, s, p);
    SetCursor(std::move(cursor), p, o, k);
    return true;
  }

  auto& objects = *objects_type_collection_->Item(s)->objects_;
  const int16_t m = static_cast<int16_t>(objects.Count());
  if (m == 0) return ResetAndFail(Fault::kTypeIsEmpty);
  const int16_t o = KeepOrLast(from_object, m);
  const int16_t p = KeepOrLast(to_object, m);
  Ref<StoredObject> moved = objects.Item(o);
  MoveWithin(objects, o, p);
  ++changes_;
  internal::SearchIndex::NoteObjectMoved(search_index_.get(), *this, s, o, p);
  SetCursor(std::move(moved), s, p, m);
  return true;
}

}  // namespace tavelind
