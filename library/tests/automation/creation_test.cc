// Creation by class identifier, identity, reference counting, class objects
// and unloading.
#include <gtest/gtest.h>

#include "server.h"

namespace client {
namespace {

// One row per creatable class. The tests of CreationTest run once for each row, so what they check
// has to hold for both classes.
struct Class {
  const char* name;
  GUID clsid;
  GUID iid;
};
const Class kClasses[] = {{"clsKestrum", kClsidKestrum, kIidKestrum},
                          {"clsObject", kClsidObject, kIidObject}};

class CreationTest : public ::testing::TestWithParam<Class> {};

// Each interface is asked of the one obtained before it, so the queries also have to work from
// IDispatch and not just from IUnknown.
TEST_P(CreationTest, AnswersItsInterfacesWithOneIdentity) {
  const Class& c = GetParam();
  Ptr unknown, dispatch, own;
  ASSERT_EQ(Create(c.clsid, IID_IUnknown, unknown.put_void()), S_OK);
  ASSERT_EQ(QueryInterface(unknown.get(), IID_IDispatch, dispatch.put_void()), S_OK);
  ASSERT_EQ(QueryInterface(dispatch.get(), c.iid, own.put_void()), S_OK);
  // The identity is the same through whichever interface it is asked for.
  for (void* from : {unknown.get(), dispatch.get(), own.get()}) {
    Ptr identity;
    ASSERT_EQ(QueryInterface(from, IID_IUnknown, identity.put_void()), S_OK);
    // COM compares objects by their IUnknown pointer, so all three routes must give the same
    // address.
    EXPECT_EQ(identity.get(), unknown.get());
  }

  // Interfaces the object does not have.
  for (const GUID& iid :
       {IID_IClassFactory, kIidOther, c.clsid, c.iid == kIidKestrum ? kIidObject : kIidKestrum}) {
    // Starts as a non-null value, so the check for null below proves that the failing call cleared
    // it.
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(QueryInterface(own.get(), iid, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_EQ(QueryInterface(own.get(), IID_IUnknown, nullptr), E_POINTER);
}

// Raw pointers are used because the test releases by hand. Creation gives 1, the query 2 and
// AddRef 3. `own` is then released twice though it was obtained once, which works only if both
// pointers share a count.
TEST_P(CreationTest, OneCountWhicheverInterfaceIsHeld) {
  const Class& c = GetParam();
  void* own = nullptr;
  ASSERT_EQ(Create(c.clsid, c.iid, &own), S_OK);
  void* dispatch = nullptr;
  ASSERT_EQ(QueryInterface(own, IID_IDispatch, &dispatch), S_OK);
  EXPECT_EQ(AddRef(dispatch), 3u);
  EXPECT_EQ(Release(own), 2u);
  EXPECT_EQ(Release(own), 1u);
  EXPECT_EQ(Release(dispatch), 0u);
}

TEST_P(CreationTest, EachCreationIsANewInstance) {
  const Class& c = GetParam();
  Ptr a, b;
  ASSERT_EQ(Create(c.clsid, c.iid, a.put_void()), S_OK);
  ASSERT_EQ(Create(c.clsid, c.iid, b.put_void()), S_OK);
  // Both instances are still held here, so a reused address cannot make them look alike.
  EXPECT_NE(a.get(), b.get());
}

TEST_P(CreationTest, ClassObjectRefusesAggregationAndUnknownInterfaces) {
  const Class& c = GetParam();
  Ptr factory;
  ASSERT_EQ(ClassObject(c.clsid, factory.put_void()), S_OK);
  Ptr outer;
  ASSERT_EQ(Create(c.clsid, IID_IUnknown, outer.put_void()), S_OK);
  void* out = reinterpret_cast<void*>(0x1);
  // Slot 3 is CreateInstance. IID_IUnknown is the one interface an aggregating caller may ask for,
  // so the refusal is due to the outer object alone.
  EXPECT_EQ(Call(factory.get(), 3, static_cast<IUnknown*>(outer.get()), &IID_IUnknown, &out),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  // Set again, because the call above has already left null in it.
  out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(Call(factory.get(), 3, static_cast<IUnknown*>(nullptr), &kIidOther, &out),
            E_NOINTERFACE);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(Call(factory.get(), 3, static_cast<IUnknown*>(nullptr), &IID_IUnknown,
                 static_cast<void**>(nullptr)),
            E_POINTER);
}

// The names become test name suffixes, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Classes, CreationTest, ::testing::ValuesIn(kClasses),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegistrationTest, ProgramIdentifiersNameTheClasses) {
  const std::pair<const char16_t*, GUID> names[] = {{u"Tavelind.clsKestrum", kClsidKestrum},
                                                    {u"Tavelind.clsObject", kClsidObject}};
  for (const auto& [progid, clsid] : names) {
    CLSID found{};
    ASSERT_EQ(CLSIDFromProgID(progid, &found), S_OK);
    EXPECT_TRUE(found == clsid);
    Ptr instance;
    EXPECT_EQ(Create(found, IID_IDispatch, instance.put_void()), S_OK);
  }
}

// Registration is shared with the other tests, so it has to be restored before this one ends. The
// checks in between are EXPECTs, which let the test go on to Register(true) when they fail.
TEST(RegistrationTest, UnregisteredClassesCannotBeCreated) {
  ASSERT_EQ(Register(false), S_OK);
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(Create(kClsidKestrum, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
  CLSID found{};
  EXPECT_LT(CLSIDFromProgID(u"Tavelind.clsObject", &found), 0);
  ASSERT_EQ(Register(true), S_OK);
  Ptr instance;
  EXPECT_EQ(Create(kClsidKestrum, IID_IUnknown, instance.put_void()), S_OK);
}

// The same refusal as from the class object, but reached through CoCreateInstance.
TEST(RegistrationTest, AggregationIsRefused) {
  Ptr outer;
  ASSERT_EQ(Create(kClsidObject, IID_IUnknown, outer.put_void()), S_OK);
  void* out = reinterpret_cast<void*>(0x1);
  EXPECT_EQ(CoCreateInstance(kClsidKestrum, static_cast<IUnknown*>(outer.get()),
                             CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
}

TEST(ClassObjectTest, UnknownClassIsNotAvailable) {
  void* out = reinterpret_cast<void*>(0x1);
  // An interface identifier is passed where a class identifier belongs, so no class matches.
  EXPECT_EQ(ClassObject(kIidKestrum, &out), CLASS_E_CLASSNOTAVAILABLE);
  EXPECT_EQ(out, nullptr);
}

TEST(UnloadTest, OnlyWhenNoInstanceAndNoLockIsAlive) {
  // Instances left over from earlier tests would spoil every check below, so the test stops here
  // if there are any.
  ASSERT_EQ(CanUnloadNow(), S_OK);

  // A store's object outlives the store, and keeps the library in use.
  Ptr store = NewStore();
  ASSERT_TRUE(store);
  EXPECT_EQ(CanUnloadNow(), S_FALSE);
  Ptr object;
  ASSERT_EQ(Call(store.get(), kGetClsObject, object.put_void()), S_OK);
  store.reset();
  // The store has been released, so only the object can be keeping the library in use.
  EXPECT_EQ(CanUnloadNow(), S_FALSE);
  SHORT count = -1;
  EXPECT_EQ(Call(object.get(), kGetCount, &count), S_OK);
  EXPECT_EQ(count, 0);
  // The runtime asks the library whether it may go, and has to keep it while the object is alive.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded());
  object.reset();
  EXPECT_EQ(CanUnloadNow(), S_OK);

  // A server lock, and only a balanced one.
  Ptr factory;
  ASSERT_EQ(ClassObject(kClsidKestrum, factory.put_void()), S_OK);
  // Slot 4 is LockServer.
  EXPECT_EQ(Call(factory.get(), 4, BOOL{1}), S_OK);
  EXPECT_EQ(CanUnloadNow(), S_FALSE);
  EXPECT_EQ(Call(factory.get(), 4, BOOL{0}), S_OK);
  // The factory is still held here, so a class object alone does not keep the library in use.
  EXPECT_EQ(CanUnloadNow(), S_OK);
  EXPECT_EQ(Call(factory.get(), 4, BOOL{0}), S_OK);  // one unlock too many
  EXPECT_EQ(Call(factory.get(), 4, BOOL{1}), S_OK);
  // The surplus unlock must not take the count below zero: from -1 this lock would only reach 0,
  // and the library would seem free.
  EXPECT_EQ(CanUnloadNow(), S_FALSE);
  EXPECT_EQ(Call(factory.get(), 4, BOOL{0}), S_OK);
  EXPECT_EQ(CanUnloadNow(), S_OK);

  // With nothing alive the runtime lets the library go, and loads it again on demand.
  factory.reset();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLoaded());
  Ptr again = NewStore();
  EXPECT_TRUE(again);
  EXPECT_TRUE(IsLoaded());
}

}  // namespace
}  // namespace client
