// The C++ API off the owner's thread: WrongThreadError, nothing changed.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tavelind/tavelind.h"

namespace tavelind {
namespace {

// One type with one object and one property is built on the owner's thread. Each call then runs on
// a thread of its own, and the state is read back on the owner's thread after every call, so the
// index in the trace names the call that changed something.
TEST(WrongThreadTest, TheStoresOperationsAndTheObjectsAccessorsThrowOffTheirThread) {
  Ref<clsKestrum> store = clsKestrum::Create();
  store->AddNew();
  store->AddNew(1, 1);
  Ref<clsObject> object = store->clsObject();
  object->CurrentObjectPropertyCount(1);
  object->SetPropertyName(u"a", 1);
  object->SetPropertyValue(Variant(int16_t{7}), 1);
  const std::function<void()> calls[] = {
      [&] { store->AddNew(); },
      [&] { store->Choose(1, 1); },
      [&] { store->Delete(1, 0); },
      [&] { (void)store->Search(Variant(int16_t{7})); },
      [&] { store->Copy(Scope::kWholeType, 1); },
      [&] { store->Move(Scope::kOneObject, 1, 1, 1, 1); },
      [&] { store->UseSearchIndex(true); },
      [&] { store->SetFaultMode(FaultMode::kQuiet); },
      [&] { object->AsStored()->AppendProperty(u"b", Variant(int16_t{9})); },
      [&] { (void)store->TypeValues(1); },
      [&] { (void)store->TypeNames(1); },
      [&] {
        // A 1 by 1 table fits type 1, whose one object has one property, so its shape gives no
        // other reason to refuse it.
        store->SetTypeValues(1, TypeTable<Variant>{1, 1, {Variant(int16_t{9})}});
      },
      [&] { object->CurrentObjectPropertyCount(3); },
      [&] { (void)object->CurrentObjectPropertyCount(); },
      [&] { object->SetPropertyValue(Variant(int16_t{9}), 1); },
      [&] { object->SetPropertyText(u"b", 1); },
      [&] { (void)object->GetPropertyValue(1); },
      [&] { object->SetPropertyName(u"b", 1); },
      [&] { (void)object->GetPropertyName(1); },
  };
  for (size_t i = 0; i < std::size(calls); ++i) {
    SCOPED_TRACE(i);
    // Stays 0 when the call returns without throwing, which the check of the code then reports.
    int32_t code = 0;
    // The exception has to be caught inside the thread, since one that leaves a thread's function
    // ends the process. The join comes before code is read and keeps the captured locals alive.
    std::thread([&] {
      try {
        calls[i]();
      } catch (const WrongThreadError& e) {
        code = e.code();
      }
      // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): references are fine anywhere
      Ref<clsObject> copy = object;
    }).join();
    EXPECT_EQ(code, kWrongThreadStatus);
    // The calls use values that would show here: 9 against the stored 7, count 3 against 1, "b"
    // against "a".
    EXPECT_EQ(store->TypeCount(), 1);
    EXPECT_EQ(store->CurrentTypeIndex(), 1);
    EXPECT_FALSE(store->UsesSearchIndex());
    EXPECT_EQ(store->GetFaultMode(), FaultMode::kBox);
    EXPECT_EQ(object->CurrentObjectPropertyCount(), 1);
    EXPECT_EQ(object->GetPropertyName(1), u"a");
    const Variant value = object->GetPropertyValue(1);
    EXPECT_EQ(value.vt(), VT_I2);
    EXPECT_EQ(value.raw().iVal, 7);
  }
}

}  // namespace
}  // namespace tavelind
