// The store's fault mode through the C++ API: what each mode reports, and
// that the store's objects follow it whenever they were made.
#include <gtest/gtest.h>

#include <functional>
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
    // An empty type, the cursor on it: the reset below is seen.
    ASSERT_TRUE(store->AddNew());
    ASSERT_EQ(store->CurrentTypeIndex(), 1);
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

// Raised, every store fault leaves the cursor reset as after its box: a new
// detached object at 0, 0, 0, whether the box comes before the reset or after.
TEST(FaultModeTest, ARaisedStoreFaultResetsTheCursor) {
  struct Case {
    const char* label;
    bool filled;  // one type of one object and an empty type, else no type
    std::function<void(clsKestrum&)> call;
    Fault fault;
  };
  const Case cases[] = {
      {"AddNew of an object", false, [](clsKestrum& s) { s.AddNew(1, 1); }, Fault::kAddTypeFirst},
      {"Choose", false, [](clsKestrum& s) { s.Choose(1, 1); }, Fault::kNoTypes},
      {"Delete of an object", false, [](clsKestrum& s) { s.Delete(1, 1); },
       Fault::kNoObjectToDelete},
      {"Delete of a type", false, [](clsKestrum& s) { s.Delete(1, 0); }, Fault::kNoTypeToDelete},
      {"Copy", false, [](clsKestrum& s) { s.Copy(1, 1, 1, 1); }, Fault::kNoTypes},
      {"Delete in an empty type", true, [](clsKestrum& s) { s.Delete(2, 1); },
       Fault::kNoObjectToDelete},
      {"Choose with a bad PointToNothing", true,
       [](clsKestrum& s) { s.Choose(1, 1, Variant(u"x")); }, Fault::kBadPointToNothing},
      {"Choose in an empty type", true, [](clsKestrum& s) { s.Choose(2, 1); }, Fault::kTypeIsEmpty},
      {"Search with a bad direction", true,
       [](clsKestrum& s) { (void)s.Search(Variant(u"x"), u"", 0, 0, 0, u"sideways"); },
       Fault::kBadDirection},
      {"Copy with a bad option", true, [](clsKestrum& s) { s.Copy(1, 1, 1, 1, u"bad"); },
       Fault::kBadOption},
      {"Copy in an empty type", true, [](clsKestrum& s) { s.Copy(Scope::kOneObject, 2); },
       Fault::kTypeIsEmpty},
      {"Move in an empty type", true, [](clsKestrum& s) { s.Move(Scope::kOneObject, 2); },
       Fault::kTypeIsEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    testing::BoxRecorder boxes;
    auto store = clsKestrum::Create();
    if (c.filled) {
      store->AddNew();
      store->AddNew(1, 1);
      store->AddNew(2, 0);
      ASSERT_TRUE(store->Choose(1, 1));
    } else {
      store->clsObject(clsObject::Create());
    }
    store->SetFaultMode(FaultMode::kRaise);
    const Ref<clsObject> before = store->clsObject();
    const int16_t types = store->TypeCount();
    try {
      c.call(*store);
      ADD_FAILURE() << "nothing raised";
    } catch (const FaultError& e) {
      EXPECT_EQ(e.fault(), c.fault);
    }
    EXPECT_EQ(store->ErrorCode(), static_cast<uint8_t>(c.fault));
    EXPECT_NE(store->clsObject().get(), before.get());
    EXPECT_EQ(store->CurrentTypeIndex(), 0);
    EXPECT_EQ(store->CurrentObjectIndex(), 0);
    EXPECT_EQ(store->CurrentTypeObjectsCount(), 0);
    EXPECT_EQ(store->TypeCount(), types);
    EXPECT_TRUE(boxes.Take().empty());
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
