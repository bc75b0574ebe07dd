/*
 * Appends a type and an object, writes a property through the current object, then chooses
 * position (1, 1) and expects the same object back with its name and value, and no box shown on
 * the way.
 */
#include <gtest/gtest.h>

#include "box_recorder.h"
#include "tavelind/tavelind.h"

namespace tavelind {
namespace {

TEST(StoreSmoke, BuildChooseAndRead) {
  testing::BoxRecorder boxes;
  Ref<clsKestrum> store = clsKestrum::Create();
  ASSERT_TRUE(store->AddNew(1, 0));
  ASSERT_TRUE(store->AddNew(1, 1));
  Ref<clsObject> object = store->clsObject();
  object->CurrentObjectPropertyCount(2);
  object->SetPropertyName(u"名", 1);
  object->SetPropertyValue(Variant(u"值"), 1);
  ASSERT_TRUE(store->Choose(1, 1));
  EXPECT_EQ(store->clsObject(), object);
  EXPECT_EQ(store->clsObject()->GetPropertyName(1), u"名");
  EXPECT_EQ(store->clsObject()->GetPropertyValue(1).string(), u"值");
  EXPECT_TRUE(boxes.boxes().empty());
}

}  // namespace
}  // namespace tavelind
