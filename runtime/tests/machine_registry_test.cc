// Lookups across the user's registry and the machine-wide ones of
// XDG_DATA_DIRS: the first file that holds the record answers.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

#include "automation/runtime.h"
#include "test_library.h"
#include "test_support.h"

namespace automation::testing {
namespace {

// The text forms of kClsidCounter and kClsidOther; the cases below compare lookups of these
// records with those constants.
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
  // Writes nothing and removes nothing, so it relies on the fresh data home each case starts with.
  if (file.state == File::kAbsent) return;
  if (file.state == File::kDamaged) {
    // Damaged in two ways: the section heading has no closing bracket and the final "end" line is
    // missing.
    WriteFile(path, "automation-registry 1\n[class x\n");
    return;
  }
  // Builds the header, a section for each record and a closing "end". A record without a ProgID
  // simply leaves that line out.
  std::string text = "automation-registry 1\n";
  for (const Record& r : file.records) {
    text += std::string("[class ") + r.clsid + "]\n";
    if (r.progid != nullptr) text += std::string("ProgID=") + r.progid + "\n";
    text += "InprocServer=" + r.server + "\n";
  }
  WriteFile(path, text + "end\n");
}

// Gives the path with its links resolved, or the path as built when that fails.
std::string FakeServer() {
  char resolved[PATH_MAX];
  return realpath(FAKE_SERVER_PATH, resolved) != nullptr ? resolved : FAKE_SERVER_PATH;
}

TEST(MachineRegistryTest, TheUsersFileAnswersFirstThenEachMachineFolderInOrder) {
  const std::string fake = FakeServer();
  const std::string missing = "/nonexistent/missing.so";
  // Each case runs two separate lookups, ProgID to class and class to server, and they may be
  // answered by different files. In "an earlier machine folder wins" the shared name gives
  // kClsidOther from the first folder, yet creating kClsidCounter succeeds from the second, as the
  // first has no record of that class.
  struct Case {
    const char* name;
    File user, machine0, machine1;
    HRESULT progid_hr;
    // Empty where the lookup fails, and then the returned class id is not checked.
    std::optional<GUID> progid_clsid;  // what the shared ProgID names
    HRESULT create_hr;                 // creating kClsidCounter
  } cases[] = {
      {"nothing registered anywhere",
       kAbsent,
       kAbsent,
       kAbsent,
       CO_E_CLASSSTRING,
       {},
       REGDB_E_CLASSNOTREG},
      {"only the last machine folder", kAbsent, kAbsent, Records({{kCounter, kProgId, fake}}), S_OK,
       kClsidCounter, S_OK},
      {"the user's record wins, even a broken one", Records({{kCounter, kProgId, missing}}),
       Records({{kCounter, kProgId, fake}}), kAbsent, S_OK, kClsidCounter, CO_E_DLLNOTFOUND},
      {"an earlier machine folder wins over a later one", kAbsent,
       Records({{kOther, kProgId, fake}}), Records({{kCounter, kProgId, fake}}), S_OK, kClsidOther,
       S_OK},
      {"the user's other records do not hide the machine's", Records({{kOther, "User.Own", fake}}),
       kAbsent, Records({{kCounter, kProgId, fake}}), S_OK, kClsidCounter, S_OK},
      {"a damaged machine file behind the answer is never read",
       Records({{kCounter, kProgId, fake}}), kDamaged, kAbsent, S_OK, kClsidCounter, S_OK},
      {"a damaged machine file on the way fails clearly",
       Records({}),
       kDamaged,
       Records({{kCounter, kProgId, fake}}),
       REGDB_E_READREGDB,
       {},
       REGDB_E_READREGDB},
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
    EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              c.create_hr);
    if (object != nullptr) object->Release();
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.create_hr == REGDB_E_READREGDB) {
      // The message has to name the damaged file, which shows that the search stopped there and
      // did not go on to the good record in the second folder.
      EXPECT_NE(err.find(home.machine_registry(0) + " is damaged"), std::string::npos) << err;
    }
    if (c.create_hr == CO_E_DLLNOTFOUND) {
      // The missing path appears only in the user's record, so finding it in the message shows
      // that the lookup did not fall back to the machine's working one.
      EXPECT_NE(err.find(missing), std::string::npos) << err;
    }
    // Lets the server be unloaded before the next case, so that no case depends on a library an
    // earlier one loaded.
    CoFreeUnusedLibraries();
  }
}

TEST(MachineRegistryTest, TypeLibrariesAreLookedUpInTheSameOrder) {
  const std::string fake = FakeServer();
  const std::string record = "[typelib {6B1D2E40-1111-4A2B-9C01-000000000001} 7.0]\nPath=";
  ScopedDataHome home;
  // Only the last machine folder has the record, so the load below has to pass the user's file and
  // the first folder, both absent.
  WriteFile(home.machine_registry(1), "automation-registry 1\n" + record + fake + "\nend\n");
  ITypeLib* lib = nullptr;
  ASSERT_EQ(LoadRegTypeLib(kTestLibId, 7, 0, 0, &lib), S_OK);
  lib->Release();

  // The user's record of the same library wins, here one that cannot load.
  WriteFile(home.registry(),
            "automation-registry 1\n" + record + home.root() + "/missing.so\nend\n");
  ::testing::internal::CaptureStderr();
  // The good machine record is still in place; a load that fails through the user's record must
  // not go on to it.
  EXPECT_EQ(LoadRegTypeLib(kTestLibId, 7, 0, 0, &lib), TYPE_E_CANTLOADLIBRARY);
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("missing.so"), std::string::npos);
}

// What a user other than the file's owner makes of a machine-wide file: one
// a package installed (root's) is trusted, another user's is not.
TEST(MachineRegistryTest, AnotherUserTrustsOnlyRootsOrTheirOwnMachineFile) {
  if (geteuid() != 0) GTEST_SKIP() << "reading as another user needs root";
  constexpr uid_t kReader = 65534;  // nobody
  // kReader - 1 stands for a third user, neither root nor the reader. The last case shows that
  // root's ownership is not enough when others may write to the file.
  struct Case {
    uid_t owner;
    mode_t mode;
    HRESULT hr;
  } cases[] = {
      {0, 0644, S_OK},
      {kReader, 0644, S_OK},
      {kReader - 1, 0644, REGDB_E_READREGDB},
      {0, 0666, REGDB_E_READREGDB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("owner " + std::to_string(c.owner) + ", mode " + std::to_string(c.mode));
    ScopedDataHome home;
    Put(home.machine_registry(0), Records({{kCounter, kProgId, FakeServer()}}));
    // The reader must be able to pass through each of these folders; otherwise the lookup could
    // fail for want of access and not because of the file's owner or mode.
    for (const std::string& path :
         {home.root(), home.machine(0), home.machine(0) + "/automation"})
      ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    ASSERT_EQ(chown(home.machine_registry(0).c_str(), c.owner, 0), 0);
    ASSERT_EQ(chmod(home.machine_registry(0).c_str(), c.mode), 0);

    // The child can give up root and change its environment without touching the test process,
    // which needs root again for the next case.
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("XDG_DATA_HOME", "/nonexistent/home", 1);  // the reader has no file of their own
      if (setgid(kReader) != 0 || setuid(kReader) != 0) _exit(100);
      CLSID clsid{};
      const HRESULT hr = CLSIDFromProgID(u"Shared.Name", &clsid);
      // Three codes, so that the parent can tell a refusal (1) from an unexpected result (2); 100
      // above means the change of user failed. Since the parent accepts only 0 or 1, neither 2 nor
      // 100 can pass for a refusal.
      _exit(hr == S_OK ? 0 : hr == REGDB_E_READREGDB ? 1 : 2);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.hr == S_OK ? 0 : 1);
  }
}

}  // namespace
}  // namespace automation::testing
