// Saving and loading through _clsKestrum2, as any caller reaches them: its
// slots 20 to 23, and IDispatch::Invoke by name. Failures arrive as the
// documented statuses early bound, and as DISP_E_EXCEPTION with that status
// in EXCEPINFO.scode and the error's own text late bound.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "server.h"

namespace client {
namespace {

namespace fs = std::filesystem;

constexpr HRESULT kFileNotFound = static_cast<HRESULT>(0x80030002);
constexpr HRESULT kPathNotFound = static_cast<HRESULT>(0x80030003);
constexpr HRESULT kAccessDenied = static_cast<HRESULT>(0x80070005);
constexpr HRESULT kDamaged = static_cast<HRESULT>(0x80070570);
// The type mismatch: an unsavable value gives it, as does a comparison that cannot be made.
constexpr HRESULT kTypeMismatch = static_cast<HRESULT>(0x800A000D);

constexpr DISPID kSaveId = 0x6003000E;
constexpr DISPID kLoadId = 0x6003000F;
constexpr DISPID kExportJsonId = 0x60030010;
constexpr DISPID kImportJsonId = 0x60030011;
constexpr WORD kMethod = DISPATCH_METHOD | DISPATCH_PROPERTYGET;

Ptr NewStore2() {
  Ptr p;
  EXPECT_EQ(Create(kClsidKestrum, kIidKestrum2, p.put_void()), S_OK);
  return p;
}

std::u16string Utf16(const std::string& s) {
  std::u16string out;
  for (unsigned char c : s) out += static_cast<char16_t>(c);  // the test's paths are ASCII
  return out;
}

class PersistenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/tavelind-persistence-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  std::string PathIn(const std::string& name) const { return (dir_ / name).string(); }

  // Two types: the first with two objects, the second with one whose
  // properties hold one value of several kinds and a reference to the
  // first object. The cursor ends on the second object of type 1.
  static void Fill(void* store) {
    AddNew(store, 0, 0);
    AddNew(store, 1, 1);
    SetProperties(store, {{u"name", Var::Str(u"first")}, {u"size", Var::I4(-7)}});
    Ptr first = Current(store);
    AddNew(store, 1, 2);
    SetProperties(store, {{u"name", Var::Str(std::u16string(u"nul\0inside", 10))},
                          {u"ok", Var::Bool(true)}});
    AddNew(store, 0, 0);
    AddNew(store, 2, 1);
    SetProperties(store, {{u"pi", Var::R8(3.25)},
                          {u"none", Var::Null()},
                          {u"link", Var::Dispatch(first.get())}});
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(Call(store, kChoose, SHORT{1}, SHORT{2}, *Var::Missing(), &ok), S_OK);
  }

  static void SetProperties(void* store,
                            const std::vector<std::pair<std::u16string, Var>>& properties) {
    Ptr object = Current(store);
    ASSERT_EQ(Call(object.get(), kPutCount, static_cast<SHORT>(properties.size())), S_OK);
    SHORT i = 1;
    for (auto& [name, value] : properties) {
      Str text(name);
      ASSERT_EQ(Call(object.get(), kSetPropertyName, text.get(), i), S_OK);
      ASSERT_EQ(Call(object.get(), kSetPropertyValue, *value, i), S_OK);
      ++i;
    }
  }

  // What Fill put in, read back through the slots.
  static void ExpectFilled(void* store) {
    EXPECT_EQ(Read(store, kTypeCount), 2);
    EXPECT_EQ(Read(store, kCurrentTypeIndex), 1);
    EXPECT_EQ(Read(store, kCurrentObjectIndex), 2);
    EXPECT_EQ(Read(store, kCurrentTypeObjectsCount), 2);
    Ptr second = Current(store);
    Var name;
    ASSERT_EQ(Call(second.get(), kGetPropertyValue, SHORT{1}, name.get()), S_OK);
    EXPECT_EQ(name.str(), std::u16string_view(u"nul\0inside", 10));

    VARIANT_BOOL ok = 0;
    ASSERT_EQ(Call(store, kChoose, SHORT{1}, SHORT{1}, *Var::Missing(), &ok), S_OK);
    Ptr first = Current(store);
    ASSERT_EQ(Call(store, kChoose, SHORT{2}, SHORT{1}, *Var::Missing(), &ok), S_OK);
    Ptr third = Current(store);
    Var pi, none, link;
    ASSERT_EQ(Call(third.get(), kGetPropertyValue, SHORT{1}, pi.get()), S_OK);
    ASSERT_EQ(Call(third.get(), kGetPropertyValue, SHORT{2}, none.get()), S_OK);
    ASSERT_EQ(Call(third.get(), kGetPropertyValue, SHORT{3}, link.get()), S_OK);
    EXPECT_EQ(pi->vt, VT_R8);
    EXPECT_EQ(pi->dblVal, 3.25);
    EXPECT_EQ(none->vt, VT_NULL);
    ASSERT_EQ(link->vt, VT_DISPATCH);
    // The reference names the loaded first object: one identity.
    Ptr a, b;
    ASSERT_EQ(QueryInterface(link->pdispVal, IID_IUnknown, a.put_void()), S_OK);
    ASSERT_EQ(QueryInterface(first.get(), IID_IUnknown, b.put_void()), S_OK);
    EXPECT_EQ(a.get(), b.get());
  }

  fs::path dir_;
};

// The early-bound way: slots 20 and 21 of _clsKestrum2.
TEST_F(PersistenceTest, SavedThroughTheSlotsLoadsIntoAnotherStore) {
  Ptr store = NewStore2();
  ASSERT_TRUE(store);
  Fill(store.get());
  // A name beyond ASCII reaches the file system as UTF-8.
  const Str file(Utf16(dir_.string()) + u"/\u4ed3\u5e93 shop.tvs");
  ASSERT_EQ(Call(store.get(), kSave, file.get()), S_OK);
  ASSERT_TRUE(fs::exists(dir_ / "\xe4\xbb\x93\xe5\xba\x93 shop.tvs"));

  Ptr again = NewStore2();
  AddNew(again.get(), 0, 0);  // content that the load replaces
  ASSERT_EQ(Call(again.get(), kLoad, file.get()), S_OK);
  ExpectFilled(again.get());
}

// The late-bound way, members found by name in any letter case.
TEST_F(PersistenceTest, SavedAndLoadedThroughInvoke) {
  Ptr store = NewStore2();
  Fill(store.get());
  std::vector<DISPID> ids;
  ASSERT_EQ(IdsOfNames(store.get(), {u"SAVE"}, &ids), S_OK);
  EXPECT_EQ(ids[0], kSaveId);
  ASSERT_EQ(IdsOfNames(store.get(), {u"load", u"filename"}, &ids), S_OK);
  EXPECT_EQ(ids[0], kLoadId);
  EXPECT_EQ(ids[1], 0);

  const Var file = Var::Str(Utf16(PathIn("late.tvs")));
  Outcome saved;
  Invoke(store.get(), kSaveId, kMethod, {&file}, &saved);
  ASSERT_EQ(saved.hr, S_OK);
  EXPECT_EQ(saved.result->vt, VT_EMPTY);

  Ptr again = NewStore2();
  Outcome loaded;
  Invoke(again.get(), kLoadId, kMethod, {&file}, &loaded);
  ASSERT_EQ(loaded.hr, S_OK);
  ExpectFilled(again.get());

  Outcome missing;  // the file name is not optional
  Invoke(again.get(), kLoadId, kMethod, {}, &missing);
  EXPECT_EQ(missing.hr, DISP_E_PARAMNOTOPTIONAL);
}

TEST_F(PersistenceTest, JsonRoundTripsThroughSlotsAndInvoke) {
  Ptr store = NewStore2();
  Fill(store.get());
  Str json;
  ASSERT_EQ(Call(store.get(), kExportJson, json.put()), S_OK);
  ASSERT_FALSE(json.view().empty());
  Ptr again = NewStore2();
  ASSERT_EQ(Call(again.get(), kImportJson, json.get()), S_OK);
  ExpectFilled(again.get());

  Outcome exported;
  Invoke(store.get(), kExportJsonId, kMethod, {}, &exported);
  ASSERT_EQ(exported.hr, S_OK);
  ASSERT_EQ(exported.result->vt, VT_BSTR);
  EXPECT_EQ(exported.result.str(), json.view());
  const Var text = Var::Str(exported.result.str());
  Ptr third = NewStore2();
  Outcome imported;
  Invoke(third.get(), kImportJsonId, kMethod, {&text}, &imported);
  ASSERT_EQ(imported.hr, S_OK);
  ExpectFilled(third.get());

  EXPECT_EQ(Call(store.get(), kExportJson, static_cast<BSTR*>(nullptr)), E_POINTER);
}

// Every failure, early bound and late bound: the status, the store left as
// it was, and a description that says more than the status.
TEST_F(PersistenceTest, FailuresGiveTheirStatusAndLeaveTheStore) {
  Ptr store = NewStore2();
  Fill(store.get());
  const std::string damaged = PathIn("damaged.tvs");
  std::ofstream(damaged, std::ios::binary) << "not a store at all";
  const std::string cut = PathIn("cut.tvs");
  {
    const Str good(Utf16(PathIn("good.tvs")));
    ASSERT_EQ(Call(store.get(), kSave, good.get()), S_OK);
    const auto size = fs::file_size(PathIn("good.tvs"));
    fs::copy_file(PathIn("good.tvs"), cut);
    fs::resize_file(cut, size / 2);
  }
  fs::create_directory(PathIn("folder"));
  ASSERT_EQ(mkfifo(PathIn("fifo").c_str(), 0600), 0);
  // A load that waited on the FIFO would end the test here rather than hang.
  alarm(60);
  const std::u16string nul_name = Utf16(PathIn("a.tvs")) + std::u16string(u"\0.png", 5);

  struct Case {
    const char* what;
    int slot;
    DISPID id;
    std::u16string argument;
    HRESULT status;
    std::u16string described;  // a part of the description
  };
  const std::u16string folder = Utf16(PathIn("folder"));
  const Case cases[] = {
      {"load a missing file", kLoad, kLoadId, Utf16(PathIn("none.tvs")), kFileNotFound,
       u"none.tvs"},
      {"save into a missing folder", kSave, kSaveId, Utf16(PathIn("no/such.tvs")), kPathNotFound,
       u"such.tvs"},
      {"save over a folder", kSave, kSaveId, folder, kAccessDenied, u"folder"},
      {"load a folder", kLoad, kLoadId, folder, kAccessDenied, u"folder"},
      {"load a file that is no store", kLoad, kLoadId, Utf16(damaged), kDamaged, u""},
      {"load a file cut short", kLoad, kLoadId, Utf16(cut), kDamaged, u""},
      {"import text that is no JSON", kImportJson, kImportJsonId, u"{not json", kDamaged, u""},
      {"import JSON that is no store", kImportJson, kImportJsonId, u"[1, 2, 3]", kDamaged, u""},
      {"import a lone surrogate", kImportJson, kImportJsonId, u"\"\xD800\"", kDamaged, u""},
      {"save under a name no file can have", kSave, kSaveId, Utf16(PathIn("a")) + u"\xD800",
       E_INVALIDARG, u"surrogate"},
      {"save under a name holding a NUL", kSave, kSaveId, nul_name, E_INVALIDARG, u"NUL"},
      {"load under a name holding a NUL", kLoad, kLoadId, nul_name, E_INVALIDARG, u"NUL"},
      {"save over a FIFO", kSave, kSaveId, Utf16(PathIn("fifo")), kAccessDenied, u"FIFO"},
      {"load a FIFO", kLoad, kLoadId, Utf16(PathIn("fifo")), kAccessDenied, u"FIFO"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Str argument(c.argument);
    EXPECT_EQ(Call(store.get(), c.slot, argument.get()), c.status);

    const Var by_name = Var::Str(c.argument);
    Outcome late;
    Invoke(store.get(), c.id, kMethod, {&by_name}, &late);
    EXPECT_EQ(late.hr, DISP_E_EXCEPTION);
    EXPECT_EQ(late.excep.scode, c.status);
    ASSERT_NE(late.excep.bstrDescription, nullptr);
    const std::u16string_view description(late.excep.bstrDescription,
                                          SysStringLen(late.excep.bstrDescription));
    EXPECT_NE(description, u"Automation error");
    EXPECT_NE(description.find(c.described), std::u16string_view::npos)
        << "description without " << std::string(c.described.begin(), c.described.end());

    ExpectFilled(store.get());  // a failed load changed nothing
    VARIANT_BOOL ok = 0;
    ASSERT_EQ(Call(store.get(), kChoose, SHORT{1}, SHORT{2}, *Var::Missing(), &ok), S_OK);
  }
  alarm(0);
  EXPECT_FALSE(fs::exists(PathIn("no")));
  EXPECT_FALSE(fs::exists(PathIn("a.tvs")));
  EXPECT_TRUE(fs::is_fifo(PathIn("fifo")));
}

// A value that names the store itself cannot be saved: nothing is written,
// early or late bound, as a file or as JSON.
TEST_F(PersistenceTest, AnUnsavableValueWritesNothing) {
  Ptr store = NewStore2();
  AddNew(store.get(), 0, 0);
  AddNew(store.get(), 1, 1);
  SetProperties(store.get(), {{u"self", Var::Dispatch(store.get())}});
  const std::string path = PathIn("never.tvs");
  const Str file(Utf16(path));
  EXPECT_EQ(Call(store.get(), kSave, file.get()), kTypeMismatch);
  Str json;
  EXPECT_EQ(Call(store.get(), kExportJson, json.put()), kTypeMismatch);
  EXPECT_EQ(json.get(), nullptr);

  const Var by_name = Var::Str(Utf16(path));
  Outcome late;
  Invoke(store.get(), kSaveId, kMethod, {&by_name}, &late);
  EXPECT_EQ(late.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(late.excep.scode, kTypeMismatch);
  EXPECT_FALSE(fs::exists(path));
  EXPECT_TRUE(fs::is_empty(dir_));  // no temporary file left either

  // The cycle through the store's own value is broken before it goes.
  Ptr object = Current(store.get());
  ASSERT_EQ(Call(object.get(), kSetPropertyValue, *Var::Null(), SHORT{1}), S_OK);
}

// A description belongs to the call that failed: a later failure of
// another kind describes itself, not an earlier file error.
TEST_F(PersistenceTest, ADescriptionDoesNotOutliveItsCall) {
  Ptr store = NewStore2();
  AddNew(store.get(), 0, 0);
  AddNew(store.get(), 1, 1);
  SetProperties(store.get(), {{u"name", Var::Str(u"x")}});
  const Str missing(Utf16(PathIn("none.tvs")));
  ASSERT_EQ(Call(store.get(), kLoad, missing.get()), kFileNotFound);  // early bound: no one takes the text

  const Var item = Var::Dispatch(store.get());  // cannot be compared with a string
  Outcome mismatch;
  Invoke(store.get(), 0x6003000B, kMethod, {&item}, &mismatch);  // Search
  ASSERT_EQ(mismatch.hr, DISP_E_EXCEPTION);
  EXPECT_EQ(mismatch.excep.scode, kTypeMismatch);
  ASSERT_NE(mismatch.excep.bstrDescription, nullptr);
  EXPECT_EQ(std::u16string_view(mismatch.excep.bstrDescription), u"Type mismatch");
}

// _clsKestrum stays what it was: its own pointer, its own members only,
// and its slots reach the same store.
TEST_F(PersistenceTest, TheOlderInterfaceIsStillAnswered) {
  Ptr store = NewStore2();
  Ptr base;
  ASSERT_EQ(QueryInterface(store.get(), kIidKestrum, base.put_void()), S_OK);
  AddNew(base.get(), 0, 0);
  EXPECT_EQ(Read(store.get(), kTypeCount), 1);

  Ptr back, unknown_a, unknown_b;
  ASSERT_EQ(QueryInterface(base.get(), kIidKestrum2, back.put_void()), S_OK);
  EXPECT_EQ(back.get(), store.get());
  ASSERT_EQ(QueryInterface(base.get(), IID_IUnknown, unknown_a.put_void()), S_OK);
  ASSERT_EQ(QueryInterface(store.get(), IID_IUnknown, unknown_b.put_void()), S_OK);
  EXPECT_EQ(unknown_a.get(), unknown_b.get());

  std::vector<DISPID> ids;
  EXPECT_EQ(IdsOfNames(base.get(), {u"Save"}, &ids), DISP_E_UNKNOWNNAME);
  const Var file = Var::Str(Utf16(PathIn("old.tvs")));
  Outcome old;
  Invoke(base.get(), kSaveId, kMethod, {&file}, &old);
  EXPECT_EQ(old.hr, DISP_E_MEMBERNOTFOUND);
  Outcome count;
  Invoke(base.get(), 0x68030004, kMethod, {}, &count);  // TypeCount
  ASSERT_EQ(count.hr, S_OK);
  EXPECT_EQ(count.result->iVal, 1);
}

}  // namespace
}  // namespace client
