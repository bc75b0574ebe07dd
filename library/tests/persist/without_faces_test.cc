// Saving and loading linked with the core alone, without the automation
// layer: what needs no object face works, and a reference, which does,
// fails clearly with the store left as it was.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "codecs.h"
#include "tavelind/persistence.h"
#include "tavelind/tavelind.h"

namespace {

using tavelind::clsKestrum;
using tavelind::Ref;
using tavelind::Variant;

// Two types, the first with two objects, of a string and a number.
Ref<clsKestrum> Filled() {
  Ref<clsKestrum> store = clsKestrum::Create();
  store->AddNew();
  store->AddNew();
  for (int16_t o = 1; o <= 2; ++o) {
    store->AddNew(1, o);
    auto object = store->clsObject();
    object->CurrentObjectPropertyCount(2);
    object->SetPropertyName(u"name", 1);
    object->SetPropertyText(o == 1 ? u"Ada" : u"Grace", 1);
    object->SetPropertyName(u"born", 2);
    object->SetPropertyValue(Variant(static_cast<int16_t>(1800 + o)), 2);
  }
  return store;
}

// The test's texts are ASCII.
std::string Narrow(std::u16string_view text) { return std::string(text.begin(), text.end()); }

// Each object as "name=value;..." by type, read through the views.
std::string Content(const clsKestrum& store) {
  std::string text;
  for (int t = 1; t <= store.types().Count(); ++t) {
    const auto objects = store.types().Item(t).objects();
    for (int o = 1; o <= objects.Count(); ++o) {
      const tavelind::StoredObject& each = objects.Item(o);
      for (int16_t p = 1; p <= each.CurrentObjectPropertyCount(); ++p) {
        const Variant& value = each.PropertyValueAt(p);
        text += Narrow(each.PropertyNameAt(p)) + "=";
        text += value.is_string()
                    ? Narrow(value.string())
                    : std::to_string(value.vt()) + ":" + std::to_string(value.raw().iVal);
        text += ";";
      }
      text += "|";
    }
    text += "#";
  }
  return text;
}

TEST(WithoutFaces, BothFormsRoundTripWhatHoldsNoReference) {
  for (const persist_test::Codec& codec : persist_test::kCodecs) {
    SCOPED_TRACE(codec.name);
    const Ref<clsKestrum> from = Filled();
    const Ref<clsKestrum> into = clsKestrum::Create();
    codec.round_trip(*from, *into);
    EXPECT_EQ(Content(*into), Content(*from));
    EXPECT_EQ(into->TypeCount(), 2);
    EXPECT_EQ(into->CurrentObjectIndex(), from->CurrentObjectIndex());
  }
}

TEST(WithoutFaces, AReferenceFailsToLoadAndTheStoreStaysAsItWas) {
  const std::string json =
      R"({"format":"tavelind-store","version":1,"types":[[{"count":1,"properties":)"
      R"([{"name":"self","value":{"kind":"dispatch","type":1,"object":1}}]}]],)"
      R"("cursor":{"typeCount":1,"currentTypeObjectsCount":0,"currentTypeIndex":0,)"
      R"("currentObjectIndex":0,"errorCode":0,"current":{"in":"none"}}})";
  const Ref<clsKestrum> store = Filled();
  const std::string before = Content(*store);
  EXPECT_THROW(tavelind::ImportStoreJson(*store, json), std::logic_error);
  EXPECT_EQ(Content(*store), before);
  EXPECT_EQ(store->TypeCount(), 2);
}

}  // namespace
