// Objects of a store that refer to one another through their values: freed
// with the store, by Delete and by a load that replaces them, while what a
// caller still holds keeps every value.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fake_object.h"
#include "server.h"

namespace client {
namespace {

using automation_testing::FakeCall;
// A caller's object: counts its references, and may run code as one goes.
using Probe = automation_testing::FakeUnknown;

Var UnknownOf(IUnknown* p) {
  Var v = Var::Of(VT_UNKNOWN);
  v.get()->punkVal = p;
  p->AddRef();
  return v;
}

// A store whose type 1 holds `count` objects of `properties` properties each,
// and the faces of those objects.
struct Content {
  Ptr store;
  std::vector<Ptr> objects;  // objects[i] is object i + 1
};

Content MakeContent(int count, SHORT properties = 2) {
  Content c;
  EXPECT_EQ(Create(kClsidKestrum, kIidKestrum2, c.store.put_void()), S_OK);
  AddNew(c.store.get(), 0, 0);
  for (int i = 1; i <= count; ++i) {
    AddNew(c.store.get(), 1, static_cast<SHORT>(i));
    c.objects.push_back(Current(c.store.get()));
    EXPECT_EQ(Call(c.objects.back().get(), kPutCount, properties), S_OK);
  }
  return c;
}

void Set(void* object, SHORT position, const Var& value) {
  EXPECT_EQ(Call(object, kSetPropertyValue, *value, position), S_OK);
}
void Refer(const Content& c, int from, int to, SHORT position = 1) {
  Set(c.objects[from].get(), position, Var::Dispatch(c.objects[to].get()));
}

Var ValueAt(void* object, SHORT position) {
  Var v;
  EXPECT_EQ(Call(object, kGetPropertyValue, position, v.get()), S_OK);
  return v;
}

// An array of variants whose one element refers to `target`.
Var ArrayReferringTo(void* target) {
  SAFEARRAY* array = SafeArrayCreateVector(VT_VARIANT, 0, 1);
  Var element = Var::Dispatch(target);
  LONG at = 0;
  EXPECT_EQ(SafeArrayPutElement(array, &at, element.get()), S_OK);
  VARIANT raw;
  VariantInit(&raw);
  raw.vt = VT_ARRAY | VT_VARIANT;
  raw.parray = array;
  return Var::Adopt(raw);
}

TEST(CycleTest, ObjectsThatOnlyHoldOneAnotherGoWithTheStore) {
  struct Case {
    const char* name;
    int objects;
    std::function<void(Content&)> link;
  };
  const Case cases[] = {
      {"two objects refer to each other", 2,
       [](Content& c) {
         Refer(c, 0, 1);
         Refer(c, 1, 0);
       }},
      {"an object refers to itself", 1, [](Content& c) { Refer(c, 0, 0); }},
      {"a ring of three, twice over", 3,
       [](Content& c) {
         for (int i = 0; i < 3; ++i) {
           Refer(c, i, (i + 1) % 3, 1);
           Refer(c, i, (i + 2) % 3, 2);
         }
       }},
      {"a reference inside an array of variants", 2,
       [](Content& c) {
         Set(c.objects[0].get(), 1, ArrayReferringTo(c.objects[1].get()));
         Refer(c, 1, 0);
       }},
      {"properties a count of 0 made unreachable", 2,
       [](Content& c) {
         Refer(c, 0, 1);
         Refer(c, 1, 0);
         EXPECT_EQ(Call(c.objects[0].get(), kPutCount, SHORT{0}), S_OK);
       }},
      {"the cursor's detached object and a stored one", 1,
       [](Content& c) {
         VARIANT_BOOL ok = 0;
         ASSERT_EQ(Call(c.store.get(), kChoose, SHORT{0}, SHORT{0}, *Var::Null(), &ok), S_OK);
         Ptr detached = Current(c.store.get());
         ASSERT_EQ(Call(detached.get(), kPutCount, SHORT{1}), S_OK);
         Set(detached.get(), 1, Var::Dispatch(c.objects[0].get()));
         Set(c.objects[0].get(), 1, Var::Dispatch(detached.get()));
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    {
      Content content = MakeContent(c.objects, 3);
      // A caller's value in the cycle: let go when its object goes.
      Set(content.objects[0].get(), 3, UnknownOf(&probe));
      c.link(content);
      ASSERT_EQ(probe.refs, 2u);
    }  // the caller lets go of the store and of every object
    EXPECT_EQ(probe.refs, 1u) << "the object holding the probe was not freed";
    EXPECT_EQ(CanUnloadNow(), S_OK) << "an object of the cycle outlived its store";
  }
}

TEST(CycleTest, WhatACallerStillHoldsKeepsEveryValue) {
  Probe kept_probe, freed_probe;
  Ptr held;
  {
    Content c = MakeContent(4);
    // 1 <-> 2 with 2 -> 3 (3 holds nothing): the caller keeps 1. 4 holds itself.
    Refer(c, 0, 1);
    Refer(c, 1, 0);
    Refer(c, 1, 2, 2);
    Set(c.objects[2].get(), 1, UnknownOf(&kept_probe));
    Refer(c, 3, 3);
    Set(c.objects[3].get(), 2, UnknownOf(&freed_probe));
    held = std::move(c.objects[0]);
  }
  EXPECT_EQ(freed_probe.refs, 1u) << "the object nobody holds kept its values";
  EXPECT_EQ(kept_probe.refs, 2u) << "an object reachable from a held one lost a value";
  {
    // 1 -> 2 -> 1 and 2 -> 3 still stand, read through the caller's object.
    Var two = ValueAt(held.get(), 1);
    ASSERT_EQ(two->vt, VT_DISPATCH);
    Var back = ValueAt(two->pdispVal, 1);
    ASSERT_EQ(back->vt, VT_DISPATCH);
    EXPECT_EQ(static_cast<void*>(back->pdispVal), static_cast<void*>(held.get()));
    Var three = ValueAt(two->pdispVal, 2);
    ASSERT_EQ(three->vt, VT_DISPATCH);
    Var probe_value = ValueAt(three->pdispVal, 1);
    EXPECT_EQ(probe_value->vt, VT_UNKNOWN);
    // With the store gone, breaking the cycle is the caller's.
    Set(two->pdispVal, 1, Var());
  }
  held.reset();
  EXPECT_EQ(kept_probe.refs, 1u);
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

TEST(CycleTest, ALoadedFileWithReferencesIsFreedWithItsStore) {
  Str json;
  {
    Content c = MakeContent(3);
    Refer(c, 0, 1);
    Refer(c, 1, 2);
    Refer(c, 2, 0);
    Refer(c, 1, 1, 2);
    ASSERT_EQ(Call(c.store.get(), kExportJson, json.put()), S_OK);
  }
  ASSERT_EQ(CanUnloadNow(), S_OK);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "loaded into a new store" : "loaded over content with cycles");
    Ptr store;
    ASSERT_EQ(Create(kClsidKestrum, kIidKestrum2, store.put_void()), S_OK);
    Probe probe;
    if (round == 1) {
      // What the load replaces: a cycle holding a caller's value.
      AddNew(store.get(), 0, 0);
      AddNew(store.get(), 1, 1);
      Ptr object = Current(store.get());
      ASSERT_EQ(Call(object.get(), kPutCount, SHORT{2}), S_OK);
      Set(object.get(), 1, Var::Dispatch(object.get()));
      Set(object.get(), 2, UnknownOf(&probe));
    }
    ASSERT_EQ(Call(store.get(), kImportJson, json.get()), S_OK);
    EXPECT_EQ(probe.refs, 1u) << "the replaced content was not freed";
    EXPECT_EQ(Read(store.get(), kTypeCount), 1);
    store.reset();
    EXPECT_EQ(CanUnloadNow(), S_OK) << "a loaded object outlived its store";
  }
}

TEST(CycleTest, DeleteFreesWhatItRemovesWhenNothingElseHoldsIt) {
  struct Case {
    const char* name;
    std::function<void(Content&)> link;
    std::vector<std::pair<SHORT, SHORT>> deletes;  // type, object
    bool freed;
  };
  const Case cases[] = {
      {"an object that refers to itself", [](Content& c) { Refer(c, 0, 0); }, {{1, 1}}, true},
      {"a type whose objects refer to each other",
       [](Content& c) {
         Refer(c, 0, 1);
         Refer(c, 1, 0);
       },
       {{1, 0}},
       true},
      {"one of a pair, the other still in the store",
       [](Content& c) {
         Refer(c, 0, 1);
         Refer(c, 1, 0);
       },
       {{1, 1}},
       false},
      {"both of a pair, one Delete after the other",
       [](Content& c) {
         Refer(c, 0, 1);
         Refer(c, 1, 0);
       },
       {{1, 1}, {1, 1}},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Probe probe;
    Content content = MakeContent(2);
    c.link(content);
    Set(content.objects[0].get(), 2, UnknownOf(&probe));
    content.objects.clear();  // only the store holds them now
    for (const auto& [type, object] : c.deletes) {
      VARIANT_BOOL ok = 0;
      ASSERT_EQ(Call(content.store.get(), kDelete, type, object, &ok), S_OK);
      ASSERT_EQ(ok, VARIANT_TRUE);
    }
    EXPECT_EQ(probe.refs, c.freed ? 1u : 2u);
    content.store.reset();
    EXPECT_EQ(probe.refs, 1u);
    EXPECT_EQ(CanUnloadNow(), S_OK);
  }
}

TEST(CycleTest, ACallersReleaseThatCallsBackDuringTheStoresRelease) {
  // Object 1 holds the probe and itself: nothing else holds it. Objects 2
  // and 3 hold each other, and the caller holds 2 until the probe goes; the
  // probe's Release then writes into 2 and 3 and lets 2 go.
  Probe probe;
  Content c = MakeContent(3);
  Refer(c, 0, 0);
  Set(c.objects[0].get(), 2, UnknownOf(&probe));
  Refer(c, 1, 2);
  Refer(c, 2, 1);
  Ptr held = std::move(c.objects[1]);
  Ptr third = std::move(c.objects[2]);
  c.objects.clear();
  bool called = false;
  probe.on_call = [&](FakeCall call) {
    if (call != FakeCall::kRelease || called) return;
    called = true;
    Set(held.get(), 2, Var::Str(u"written while the store goes"));
    Set(third.get(), 2, Var::Dispatch(held.get()));
    Var read = ValueAt(held.get(), 1);
    EXPECT_EQ(read->vt, VT_DISPATCH);
    held.reset();
    third.reset();
  };
  c.store.reset();
  // Object 1's values were let go as the store went.
  EXPECT_TRUE(called);
  EXPECT_EQ(probe.refs, 1u);
  EXPECT_FALSE(held);
  // 2 and 3 became garbage during that Release: freed in a later round.
  EXPECT_EQ(CanUnloadNow(), S_OK);
}

}  // namespace
}  // namespace client
