// The store's fault mode through the C++ API: what each mode reports, and
// that the store's objects follow it whenever they were made.
#include <gtest/gtest.h>

#include <string>

#include "box_recorder.h"
#include "tavelind/persistence.h"
#include "tavelind/tavelind.h"

namespace tavelind {
namespace {

TEST(FaultModeTest, EachModeReportsAStoreFault) {
  struct Case {
    FaultMode mode;
    bool throws;
    size_t boxes;
  };
  for (const Case& c : {Case{FaultMode::kBox, false, 1}, Case{FaultMode::kRaise, true, 0},
                        Case{FaultMode::kQuiet, false, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    testing::BoxRecorder boxes;
    auto store = clsKestrum::Create();
    store->SetFaultMode(c.mode);
    EXPECT_EQ(store->GetFaultMode(), c.mode);
    bool thrown = false;
    try {
      EXPECT_FALSE(store->Delete(1, 1));
    } catch (const FaultError& e) {
      thrown = true;
      EXPECT_EQ(e.fault(), Fault::kNoObjectToDelete);
      EXPECT_EQ(e.code(), static_cast<int32_t>(0x80040203));
      EXPECT_EQ(std::u16string(e.text()), FaultText(Fault::kNoObjectToDelete));
    }
    EXPECT_EQ(thrown, c.throws);
    EXPECT_EQ(boxes.Take().size(), c.boxes);
    EXPECT_EQ(store->ErrorCode(), 3);
    EXPECT_EQ(store->CurrentTypeIndex(), 0);  // reset as after the box
  }
}

// Objects made before the switch, after it, by a copy, as the cursor's
// detached object, and by a load, all report as the store does.
TEST(FaultModeTest, TheStoresObjectsFollowIt) {
  testing::BoxRecorder boxes;
  auto store = clsKestrum::Create();
  store->AddNew();
  store->AddNew(1, 1);
  store->clsObject()->CurrentObjectPropertyCount(1);  // copied below without a fault
  store->SetFaultMode(FaultMode::kRaise);
  store->AddNew(1, 2);
  store->Copy(Scope::kOneObject, 1, 1, 1, 0);
  const std::string json = ExportStoreJson(*store);
  auto loaded = clsKestrum::Create();
  loaded->SetFaultMode(FaultMode::kRaise);
  ImportStoreJson(*loaded, json);
  for (clsKestrum* s : {store.get(), loaded.get()}) {
    ASSERT_EQ(s->types().Item(1).objects().Count(), 3);
    for (int16_t o = 1; o <= 3; ++o) {
      SCOPED_TRACE(o);
      ASSERT_TRUE(s->Choose(1, o));
      EXPECT_THROW(s->clsObject()->CurrentObjectPropertyCount(0), FaultError);  // fault 5
    }
  }
  store->Choose(0, 0, Variant::Null());  // a detached cursor object
  EXPECT_THROW(store->clsObject()->CurrentObjectPropertyCount(0), FaultError);
  // One that leaves the store keeps the mode; a new one of its own shows boxes.
  Ref<clsObject> kept = store->clsObject();
  store->SetFaultMode(FaultMode::kQuiet);
  EXPECT_NO_THROW(kept->GetPropertyValue(1));
  EXPECT_TRUE(boxes.Take().empty());
  clsObject::Create()->GetPropertyValue(1);
  EXPECT_EQ(boxes.Take().size(), 1u);
}

}  // namespace
}  // namespace tavelind
