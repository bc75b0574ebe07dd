// Lookups keep what they read of the registry files, and see each change
// made since, however little it leaves of the file's size and times.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "automation/runtime.h"
#include "test_library.h"
#include "test_support.h"

namespace automation::testing {
namespace {

namespace fs = std::filesystem;

// The registry names the probe's class {0000000N-...}: one digit tells the
// versions apart, so that each has the same size.
std::string Version(int n) {
  return "automation-registry 1\n[class {0000000" + std::to_string(n) +
         "-0000-0000-0000-000000000000}]\nProgID=Cache.Probe\nend\n";
}

// What a lookup of the probe answers: the version found, or the failure.
std::string Probe() {
  CLSID clsid{};
  ::testing::internal::CaptureStderr();
  const HRESULT hr = CLSIDFromProgID(u"Cache.Probe", &clsid);
  ::testing::internal::GetCapturedStderr();
  if (hr == S_OK) return "version " + std::to_string(clsid.Data1);
  if (hr == CO_E_CLASSSTRING) return "not registered";
  if (hr == REGDB_E_READREGDB) return "unreadable";
  char text[16];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(hr));
  return text;
}

timespec ModifiedAt(const std::string& path) {
  struct stat st{};
  stat(path.c_str(), &st);
  return st.st_mtim;
}

bool SetModified(const std::string& path, timespec when) {
  const timespec times[2] = {{0, UTIME_OMIT}, when};
  return utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Writes over the file's bytes where it is: the same inode and size.
bool RewriteInPlace(const std::string& path, const std::string& text) {
  const int fd = open(path.c_str(), O_WRONLY);
  if (fd < 0) return false;
  const bool written = pwrite(fd, text.data(), text.size(), 0) == static_cast<ssize_t>(text.size());
  return close(fd) == 0 && written;
}

// A new file renamed over the old one, as registration writes.
bool ReplaceByRename(const std::string& path, const std::string& text) {
  WriteFile(path + ".new", text);
  return rename((path + ".new").c_str(), path.c_str()) == 0;
}

struct Case {
  std::string name;
  std::function<void(const ScopedDataHome&)> before;  // what the first lookup finds
  std::function<bool(const ScopedDataHome&)> change;  // made after it
  std::string first, then;
};

// Each case in a data home of its own; the lookups switch between them.
TEST(RegistryCacheTest, EveryChangeToAFileConsultedIsSeen) {
  const std::vector<Case> cases = {
      {"unchanged", [](const ScopedDataHome& h) { WriteFile(h.registry(), Version(1)); },
       [](const ScopedDataHome&) { return true; }, "version 1", "version 1"},
      {"rewritten in place, same size, modified in the same second",
       [](const ScopedDataHome& h) { WriteFile(h.registry(), Version(1)); },
       [](const ScopedDataHome& h) {
         timespec at = ModifiedAt(h.registry());
         if (!RewriteInPlace(h.registry(), Version(2))) return false;
         at.tv_nsec = at.tv_nsec == 999999999 ? at.tv_nsec - 1 : at.tv_nsec + 1;
         return SetModified(h.registry(), at);
       },
       "version 1", "version 2"},
      {"rewritten in place, same size, modification time put back",
       [](const ScopedDataHome& h) { WriteFile(h.registry(), Version(1)); },
       [](const ScopedDataHome& h) {
         const timespec at = ModifiedAt(h.registry());
         return RewriteInPlace(h.registry(), Version(2)) && SetModified(h.registry(), at);
       },
       "version 1", "version 2"},
      {"replaced by rename, same size and modification time",
       [](const ScopedDataHome& h) { WriteFile(h.registry(), Version(1)); },
       [](const ScopedDataHome& h) {
         const timespec at = ModifiedAt(h.registry());
         return ReplaceByRename(h.registry(), Version(3)) && SetModified(h.registry(), at);
       },
       "version 1", "version 3"},
      {"removed", [](const ScopedDataHome& h) { WriteFile(h.registry(), Version(1)); },
       [](const ScopedDataHome& h) { return fs::remove(h.registry()); }, "version 1",
       "not registered"},
      {"appears in its folder",
       [](const ScopedDataHome& h) { fs::create_directories(h.root() + "/automation"); },
       [](const ScopedDataHome& h) { return ReplaceByRename(h.registry(), Version(4)), true; },
       "not registered", "version 4"},
      {"appears with its folder", [](const ScopedDataHome&) {},
       [](const ScopedDataHome& h) { return WriteFile(h.registry(), Version(4)), true; },
       "not registered", "version 4"},
      {"the folder goes", [](const ScopedDataHome& h) { WriteFile(h.registry(), Version(1)); },
       [](const ScopedDataHome& h) { return fs::remove_all(h.root() + "/automation") > 0; },
       "version 1", "not registered"},
      {"its folder, a link, is pointed at another",
       [](const ScopedDataHome& h) {
         WriteFile(h.root() + "/a/registry.ini", Version(1));
         WriteFile(h.root() + "/b/registry.ini", Version(9));
         fs::create_directory_symlink("a", h.root() + "/automation");
       },
       [](const ScopedDataHome& h) {
         fs::create_directory_symlink("b", h.root() + "/automation.new");
         return rename((h.root() + "/automation.new").c_str(),
                       (h.root() + "/automation").c_str()) == 0;
       },
       "version 1", "version 9"},
      {"made writable by others",
       [](const ScopedDataHome& h) { WriteFile(h.registry(), Version(1)); },
       [](const ScopedDataHome& h) { return chmod(h.registry().c_str(), 0666) == 0; }, "version 1",
       "unreadable"},
      {"a machine-wide file changes",
       [](const ScopedDataHome& h) { WriteFile(h.machine_registry(1), Version(5)); },
       [](const ScopedDataHome& h) { return ReplaceByRename(h.machine_registry(1), Version(6)); },
       "version 5", "version 6"},
      {"a user's file appears before the machine-wide one",
       [](const ScopedDataHome& h) { WriteFile(h.machine_registry(0), Version(5)); },
       [](const ScopedDataHome& h) { return WriteFile(h.registry(), Version(7)), true; },
       "version 5", "version 7"},
      {"an earlier machine-wide file appears",
       [](const ScopedDataHome& h) { WriteFile(h.machine_registry(1), Version(5)); },
       [](const ScopedDataHome& h) { return WriteFile(h.machine_registry(0), Version(8)), true; },
       "version 5", "version 8"},
  };
  std::vector<std::unique_ptr<ScopedDataHome>> homes;
  for (const Case& c : cases) {
    homes.push_back(std::make_unique<ScopedDataHome>());
    c.before(*homes.back());
  }
  // A file younger than its file system's clock can tell apart is read at
  // every lookup; the changes below are made to files old enough to be kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));

  auto use = [](const ScopedDataHome& home) {
    setenv("XDG_DATA_HOME", home.root().c_str(), 1);
    setenv("XDG_DATA_DIRS", (home.machine(0) + ":" + home.machine(1)).c_str(), 1);
  };
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    use(*homes[i]);
    EXPECT_EQ(Probe(), cases[i].first);
    EXPECT_EQ(Probe(), cases[i].first);  // now from what was kept
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    ASSERT_TRUE(cases[i].change(*homes[i]));
  }
  for (size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(cases[i].name);
    use(*homes[i]);
    EXPECT_EQ(Probe(), cases[i].then);
  }
  // Each restores the environment it found: the last made goes first.
  while (!homes.empty()) homes.pop_back();
}

// Registration by regsvr, another process, is seen by the next creation of
// this one, both ways.
TEST(RegistryCacheTest, ARegistrationInAnotherProcessIsSeenAtTheNextCreation) {
  ScopedDataHome home;
  WriteFile(home.registry(), Version(1));
  std::this_thread::sleep_for(std::chrono::milliseconds(2100));
  EXPECT_EQ(Probe(), "version 1");
  auto regsvr = [](const std::vector<const char*>& args) {
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<char*> argv{const_cast<char*>(REGSVR_PATH)};
      for (const char* a : args) argv.push_back(const_cast<char*>(a));
      argv.push_back(nullptr);
      const int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execv(REGSVR_PATH, argv.data());
      _exit(127);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  };
  IUnknown* object = nullptr;
  EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
  ASSERT_EQ(regsvr({FAKE_SERVER_PATH}), 0);
  ASSERT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            S_OK);
  object->Release();
  CoFreeUnusedLibraries();
  ASSERT_EQ(regsvr({"-u", FAKE_SERVER_PATH}), 0);
  EXPECT_EQ(Probe(), "version 1");
  EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                             reinterpret_cast<void**>(&object)),
            REGDB_E_CLASSNOTREG);
}

}  // namespace
}  // namespace automation::testing
