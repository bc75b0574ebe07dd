// The store's state, its cursor, the error report, and AddNew, Choose, Delete.
#include "tavelind/store.h"

#include <utility>
#include <vector>

#include "list_storage.h"
#include "position.h"
#include "property_block.h"
#include "reference_cycles.h"
#include "search_index.h"
#include "tavelind/port.h"

namespace tavelind {

Ref<clsKestrum> clsKestrum::Create() { return Ref<clsKestrum>(new clsKestrum()); }

clsKestrum::clsKestrum() : current_(NewObject()) {}

clsKestrum::~clsKestrum() {
  // Objects that refer to one another would outlive the store: what only
  // the store and their values hold lets go of those values first.
  internal::FreeCycles(
      [this](std::vector<internal::HeldObject>& held) {
        internal::GatherTypes(*objects_type_collection_, current_.get(), held);
      },
      internal::kUnlimitedReach);
  current_ = nullptr;  // the current object goes first, then the types
}

void clsKestrum::SetCursor(Ref<Object> object, int16_t type_index, int16_t object_index,
                           int16_t objects_count) {
  const Ref<Object> old = std::exchange(current_, std::move(object));
  current_type_index_ = type_index;
  current_object_index_ = object_index;
  current_type_objects_count_ = objects_count;
}  // the old current object goes last: its values' Release may call back

void clsKestrum::ResetCursor() { SetCursor(NewObject(), 0, 0, 0); }

void clsKestrum::ReportError(Fault fault) {
  switch (fault_mode_) {
    case FaultMode::kBox:
      if (port::ShowWarning(FaultText(fault)) == IDOK) error_code_ = static_cast<uint8_t>(fault);
      return;
    case FaultMode::kRaise: error_code_ = static_cast<uint8_t>(fault); throw FaultError(fault);
    case FaultMode::kQuiet: error_code_ = static_cast<uint8_t>(fault); return;
  }
}

bool clsKestrum::ResetAndFail(Fault fault) {
  ResetCursor();
  ReportError(fault);
  return false;
}

void clsKestrum::ReportBeforeReset(Fault fault, Ref<Object>& detached) {
  try {
    ReportError(fault);
  } catch (const FaultError&) {
    SetCursor(std::move(detached), 0, 0, 0);  // raised, the cursor is reset as after the box
    throw;
  }
}

Ref<StoredObject> clsKestrum::NewObject() const {
  Ref<StoredObject> object = StoredObject::Create();
  internal::ObjectAccess::SetFaultMode(*object, fault_mode_);
  return object;
}

void clsKestrum::SetFaultMode(FaultMode mode) {
  CheckThread();  // it writes every object
  fault_mode_ = mode;
  SpreadFaultMode();
}

void clsKestrum::SpreadFaultMode() noexcept {
  // Plain writes of a field: nothing here runs callers' code.
  for (int t = 1; t <= objects_type_collection_->Count(); ++t) {
    const auto& objects = *objects_type_collection_->Item(t)->objects_;
    for (int o = 1; o <= objects.Count(); ++o)
      internal::ObjectAccess::SetFaultMode(*objects.Item(o), fault_mode_);
  }
  if (current_ != nullptr) {
    if (StoredObject* stored = current_->AsStored())
      internal::ObjectAccess::SetFaultMode(*stored, fault_mode_);
  }
}

bool clsKestrum::AddNew(int16_t TypeIndex, int16_t ObjectIndex) {
  const auto hold = Hold();
  // Positions are worked out in int: n + 1 and m + 1 need not fit in 16 bits
  // when a list is full, and the list must then refuse before anything changes.
  const int n = objects_type_collection_->Count();
  if (ObjectIndex == 0) {
    const int type_index = internal::KeepOrLast<int>(TypeIndex, n + 1);
    Ref<Object> detached = NewObject();
    Ref<ObjectType> type = MakeRef<ObjectType>();
    if (type_index == n + 1) objects_type_collection_->Add(std::move(type));
    else objects_type_collection_->AddBefore(std::move(type), type_index);
    ++changes_;
    internal::SearchIndex::NoteTypeInserted(search_index_.get(), *this, type_index, 0);
    SetCursor(std::move(detached), static_cast<int16_t>(type_index), 0, 0);
    return true;
  }

  if (n == 0) return ResetAndFail(Fault::kAddTypeFirst);
  TypeIndex = internal::KeepOrLast(TypeIndex, n);
  auto& objects = *objects_type_collection_->Item(TypeIndex)->objects_;
  const int m = objects.Count();
  const int object_index = internal::KeepOrLast<int>(ObjectIndex, m + 1);
  Ref<StoredObject> object = NewObject();
  if (object_index == m + 1) objects.Add(object);
  else objects.AddBefore(object, object_index);
  ++changes_;
  internal::SearchIndex::NoteObjectInserted(search_index_.get(), *this, TypeIndex,
                                            object_index);
  SetCursor(std::move(object), TypeIndex, static_cast<int16_t>(object_index),
            static_cast<int16_t>(m + 1));
  return true;
}

bool clsKestrum::Choose(int16_t TypeIndex, int16_t ObjectIndex, const Variant& PointToNothing) {
  const auto hold = Hold();
  if (PointToNothing.is_missing()) {
    const int16_t n = CountTypes();
    if (n == 0) return ResetAndFail(Fault::kNoTypes);
    TypeIndex = internal::KeepOrLast(TypeIndex, n);
    const auto& objects = *objects_type_collection_->Item(TypeIndex)->objects_;
    const int16_t m = static_cast<int16_t>(objects.Count());
    if (m == 0) return ResetAndFail(Fault::kTypeIsEmpty);
    ObjectIndex = internal::KeepOrLast(ObjectIndex, m);
    SetCursor(objects.Item(ObjectIndex), TypeIndex, ObjectIndex, m);
    return true;
  }
  if (PointToNothing.is_null()) {
    ResetCursor();
    return true;
  }
  return ResetAndFail(Fault::kBadPointToNothing);
}

bool clsKestrum::Delete(int16_t TypeIndex, int16_t ObjectIndex) {
  const auto hold = Hold();
  // What is removed goes last, once the cursor is reset too: its values'
  // Release may call back.
  Ref<ObjectType> removed_type;
  Ref<StoredObject> removed_object;
  // Made first, so that running out of memory cannot leave a half-done delete.
  Ref<Object> detached = NewObject();
  const int16_t n = CountTypes();
  bool removed = false;
  if (ObjectIndex != 0) {
    if (n == 0) {
      ReportBeforeReset(Fault::kNoObjectToDelete, detached);
    } else {
      TypeIndex = internal::KeepOrLast(TypeIndex, n);
      auto& objects = *objects_type_collection_->Item(TypeIndex)->objects_;
      const int16_t m = static_cast<int16_t>(objects.Count());
      if (m == 0) {
        ReportBeforeReset(Fault::kNoObjectToDelete, detached);
      } else {
        ObjectIndex = internal::KeepOrLast(ObjectIndex, m);
        ++changes_;
        removed_object = objects.Item(ObjectIndex);
        objects.Remove(ObjectIndex);
        internal::SearchIndex::NoteObjectRemoved(search_index_.get(), *this, TypeIndex,
                                                 ObjectIndex, *removed_object);
        removed = true;
      }
    }
  } else if (n == 0) {
    ReportBeforeReset(Fault::kNoTypeToDelete, detached);
  } else {
    TypeIndex = internal::KeepOrLast(TypeIndex, n);
    ++changes_;
    removed_type = objects_type_collection_->Item(TypeIndex);
    objects_type_collection_->Remove(TypeIndex);
    internal::SearchIndex::NoteTypeRemoved(search_index_.get(), *this, TypeIndex);
    removed = true;
  }
  SetCursor(std::move(detached), 0, 0, 0);  // after the box, as Delete always does
  if (removed) {
    // What was removed may hold itself, or its fellows, through values.
    internal::FreeCycles(
        [&](std::vector<internal::HeldObject>& held) {
          if (removed_object) held.push_back({removed_object.get(), 1});
          if (removed_type) internal::GatherType(*removed_type, held);
        },
        internal::kDeleteReach);
  }
  return removed;
}

}  // namespace tavelind
