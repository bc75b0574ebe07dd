// Callers' code run in the middle of an operation: a value's QueryInterface,
// AddRef or Release, or the box presenter, changes the store that called it.
// Every case must stay memory-safe (the suite runs under ASan), leave the
// store consistent, balance the references it took, and give the answer the
// store's header promises.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fake_object.h"
#include "tavelind/tavelind.h"

namespace tavelind {
namespace {

enum class Callback { kQueryInterface, kAddRef, kRelease, kPresenter };
enum class Operation {
  kSearch,
  kCopyType,
  kCopyObject,
  kMove,
  kCountPut,
  kSetPropertyValue,
  kChoose,
  kDelete,
  kPutCurrent
};
enum class Mutation { kDeleteType, kDeleteObject, kShrink, kGrow, kReleaseReferences };

const char* Name(Callback c) {
  switch (c) {
    case Callback::kQueryInterface: return "QueryInterface";
    case Callback::kAddRef: return "AddRef";
    case Callback::kRelease: return "Release";
    case Callback::kPresenter: return "Presenter";
  }
  return "?";
}
const char* Name(Operation o) {
  switch (o) {
    case Operation::kSearch: return "Search";
    case Operation::kCopyType: return "CopyType";
    case Operation::kCopyObject: return "CopyObject";
    case Operation::kMove: return "Move";
    case Operation::kCountPut: return "CountPut";
    case Operation::kSetPropertyValue: return "SetPropertyValue";
    case Operation::kChoose: return "Choose";
    case Operation::kDelete: return "Delete";
    case Operation::kPutCurrent: return "PutCurrent";
  }
  return "?";
}
const char* Name(Mutation m) {
  switch (m) {
    case Mutation::kDeleteType: return "DeleteType";
    case Mutation::kDeleteObject: return "DeleteObject";
    case Mutation::kShrink: return "Shrink";
    case Mutation::kGrow: return "Grow";
    case Mutation::kReleaseReferences: return "ReleaseReferences";
  }
  return "?";
}

using automation_testing::FakeCall;
using automation_testing::FakeUnknown;

// A caller's object that runs `action` once, from the first call of the
// armed kind. Its count starts at 1, its own; it checks that nobody releases
// more than it was given.
class Hook : public FakeUnknown {
 public:
  Hook() : FakeUnknown({IID_IUnknown}) {
    kept = 1;
    on_call = [this](FakeCall call) {
      switch (call) {
        case FakeCall::kQueryInterface: return Fire(Callback::kQueryInterface);
        case FakeCall::kAddRef: return Fire(Callback::kAddRef);
        case FakeCall::kRelease: return Fire(Callback::kRelease);
        case FakeCall::kInvoke: return;
      }
    };
  }

  void Fire(Callback kind) {
    if (!armed || kind != on) return;
    armed = false;
    fired = true;
    action();
  }

  bool armed = false;
  bool fired = false;
  Callback on = Callback::kRelease;
  std::function<void()> action;
};

// Installs a presenter that answers OK and fires the hook's presenter callback.
class HookPresenter {
 public:
  explicit HookPresenter(Hook* hook) : hook_(hook) {
    previous_ = AutomationSetMessageBoxPresenter(&Present, this, &previous_context_);
  }
  ~HookPresenter() { AutomationSetMessageBoxPresenter(previous_, previous_context_, nullptr); }
  HookPresenter(const HookPresenter&) = delete;
  HookPresenter& operator=(const HookPresenter&) = delete;

 private:
  static int Present(void* context, const OLECHAR*, const OLECHAR*, UINT) {
    static_cast<HookPresenter*>(context)->hook_->Fire(Callback::kPresenter);
    return IDOK;
  }

  Hook* hook_;
  AutomationMessageBoxPresenter previous_ = nullptr;
  void* previous_context_ = nullptr;
};

// Type 1: a [hook, plain] · z (count 0) · b [found, hook];
// type 2: c ["c"]. The cursor holds a detached object whose one value is the
// hook, so every write of the cursor releases the hook once.
struct World {
  explicit World(Hook* hook) {
    store = clsKestrum::Create();
    store->AddNew();
    a = AddObject({Variant::Object(hook), Variant::Object(&plain)});
    z = AddObject({});
    b = AddObject({Variant::Object(&found), Variant::Object(hook)});
    store->AddNew();
    AddObject({Variant(u"c")});
    Ref<clsObject> detached = clsObject::Create();
    detached->CurrentObjectPropertyCount(1);
    detached->SetPropertyValue(Variant::Object(hook), 1);
    store->clsObject(std::move(detached));
  }

  Ref<clsObject> AddObject(std::initializer_list<Variant> values) {
    store->AddNew(0, -1);
    Ref<clsObject> object = store->clsObject();
    if (values.size() == 0) return object;
    object->CurrentObjectPropertyCount(static_cast<int16_t>(values.size()));
    int16_t p = 1;
    for (const Variant& v : values) object->SetPropertyValue(v, p++);
    return object;
  }

  // Plain callers' objects with no callbacks; `found` is what Search looks for.
  FakeUnknown plain{IID_IUnknown};
  FakeUnknown found{IID_IUnknown};
  Ref<clsKestrum> store;
  Ref<clsObject> a, z, b;  // the test's own references to type 1's objects
};

struct Case {
  Callback callback;
  Operation operation;
  Mutation mutation;
};

std::string Label(const Case& c) {
  return std::string(Name(c.callback)) + " x " + Name(c.operation) + " x " + Name(c.mutation);
}

// The object an operation works on, and the one the mutation changes: z when
// the presenter is the callback (its count 0 is what shows a box), else a.
Ref<clsObject>& Subject(World& w, Callback c) { return c == Callback::kPresenter ? w.z : w.a; }

// The cursor's positions and counts agree with the content (its object need
// not: a written current object leaves them as they were), and every
// reachable property reads (out-of-bounds reads fail under ASan).
void ExpectConsistent(const clsKestrum& store) {
  const auto& types = store.types();
  EXPECT_EQ(store.TypeCount(), types.Count());
  const int16_t t = store.CurrentTypeIndex();
  if (t == 0) {
    EXPECT_EQ(store.CurrentObjectIndex(), 0);
    EXPECT_EQ(store.CurrentTypeObjectsCount(), 0);
  } else {
    ASSERT_LE(t, types.Count());
    const auto& objects = types.Item(t).objects();
    EXPECT_EQ(store.CurrentTypeObjectsCount(), objects.Count());
    EXPECT_LE(store.CurrentObjectIndex(), objects.Count());
  }
  for (int i = 1; i <= types.Count(); ++i) {
    const auto& objects = types.Item(i).objects();
    for (int j = 1; j <= objects.Count(); ++j) {
      const StoredObject& object = objects.Item(j);
      for (int16_t p = 1; p <= object.CurrentObjectPropertyCount(); ++p) {
        (void)object.PropertyNameAt(p);
        (void)object.PropertyValueAt(p).vt();
      }
    }
  }
}

// Callers' code gets control only where the store is whole.
void Mutate(World& w, Mutation m, const Ref<clsObject>& subject) {
  if (w.store) ExpectConsistent(*w.store);
  switch (m) {
    case Mutation::kDeleteType: w.store->Delete(1, 0); break;
    case Mutation::kDeleteObject: w.store->Delete(1, subject == w.a ? 1 : 2); break;
    case Mutation::kShrink: subject->CurrentObjectPropertyCount(1); break;
    case Mutation::kGrow: subject->CurrentObjectPropertyCount(8); break;
    case Mutation::kReleaseReferences:
      // Only the running call keeps the store and its objects alive now.
      w.store = nullptr;
      w.a = nullptr;
      w.z = nullptr;
      w.b = nullptr;
      break;
  }
}

bool ChangesTheWalk(Mutation m) { return m != Mutation::kReleaseReferences; }

void RunCase(const Case& c) {
  SCOPED_TRACE(Label(c));
  Hook hook;
  HookPresenter presenter(&hook);
  {
    World w(&hook);
    Ref<clsObject> subject = Subject(w, c.callback);
    clsKestrum* store = w.store.get();
    const int16_t types_before = store->TypeCount();
    if (c.operation == Operation::kDelete) {
      // b, then only in the store, is removed while the cursor stands on z.
      store->Choose(1, 2);
      w.b = nullptr;
    }
    hook.on = c.callback;
    hook.action = [&w, &c, subject] { Mutate(w, c.mutation, subject); };
    hook.armed = true;
    const bool kept = c.mutation != Mutation::kReleaseReferences;
    // Reads through `store` below only while `kept`: otherwise it may be gone.
    switch (c.operation) {
      case Operation::kSearch: {
        const int16_t hit = store->Search(Variant::Object(&w.found));
        if (ChangesTheWalk(c.mutation)) {
          EXPECT_EQ(hit, 0) << "a walk changed under it ends as a miss";
          EXPECT_EQ(store->CurrentTypeIndex(), 0);
          EXPECT_EQ(store->CurrentObjectIndex(), 0);
        } else {
          EXPECT_EQ(hit, 1);
        }
        break;
      }
      case Operation::kCopyType:
      case Operation::kCopyObject: {
        const bool by_type = c.operation == Operation::kCopyType;
        const int16_t source = subject == w.a ? 1 : 2;
        const bool ok = store->Copy(1, source, 0, 0, by_type ? u"" : u"OnlyObjectIndex");
        if (ChangesTheWalk(c.mutation)) {
          EXPECT_FALSE(ok) << "a copy whose source changed under it fails";
          EXPECT_EQ(store->ErrorCode(), 11);
          EXPECT_EQ(store->CurrentTypeIndex(), 0);
          const int16_t deleted = c.mutation == Mutation::kDeleteType ? 1 : 0;
          EXPECT_EQ(store->TypeCount(), types_before - deleted) << "no duplicate went in";
          if (c.mutation != Mutation::kDeleteType) {
            EXPECT_EQ(store->types().Item(1).objects().Count(),
                      c.mutation == Mutation::kDeleteObject ? 2 : 3);
          }
        } else {
          EXPECT_TRUE(ok);
        }
        break;
      }
      case Operation::kMove:
        EXPECT_TRUE(store->Move(1, 1, 0, 3, u"OnlyObjectIndex"));
        break;
      case Operation::kCountPut: {
        const int16_t count = c.callback == Callback::kPresenter ? 0 : 5;
        subject->CurrentObjectPropertyCount(count);
        int16_t expected = count;
        if (c.mutation == Mutation::kShrink) expected = 1;
        if (c.mutation == Mutation::kGrow) expected = 8;
        EXPECT_EQ(subject->CurrentObjectPropertyCount(), expected) << "the later write wins";
        if (expected > 0) {
          EXPECT_TRUE(subject->GetPropertyValue(expected).is_empty());
        }
        break;
      }
      case Operation::kSetPropertyValue: {
        subject->SetPropertyValue(Variant(u"new"), 1);
        const bool rebuilt = c.mutation == Mutation::kShrink || c.mutation == Mutation::kGrow;
        if (subject->CurrentObjectPropertyCount() > 0) {
          const Variant value = subject->GetPropertyValue(1);
          if (rebuilt) {
            EXPECT_TRUE(value.is_empty()) << "rebuilt after the value went in";
          } else {
            EXPECT_EQ(value.string(), u"new");
          }
        }
        break;
      }
      case Operation::kChoose:
        if (c.callback == Callback::kPresenter) {
          EXPECT_FALSE(store->Choose(1, 1, Variant(u"neither Missing nor Null")));
        } else {
          EXPECT_TRUE(store->Choose(1, 3));
        }
        break;
      case Operation::kDelete:
        EXPECT_TRUE(store->Delete(1, 3));
        break;
      case Operation::kPutCurrent:
        store->clsObject(clsObject::Create());
        break;
    }
    EXPECT_TRUE(hook.fired) << "the case never reached its callback";
    if (kept) ExpectConsistent(*store);
    hook.action = nullptr;  // it holds the subject
  }
  EXPECT_EQ(hook.refs, 1u) << "every reference the store took is given back";
}

// The callbacks each operation reaches in the world above.
std::vector<Case> Cases() {
  const std::pair<Callback, Operation> pairs[] = {
      {Callback::kQueryInterface, Operation::kSearch},
      {Callback::kRelease, Operation::kSearch},
      {Callback::kAddRef, Operation::kCopyType},
      {Callback::kPresenter, Operation::kCopyType},
      {Callback::kAddRef, Operation::kCopyObject},
      {Callback::kPresenter, Operation::kCopyObject},
      {Callback::kRelease, Operation::kMove},
      {Callback::kRelease, Operation::kCountPut},
      {Callback::kPresenter, Operation::kCountPut},
      {Callback::kRelease, Operation::kSetPropertyValue},
      {Callback::kPresenter, Operation::kSetPropertyValue},
      {Callback::kRelease, Operation::kChoose},
      {Callback::kPresenter, Operation::kChoose},
      {Callback::kRelease, Operation::kDelete},
      {Callback::kRelease, Operation::kPutCurrent},
  };
  const Mutation mutations[] = {Mutation::kDeleteType, Mutation::kDeleteObject, Mutation::kShrink,
                                Mutation::kGrow, Mutation::kReleaseReferences};
  std::vector<Case> cases;
  for (const auto& [callback, operation] : pairs)
    for (Mutation m : mutations) cases.push_back({callback, operation, m});
  return cases;
}

class Reentrancy : public ::testing::TestWithParam<Case> {};

TEST_P(Reentrancy, StaysSafeAndConsistent) { RunCase(GetParam()); }

INSTANTIATE_TEST_SUITE_P(CallbackOperationMutation, Reentrancy, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return std::string(Name(info.param.callback)) + "_" +
                                  Name(info.param.operation) + "_" + Name(info.param.mutation);
                         });

}  // namespace
}  // namespace tavelind
