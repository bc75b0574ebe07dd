// Creation by class and program identifier, against the fake server.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "automation/runtime.h"
#include "fake_object.h"
#include "test_library.h"
#include "test_support.h"

namespace automation::testing {
namespace {

// Exercises creation by class, lookup by program identifier, unloading of modules and the text
// form of GUIDs. The fixture's tests either let the fake server register itself or write the
// registry text by hand to get a missing, damaged or misleading entry. Whether a module is loaded
// is a fact about the whole process, so objects must be released before a test can expect an
// unload, and the fixture frees unused libraries when each test ends.
const char kEmptyRegistry[] = "automation-registry 1\nend\n";

// Builds a registry with a single class. The closing `end` line matters: a test below leaves it
// out to get a damaged file.
std::string ClassRecord(const char* clsid, const std::string& module) {
  return std::string("automation-registry 1\n[class ") + clsid + "]\nInprocServer=" + module +
         "\nend\n";
}

// RTLD_NOLOAD yields a handle only if the module is already in the process, so asking does not
// load it. The handle still counts as a reference and is closed at once; otherwise the question
// itself would keep the module loaded.
bool IsLoaded(const char* path) {
  void* handle = dlopen(path, RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

class CreationTest : public ::testing::Test {
 protected:
  // The module is held only by a local object, so that it can be gone again when a test starts
  // creating. A failed ASSERT here leaves this function alone, and the calling test goes on.
  void Register() {
    ServerModule server(FAKE_SERVER_PATH);
    ASSERT_EQ(server.Call("DllRegisterServer"), S_OK);
  }
  // The destructor's body runs before home_ is destroyed, so modules are freed while the data home
  // still exists.
  ~CreationTest() override { CoFreeUnusedLibraries(); }

  ScopedDataHome home_;
};

TEST_F(CreationTest, ArgumentErrorsComeFirst) {
  Register();
  int sentinel = 0;
  // Starts as a non-null address, so the nullptr checks below show that a failed creation clears
  // it.
  void* out = &sentinel;
  EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, nullptr),
            E_POINTER);
  automation_testing::FakeUnknown outer;  // an aggregating outer object, which creation refuses
  EXPECT_EQ(CoCreateInstance(kClsidCounter, &outer, CLSCTX_INPROC_SERVER, IID_IUnknown, &out),
            CLASS_E_NOAGGREGATION);
  EXPECT_EQ(out, nullptr);
  // The refusal must not keep a reference to the outer object.
  EXPECT_EQ(outer.refs, 1u);
  out = &sentinel;
  // The class is registered, so the error comes from asking for a local server alone.
  EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_LOCAL_SERVER, IID_IUnknown, &out),
            REGDB_E_CLASSNOTREG);
  EXPECT_EQ(out, nullptr);
}

TEST_F(CreationTest, UnregisteredOrBrokenRegistrationsFail) {
  void* out = nullptr;
  // No registry file at all, then a registry without the class.
  EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_ALL, IID_IUnknown, &out),
            REGDB_E_CLASSNOTREG);
  WriteFile(home_.registry(), kEmptyRegistry);
  EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_ALL, IID_IUnknown, &out),
            REGDB_E_CLASSNOTREG);

  // The record breaks off without its `end` line, so creation reports an unreadable registry
  // rather than an unregistered class.
  WriteFile(home_.registry(), "automation-registry 1\n[class {6B1D2E40-3333-4A2B-9C01-000000000003}]\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_ALL, IID_IUnknown, &out),
            REGDB_E_READREGDB);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("is damaged"), std::string::npos);

  // The record is well formed this time and only the module is absent, which gives a different
  // error and a message naming the file.
  WriteFile(home_.registry(), ClassRecord("{6B1D2E40-3333-4A2B-9C01-000000000003}",
                                          home_.root() + "/missing.so"));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_ALL, IID_IUnknown, &out),
            CO_E_DLLNOTFOUND);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing.so"), std::string::npos);

  // A library without DllGetClassObject: the runtime itself.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<const void*>(&SysAllocString), &info), 0);
  char runtime[PATH_MAX];
  // dli_fname may be relative to the working directory, so the record gets the resolved path.
  ASSERT_NE(realpath(info.dli_fname, runtime), nullptr);
  WriteFile(home_.registry(), ClassRecord("{6B1D2E40-3333-4A2B-9C01-000000000003}", runtime));
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_ALL, IID_IUnknown, &out),
            CO_E_ERRORINDLL);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("DllGetClassObject"), std::string::npos);
  EXPECT_EQ(out, nullptr);
}

TEST_F(CreationTest, CreatesThroughTheFactoryAndCallsTheSlots) {
  Register();
  ICounter* counter = nullptr;
  ASSERT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, kIidCounter,
                             reinterpret_cast<void**>(&counter)),
            S_OK);
  ASSERT_NE(counter, nullptr);
  EXPECT_EQ(counter->put_Count(40), S_OK);
  VARIANT_BOOL done = 0;
  VARIANT extra;
  VariantInit(&extra);
  // The 40 set above and the 2 added here give the 42 read back below.
  EXPECT_EQ(counter->Add(2, nullptr, extra, &done), S_OK);
  EXPECT_EQ(done, VARIANT_TRUE);
  SHORT count = 0;
  EXPECT_EQ(counter->get_Count(&count), S_OK);
  EXPECT_EQ(count, 42);

  // A second instance is independent and comes from the same loaded module.
  IDispatch* second = nullptr;
  ASSERT_EQ(CoCreateInstance(kClsidOther, nullptr, CLSCTX_ALL, IID_IDispatch,
                             reinterpret_cast<void**>(&second)),
            S_OK);
  SHORT second_count = -1;
  // static_cast checks nothing at run time: this relies on the object behind the IDispatch pointer
  // being an ICounter.
  EXPECT_EQ(static_cast<ICounter*>(second)->get_Count(&second_count), S_OK);
  EXPECT_EQ(second_count, 0);
  {
    ServerModule same(FAKE_SERVER_PATH);
    auto* live = same.Get<long()>("FakeServerObjectCount");
    ASSERT_NE(live, nullptr);
    // Both objects are still held, so the module's own count is 2; a separate copy of the module
    // would not have counted them.
    EXPECT_EQ(live(), 2);
  }
  second->Release();
  counter->Release();

  void* none = &count;
  EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_ALL, IID_ITypeLib, &none),
            E_NOINTERFACE);
  EXPECT_EQ(none, nullptr);
}

TEST_F(CreationTest, UnusedModulesAreUnloadedOnlyWhenTheySaySo) {
  Register();
  // Without this, the later checks could not show that creation is what loaded the module.
  ASSERT_FALSE(IsLoaded(FAKE_SERVER_PATH));
  IUnknown* object = nullptr;
  ASSERT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_ALL, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  EXPECT_TRUE(IsLoaded(FAKE_SERVER_PATH));
  // An object is still alive, so the module has to stay: its vtable and code live there.
  CoFreeUnusedLibraries();
  EXPECT_TRUE(IsLoaded(FAKE_SERVER_PATH));
  object->Release();
  CoFreeUnusedLibraries();
  EXPECT_FALSE(IsLoaded(FAKE_SERVER_PATH));
  // It loads again on the next creation.
  ASSERT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_ALL, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  object->Release();
}

// A thread's unloading gives back only what its own creations loaded: the
// last Release of another thread's object may still be running in the module.
TEST_F(CreationTest, EachThreadFreesTheLibrariesItsOwnCreationsLoaded) {
  Register();
  std::mutex mutex;
  std::condition_variable changed;
  int step = 0;  // 1: the other thread created and released; 2: it may free
  // The condition is tested under the lock, so an advance made before the wait begins is not
  // missed.
  auto wait_for = [&](int wanted) {
    std::unique_lock<std::mutex> lock(mutex);
    changed.wait(lock, [&] { return step >= wanted; });
  };
  auto advance = [&](int to) {
    std::lock_guard<std::mutex> lock(mutex);
    step = to;
    changed.notify_all();
  };
  // Written by the other thread without holding the lock. Reading it is in order only after
  // wait_for(1), which the write precedes through the mutex; the flag below is read after join for
  // the same reason.
  HRESULT created = E_FAIL;
  // Starts as true, so the final check passes only if the other thread really saw the module gone.
  bool loaded_after_own_free = true;
  std::thread other([&] {
    IUnknown* object = nullptr;
    created = CoCreateInstance(kClsidCounter, nullptr, CLSCTX_ALL, IID_IUnknown,
                               reinterpret_cast<void**>(&object));
    if (object != nullptr) object->Release();
    advance(1);
    wait_for(2);
    CoFreeUnusedLibraries();
    loaded_after_own_free = IsLoaded(FAKE_SERVER_PATH);
  });
  wait_for(1);
  EXPECT_EQ(created, S_OK);
  CoFreeUnusedLibraries();  // this thread loaded nothing
  // The module's only object is already released, yet it stays, because another thread's creation
  // loaded it.
  EXPECT_TRUE(IsLoaded(FAKE_SERVER_PATH));
  advance(2);
  other.join();
  EXPECT_FALSE(loaded_after_own_free);

  // A thread that ends frees what it may.
  std::thread([] {
    IUnknown* object = nullptr;
    if (CoCreateInstance(kClsidCounter, nullptr, CLSCTX_ALL, IID_IUnknown,
                         reinterpret_cast<void**>(&object)) == S_OK)
      object->Release();
  }).join();
  // That thread did not call CoFreeUnusedLibraries, so the unload must have come from its ending.
  EXPECT_FALSE(IsLoaded(FAKE_SERVER_PATH));
}

TEST_F(CreationTest, ProgramIdentifiers) {
  CLSID clsid{};
  // No registry file exists yet; that counts as an unknown name, not as a read error.
  EXPECT_EQ(CLSIDFromProgID(u"Testlib.clsCounter", &clsid), CO_E_CLASSSTRING);
  // Another class held the name before: the new registration takes it over.
  WriteFile(home_.registry(),
            "automation-registry 1\n[class {11111111-2222-3333-4444-555555555555}]\n"
            "ProgID=testlib.clscounter\nInprocServer=/old.so\nend\n");
  // The record has the name in lower case, so this also shows that letter case is ignored.
  EXPECT_EQ(CLSIDFromProgID(u"Testlib.clsCounter", &clsid), S_OK);
  EXPECT_EQ(clsid.Data1, 0x11111111u);
  Register();

  // The identifier is compared only where S_OK is expected. Text in braces is read as the
  // identifier itself, with hex digits in either case. The last two are refused: one has eleven
  // digits in its final group instead of twelve, the other ends in zz.
  struct Case {
    const char16_t* progid;
    HRESULT hr;
    GUID clsid;
  } cases[] = {
      {u"Testlib.clsCounter", S_OK, kClsidCounter},
      {u"testlib.CLSCOUNTER", S_OK, kClsidCounter},
      {u"Testlib.clsOther", S_OK, kClsidOther},
      {u"Testlib.clsMissing", CO_E_CLASSSTRING, {}},
      {u"", CO_E_CLASSSTRING, {}},
      {u"{6B1D2E40-3333-4A2B-9C01-000000000003}", S_OK, kClsidCounter},
      {u"{99999999-3333-4a2b-9c01-0000000000ff}",
       S_OK,
       {0x99999999, 0x3333, 0x4A2B, {0x9C, 0x01, 0, 0, 0, 0, 0, 0xFF}}},
      {u"{6B1D2E40-3333-4A2B-9C01-00000000003}", CO_E_CLASSSTRING, {}},
      {u"{6B1D2E40-3333-4A2B-9C01-0000000000zz}", CO_E_CLASSSTRING, {}},
  };
  for (const Case& c : cases) {
    // Narrowing each char16_t to char loses nothing here, as the names are plain ASCII.
    SCOPED_TRACE(std::string(c.progid, c.progid + std::char_traits<char16_t>::length(c.progid)));
    CLSID found{};
    EXPECT_EQ(CLSIDFromProgID(c.progid, &found), c.hr);
    if (c.hr == S_OK) {
      EXPECT_EQ(found, c.clsid);
    }
  }
  // Null arguments give E_INVALIDARG here, unlike the E_POINTER that CoCreateInstance returns for
  // a null output.
  EXPECT_EQ(CLSIDFromProgID(nullptr, &clsid), E_INVALIDARG);
  EXPECT_EQ(CLSIDFromProgID(u"Testlib.clsCounter", nullptr), E_INVALIDARG);

  // A damaged file must be reported as such, not as an unknown name. The message is captured but
  // its text is not checked.
  WriteFile(home_.registry(), "damaged\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(CLSIDFromProgID(u"Testlib.clsCounter", &clsid), REGDB_E_READREGDB);
  ::testing::internal::GetCapturedStderr();
}

TEST(GuidTextTest, RoundTrip) {
  OLECHAR text[39];
  // 32 digits, 4 hyphens and 2 braces make 38 characters, and the terminating null makes 39. The
  // result counts the null, so a buffer of 38 is one short and gives 0.
  EXPECT_EQ(StringFromGUID2(kClsidCounter, text, 39), 39);
  EXPECT_EQ(std::u16string(text), u"{6B1D2E40-3333-4A2B-9C01-000000000003}");
  EXPECT_EQ(StringFromGUID2(kClsidCounter, text, 38), 0);
  CLSID parsed{};
  // Parses the buffer after the refused call above, so that call must have left the text intact.
  EXPECT_EQ(CLSIDFromString(text, &parsed), S_OK);
  EXPECT_EQ(parsed, kClsidCounter);
  // The braces are required: the same digits without them are refused.
  EXPECT_EQ(CLSIDFromString(u"6B1D2E40-3333-4A2B-9C01-000000000003", &parsed), CO_E_CLASSSTRING);
}

}  // namespace
}  // namespace automation::testing
