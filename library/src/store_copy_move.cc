// Copy and Move, with the start they share.
#include "footing.h"
#include "tavelind/port.h"
#include "tavelind/store.h"

namespace tavelind {
namespace {

// value when 1 <= value <= limit, else limit.
int16_t KeepOrLast(int16_t value, int limit) {
  return (value >= 1 && value <= limit) ? value : static_cast<int16_t>(limit);
}

// Moves the entry at `from` so that it stands at `to` (both 1..Count()); the
// entries between shift one place towards `from`. Neither creates nor
// destroys anything, and the count never grows, so a full list moves too.
template <class T>
void MoveWithin(Collection<T>& list, int from, int to) {
  if (from == to) return;
  T entry = list.Item(from);
  list.Remove(from);
  if (to == list.Count() + 1) list.Add(std::move(entry));
  else list.AddBefore(std::move(entry), to);
}

}  // namespace

bool clsKestrum::StartCopyOrMove(std::u16string_view option, Mode* mode) {
  if (CountTypes() == 0) {
    ResetCursor();
    ReportError(Fault::kNoTypes);
    return false;
  }
  if (option.empty() || option == u"OnlyTypeIndex") {
    *mode = Mode::kType;
  } else if (option == u"OnlyObjectIndex") {
    *mode = Mode::kObject;
  } else {
    ResetCursor();
    ReportError(Fault::kBadOption);
    return false;
  }
  return true;
}

// A new object holding its own copies of the source's count, names and
// values; null when callers' code run meanwhile (the box of a count of 0 or
// less, a value's AddRef) moved the footing.
static Ref<clsObject> Duplicate(const clsObject& source, const internal::Footing& footing) {
  Ref<clsObject> copy = clsObject::Create();
  const int16_t count = source.CurrentObjectPropertyCount();
  copy->CurrentObjectPropertyCount(count);  // 0 or less shows the object's own box
  if (!footing.Holds()) return nullptr;
  // An int counter: a 16-bit one would wrap past a count of 32 767.
  for (int j = 1; j <= count; ++j) {
    const auto q = static_cast<int16_t>(j);
    copy->SetPropertyName(source.PropertyNameAt(q), q);
    copy->SetPropertyValue(source.PropertyValueAt(q), q);
    if (!footing.Holds()) return nullptr;
  }
  return copy;
}

bool clsKestrum::FailChangedSource() {
  ResetCursor();
  if (CountTypes() == 0) ReportError(Fault::kNoTypes);
  else ReportError(Fault::kTypeIsEmpty);
  return false;
}

bool clsKestrum::Copy(int16_t SourceTypeIndex, int16_t SourceObjectIndex,
                      int16_t TargetTypeIndex, int16_t TargetObjectIndex,
                      std::u16string_view CopyOption) {
  const auto hold = Hold();
  Mode mode;
  if (!StartCopyOrMove(CopyOption, &mode)) return false;
  const int16_t n = CountTypes();
  const int16_t s = KeepOrLast(SourceTypeIndex, n);
  const Ref<ObjectType> source_type = ObjectsTypeCollection_.Item(s);
  const auto& source_objects = source_type->objects;
  const int16_t m = static_cast<int16_t>(source_objects.Count());
  // The positions worked out here stand while changes_ does.
  const uint32_t seen = changes_;

  if (mode == Mode::kType) {
    if (n >= kMaxCount) throw OverflowError();
    const int16_t t = KeepOrLast(TargetTypeIndex, n + 1);
    // The duplicate is complete before it is inserted: a failure leaves no trace.
    Ref<ObjectType> duplicate = MakeRef<ObjectType>();
    duplicate->objects.Reserve(m);
    for (int i = 1; i <= m; ++i) {
      const Ref<tavelind::clsObject> source = source_objects.Item(i);
      Ref<tavelind::clsObject> copy = Duplicate(*source, internal::Footing(changes_, seen, *source));
      if (!copy) return FailChangedSource();
      duplicate->objects.Add(std::move(copy));
    }
    const int16_t o = KeepOrLast(SourceObjectIndex, m);
    Ref<tavelind::clsObject> cursor =
        m == 0 ? tavelind::clsObject::Create() : source_objects.Item(o);
    if (t == n + 1) ObjectsTypeCollection_.Add(std::move(duplicate));
    else ObjectsTypeCollection_.AddBefore(std::move(duplicate), t);
    ++changes_;
    SetCursor(std::move(cursor), t <= s ? static_cast<int16_t>(s + 1) : s, o, m);
    return true;
  }

  if (m == 0) {
    ResetCursor();
    ReportError(Fault::kTypeIsEmpty);
    return false;
  }
  if (m >= kMaxCount) throw OverflowError();
  const int16_t o = KeepOrLast(SourceObjectIndex, m);
  const int16_t t = KeepOrLast(TargetObjectIndex, m + 1);
  Ref<tavelind::clsObject> source = source_objects.Item(o);
  Ref<tavelind::clsObject> duplicate = Duplicate(*source, internal::Footing(changes_, seen, *source));
  if (!duplicate) return FailChangedSource();
  auto& objects = source_type->objects;
  if (t == m + 1) objects.Add(std::move(duplicate));
  else objects.AddBefore(std::move(duplicate), t);
  ++changes_;
  SetCursor(std::move(source), s, t <= o ? static_cast<int16_t>(o + 1) : o,
            static_cast<int16_t>(m + 1));
  return true;
}

bool clsKestrum::Move(int16_t SourceTypeIndex, int16_t SourceObjectIndex,
                      int16_t TargetTypeIndex, int16_t TargetObjectIndex,
                      std::u16string_view MoveOption) {
  const auto hold = Hold();
  Mode mode;
  if (!StartCopyOrMove(MoveOption, &mode)) return false;
  const int16_t n = CountTypes();
  const int16_t s = KeepOrLast(SourceTypeIndex, n);

  if (mode == Mode::kType) {
    const int16_t p = KeepOrLast(TargetTypeIndex, n);
    const Ref<ObjectType> moved = ObjectsTypeCollection_.Item(s);
    const auto& objects = moved->objects;
    const int16_t k = static_cast<int16_t>(objects.Count());
    const int16_t o = KeepOrLast(TargetObjectIndex, k);
    Ref<tavelind::clsObject> cursor = k == 0 ? tavelind::clsObject::Create() : objects.Item(o);
    MoveWithin(ObjectsTypeCollection_, s, p);
    ++changes_;
    SetCursor(std::move(cursor), p, o, k);
    return true;
  }

  auto& objects = ObjectsTypeCollection_.Item(s)->objects;
  const int16_t m = static_cast<int16_t>(objects.Count());
  if (m == 0) {
    ResetCursor();
    ReportError(Fault::kTypeIsEmpty);
    return false;
  }
  const int16_t o = KeepOrLast(SourceObjectIndex, m);
  const int16_t p = KeepOrLast(TargetObjectIndex, m);
  Ref<tavelind::clsObject> moved = objects.Item(o);
  MoveWithin(objects, o, p);
  ++changes_;
  SetCursor(std::move(moved), s, p, m);
  return true;
}

}  // namespace tavelind
