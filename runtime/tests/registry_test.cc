// Registration through the fake server's entry points, into a temporary
// XDG_DATA_HOME.
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "automation/server.h"
#include "test_library.h"
#include "test_support.h"

namespace automation::testing {
namespace {

const char kHeader[] =
    "automation-registry 1\n"
    "# Classes and type libraries of in-process automation servers, kept by the\n"
    "# automation runtime. One [kind id] section per record, Key=Value lines, then \"end\".\n";

std::string FakeServerPath() {
  char resolved[PATH_MAX];
  return realpath(FAKE_SERVER_PATH, resolved) != nullptr ? resolved : FAKE_SERVER_PATH;
}

std::string ExpectedRecords(const std::string& path) {
  return "\n[class {6B1D2E40-3333-4A2B-9C01-000000000003}]\n"
         "ProgID=Testlib.clsCounter\n"
         "Name=clsCounter\n"
         "InprocServer=" + path + "\n"
         "ThreadingModel=Apartment\n"
         "TypeLib={6B1D2E40-1111-4A2B-9C01-000000000001}\n"
         "Version=7.0\n"
         "\n[class {6B1D2E40-4444-4A2B-9C01-000000000004}]\n"
         "ProgID=Testlib.clsOther\n"
         "Name=clsOther\n"
         "InprocServer=" + path + "\n"
         "ThreadingModel=Apartment\n"
         "TypeLib={6B1D2E40-1111-4A2B-9C01-000000000001}\n"
         "Version=7.0\n"
         "\n[typelib {6B1D2E40-1111-4A2B-9C01-000000000001} 7.0]\n"
         "Name=Testlib\n"
         "Locale=0x409\n"
         "Path=" + path + "\n";
}

// Records of some other server, in the form the runtime writes them.
const char kForeignRecords[] =
    "\n[class {11111111-2222-3333-4444-555555555555}]\n"
    "ProgID=Other.Thing\n"
    "InprocServer=/opt/other/libthing.so\n"
    "\n[future-kind anything goes]\n"
    "Key=kept\n";

class RegistryTest : public ::testing::Test {
 protected:
  ScopedDataHome home_;
  ServerModule server_{FAKE_SERVER_PATH};
};

TEST_F(RegistryTest, RegisterWritesEveryClassAndTheTypeLibrary) {
  ASSERT_TRUE(server_.loaded());
  ASSERT_EQ(server_.Call("DllRegisterServer"), S_OK);
  EXPECT_EQ(ReadFile(home_.registry()),
            std::string(kHeader) + ExpectedRecords(FakeServerPath()) + "end\n");
}

TEST_F(RegistryTest, RegisteringAgainChangesNothing) {
  ASSERT_EQ(server_.Call("DllRegisterServer"), S_OK);
  const auto first = ReadFile(home_.registry());
  ASSERT_EQ(server_.Call("DllRegisterServer"), S_OK);
  EXPECT_EQ(ReadFile(home_.registry()), first);
}

TEST_F(RegistryTest, UnregisterLeavesTheRegistryAsItWas) {
  // Without other records the file goes away again, and its lock with it.
  ASSERT_EQ(server_.Call("DllRegisterServer"), S_OK);
  ASSERT_EQ(server_.Call("DllUnregisterServer"), S_OK);
  EXPECT_FALSE(ReadFile(home_.registry()).has_value());
  EXPECT_TRUE(std::filesystem::is_empty(home_.root() + "/automation"));
  // Unregistering what is not registered is no failure and writes nothing.
  ASSERT_EQ(server_.Call("DllUnregisterServer"), S_OK);
  EXPECT_FALSE(ReadFile(home_.registry()).has_value());

  // Other servers' records, and kinds this runtime does not know, stay as they are.
  const std::string before = std::string(kHeader) + kForeignRecords + "end\n";
  WriteFile(home_.registry(), before);
  ASSERT_EQ(server_.Call("DllRegisterServer"), S_OK);
  EXPECT_EQ(ReadFile(home_.registry()),
            std::string(kHeader) + kForeignRecords + ExpectedRecords(FakeServerPath()) + "end\n");
  ASSERT_EQ(server_.Call("DllUnregisterServer"), S_OK);
  EXPECT_EQ(ReadFile(home_.registry()), before);
}

TEST_F(RegistryTest, DamagedOrTruncatedFileIsAClearFailureAndStaysUntouched) {
  ASSERT_EQ(server_.Call("DllRegisterServer"), S_OK);
  const std::string good = *ReadFile(home_.registry());
  const std::string damaged[] = {
      good.substr(0, good.size() - 4),  // the trailer is missing
      good.substr(0, good.size() / 2),  // cut in the middle of a line
      "",                               // cut to nothing
      "\177ELF binary garbage\n",
      good.substr(0, 200) + "\n\n" + good.substr(200),  // a line broken in two
  };
  for (const std::string& text : damaged) {
    SCOPED_TRACE(text.substr(0, 80));
    WriteFile(home_.registry(), text);
    for (const char* entry : {"DllRegisterServer", "DllUnregisterServer"}) {
      ::testing::internal::CaptureStderr();
      EXPECT_EQ(server_.Call(entry), REGDB_E_READREGDB);
      const std::string message = ::testing::internal::GetCapturedStderr();
      EXPECT_NE(message.find("automation: the registry file " + home_.registry() + " is damaged"),
                std::string::npos)
          << message;
      EXPECT_EQ(ReadFile(home_.registry()), text);
    }
  }
}

TEST_F(RegistryTest, RewriteReplacesTheFileAndLeavesNoTemporary) {
  ASSERT_EQ(server_.Call("DllRegisterServer"), S_OK);
  const std::string first = *ReadFile(home_.registry());
  struct stat before{};
  ASSERT_EQ(stat(home_.registry().c_str(), &before), 0);
  // A reader that opened the old file keeps reading all of it.
  std::ifstream reader(home_.registry(), std::ios::binary);
  ASSERT_EQ(server_.Call("DllUnregisterServer"), S_OK);
  ASSERT_EQ(server_.Call("DllRegisterServer"), S_OK);
  struct stat after{};
  ASSERT_EQ(stat(home_.registry().c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  std::ostringstream old_text;
  old_text << reader.rdbuf();
  EXPECT_EQ(old_text.str(), first);
  EXPECT_FALSE(std::filesystem::exists(home_.registry() + ".new"));
}

// The description of process p's server in round r: its own class and its
// own type library, so that every round's records can be told apart.
struct RoundServer {
  AutomationTypeDesc type;
  AutomationLibraryDesc library;
  RoundServer(int p, int r) : type(kTestTypes[1]), library(kTestLibrary) {
    type.guid.Data4[6] = static_cast<uint8_t>(p);
    type.guid.Data4[7] = static_cast<uint8_t>(r);
    type.progid = nullptr;
    library.libid.Data4[6] = static_cast<uint8_t>(p);
    library.libid.Data4[7] = static_cast<uint8_t>(r);
    library.types = &type;
    library.type_count = 1;
  }
};

std::string GuidText(const GUID& guid) {
  OLECHAR text[40];
  const int length = StringFromGUID2(guid, text, 40);
  std::string out;
  for (int i = 0; i + 1 < length; ++i) out += static_cast<char>(text[i]);
  return out;
}

TEST_F(RegistryTest, ConcurrentRegisteringAndUnregisteringLeavesTheLastState) {
  // Eight processes at once; each registers round r and then removes round
  // r - 1, so that only its last round stays. Without serialisation some
  // read-modify-write cycles would lose or resurrect records.
  constexpr int kProcesses = 8;
  constexpr int kRounds = 12;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      int failures = 0;
      for (int round = 0; round < kRounds; ++round) {
        RoundServer current(p, round);
        if (AutomationRegisterServer(&current.library,
                                     reinterpret_cast<const void*>(&SysAllocString)) != S_OK)
          ++failures;
        if (round > 0) {
          RoundServer previous(p, round - 1);
          if (AutomationUnregisterServer(&previous.library) != S_OK) ++failures;
        }
      }
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  // The file still parses: an unknown program identifier is reported as
  // such, not as a damaged registry.
  CLSID ignored;
  EXPECT_EQ(CLSIDFromProgID(u"No.Such.Class", &ignored), CO_E_CLASSSTRING);
  const std::string text = *ReadFile(home_.registry());
  size_t classes = 0, libraries = 0;
  for (size_t pos = 0; (pos = text.find("\n[class ", pos)) != std::string::npos; ++pos) ++classes;
  for (size_t pos = 0; (pos = text.find("\n[typelib ", pos)) != std::string::npos; ++pos) ++libraries;
  EXPECT_EQ(classes, static_cast<size_t>(kProcesses));
  EXPECT_EQ(libraries, static_cast<size_t>(kProcesses));
  for (int p = 0; p < kProcesses; ++p) {
    const RoundServer last(p, kRounds - 1);
    EXPECT_NE(text.find(GuidText(last.type.guid)), std::string::npos) << "process " << p;
    EXPECT_NE(text.find(GuidText(last.library.libid)), std::string::npos) << "process " << p;
  }
}

TEST_F(RegistryTest, ConcurrentChangesSerialiseWhileTheRegistryEmptiesAgainAndAgain) {
  // Each process registers and removes its own server round after round, so
  // the file and its lock go and come back, then registers it for good.
  // A change that took a lock already given up would lose records.
  constexpr int kProcesses = 8;
  constexpr int kRounds = 15;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      const RoundServer own(p, 0);
      const void* anchor = reinterpret_cast<const void*>(&SysAllocString);
      int failures = 0;
      for (int round = 0; round < kRounds; ++round) {
        if (AutomationRegisterServer(&own.library, anchor) != S_OK) ++failures;
        if (AutomationUnregisterServer(&own.library) != S_OK) ++failures;
      }
      if (AutomationRegisterServer(&own.library, anchor) != S_OK) ++failures;
      _exit(failures == 0 ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  const std::string text = ReadFile(home_.registry()).value_or("");
  for (int p = 0; p < kProcesses; ++p) {
    const RoundServer own(p, 0);
    EXPECT_NE(text.find(GuidText(own.type.guid)), std::string::npos) << "process " << p;
  }
}

TEST_F(RegistryTest, RelativeDataHomeIsIgnoredForTheHomeFolder) {
  const char* old_home = getenv("HOME");
  const std::string saved_home = old_home != nullptr ? old_home : "";
  setenv("HOME", home_.root().c_str(), 1);
  setenv("XDG_DATA_HOME", "relative/path", 1);
  const HRESULT hr = server_.Call("DllRegisterServer");
  setenv("HOME", saved_home.c_str(), 1);
  ASSERT_EQ(hr, S_OK);
  EXPECT_TRUE(ReadFile(home_.root() + "/.local/share/automation/registry.ini").has_value());
  EXPECT_FALSE(std::filesystem::exists("relative"));
}

TEST_F(RegistryTest, BadDescriptionsAreRefused) {
  const void* anchor = reinterpret_cast<const void*>(&SysAllocString);
  EXPECT_EQ(AutomationRegisterServer(nullptr, anchor), E_POINTER);
  EXPECT_EQ(AutomationUnregisterServer(nullptr), E_POINTER);
  AutomationLibraryDesc no_types = kTestLibrary;
  no_types.types = nullptr;
  EXPECT_EQ(AutomationRegisterServer(&no_types, anchor), E_INVALIDARG);
  EXPECT_EQ(AutomationUnregisterServer(&no_types), E_INVALIDARG);
  AutomationTypeDesc with_newline = kTestTypes[1];
  with_newline.progid = u"Bad\nName";
  AutomationLibraryDesc bad_progid = kTestLibrary;
  bad_progid.types = &with_newline;
  bad_progid.type_count = 1;
  EXPECT_EQ(AutomationRegisterServer(&bad_progid, anchor), E_INVALIDARG);
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(AutomationRegisterServer(&kTestLibrary, nullptr), SELFREG_E_CLASS);
  EXPECT_NE(::testing::internal::GetCapturedStderr(), "");
  EXPECT_FALSE(ReadFile(home_.registry()).has_value());
}

}  // namespace
}  // namespace automation::testing
