// Lookups across the user's registry and the machine-wide ones of
// XDG_DATA_DIRS: the first file that holds the record answers.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>

#include <optional>
#include <string>
#include <vector>

#include "automation/runtime.h"
#include "test_library.h"
#include "test_support.h"

namespace automation::testing {
namespace {

const char kCounter[] = "{6B1D2E40-3333-4A2B-9C01-000000000003}";
const char kOther[] = "{6B1D2E40-4444-4A2B-9C01-000000000004}";
const char kProgId[] = "Shared.Name";

struct Record {
  const char* clsid;
  const char* progid;  // null: none
  std::string server;
};

// A file's content: absent, damaged, or these records.
struct File {
  enum { kAbsent, kDamaged, kRecords } state = kAbsent;
  std::vector<Record> records;
};

File Records(std::vector<Record> records) { return {File::kRecords, std::move(records)}; }
const File kAbsent{};
const File kDamaged{File::kDamaged, {}};

void Put(const std::string& path, const File& file) {
  if (file.state == File::kAbsent) return;
  if (file.state == File::kDamaged) {
    WriteFile(path, "automation-registry 1\n[class x\n");
    return;
  }
  std::string text = "automation-registry 1\n";
  for (const Record& r : file.records) {
    text += std::string("[class ") + r.clsid + "]\n";
    if (r.progid != nullptr) text += std::string("ProgID=") + r.progid + "\n";
    text += "InprocServer=" + r.server + "\n";
  }
  WriteFile(path, text + "end\n");
}

std::string FakeServer() {
  char resolved[PATH_MAX];
  return realpath(FAKE_SERVER_PATH, resolved) != nullptr ? resolved : FAKE_SERVER_PATH;
}

TEST(MachineRegistryTest, TheUsersFileAnswersFirstThenEachMachineFolderInOrder) {
  const std::string fake = FakeServer();
  const std::string missing = "/nonexistent/missing.so";
  struct Case {
    const char* name;
    File user, machine0, machine1;
    HRESULT progid_hr;
    std::optional<GUID> progid_clsid;  // what the shared ProgID names
    HRESULT create_hr;                 // creating kCLSID_Counter
  } cases[] = {
      {"nothing registered anywhere", kAbsent, kAbsent, kAbsent, CO_E_CLASSSTRING, {},
       REGDB_E_CLASSNOTREG},
      {"only the last machine folder", kAbsent, kAbsent,
       Records({{kCounter, kProgId, fake}}), S_OK, kCLSID_Counter, S_OK},
      {"the user's record wins, even a broken one", Records({{kCounter, kProgId, missing}}),
       Records({{kCounter, kProgId, fake}}), kAbsent, S_OK, kCLSID_Counter, CO_E_DLLNOTFOUND},
      {"an earlier machine folder wins over a later one", kAbsent,
       Records({{kOther, kProgId, fake}}), Records({{kCounter, kProgId, fake}}), S_OK,
       kCLSID_Other, S_OK},
      {"the user's other records do not hide the machine's", Records({{kOther, "User.Own", fake}}),
       kAbsent, Records({{kCounter, kProgId, fake}}), S_OK, kCLSID_Counter, S_OK},
      {"a damaged machine file behind the answer is never read",
       Records({{kCounter, kProgId, fake}}), kDamaged, kAbsent, S_OK, kCLSID_Counter, S_OK},
      {"a damaged machine file on the way fails clearly", Records({}), kDamaged,
       Records({{kCounter, kProgId, fake}}), REGDB_E_READREGDB, {}, REGDB_E_READREGDB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedDataHome home;
    Put(home.registry(), c.user);
    Put(home.machine_registry(0), c.machine0);
    Put(home.machine_registry(1), c.machine1);

    ::testing::internal::CaptureStderr();
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"Shared.Name", &clsid), c.progid_hr);
    if (c.progid_clsid) {
      EXPECT_EQ(clsid, *c.progid_clsid);
    }
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kCLSID_Counter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              c.create_hr);
    if (object != nullptr) object->Release();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.create_hr == REGDB_E_READREGDB) {
      EXPECT_NE(err.find(home.machine_registry(0) + " is damaged"), std::string::npos) << err;
    }
    if (c.create_hr == CO_E_DLLNOTFOUND) {
      EXPECT_NE(err.find(missing), std::string::npos) << err;
    }
    CoFreeUnusedLibraries();
  }
}

TEST(MachineRegistryTest, TypeLibrariesAreLookedUpInTheSameOrder) {
  const std::string fake = FakeServer();
  const std::string record = "[typelib {6B1D2E40-1111-4A2B-9C01-000000000001} 7.0]\nPath=";
  ScopedDataHome home;
  WriteFile(home.machine_registry(1), "automation-registry 1\n" + record + fake + "\nend\n");
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadRegTypeLib(kTestLibId, 7, 0, 0, &lib), S_OK);
  lib->Release();

  // The user's record of the same library wins, here one that cannot load.
  WriteFile(home.registry(),
            "automation-registry 1\n" + record + home.root() + "/missing.so\nend\n");
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(LoadRegTypeLib(kTestLibId, 7, 0, 0, &lib), TYPE_E_CANTLOADLIBRARY);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing.so"), std::string::npos);
}

}  // namespace
}  // namespace automation::testing
