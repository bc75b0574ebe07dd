// The registry files as an attacker or an accident leaves them: planted
// links, files and folders others can write, a FIFO, a very large file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "automation/server.h"
#include "test_library.h"
#include "test_support.h"

namespace automation::testing {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kOtherUser = 65534;  // nobody

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// What is in the folder besides the registry and its lock.
std::vector<std::string> Strays(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ignored;
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    const std::string name = entry.path().filename().string();
    if (name != "registry.ini" && name != "registry.lock") out.push_back(name);
  }
  return out;
}

class RegistryFileTest : public ::testing::Test {
 protected:
  std::string folder() const { return home_.root() + "/automation"; }
  std::string victim() const { return home_.root() + "/victim"; }

  HRESULT Register(std::string* err) {
    ::testing::internal::CaptureStderr();
    const HRESULT hr = server_.Call("DllRegisterServer");
    *err = ::testing::internal::GetCapturedStderr();
    return hr;
  }
  HRESULT Create(std::string* err) {
    ::testing::internal::CaptureStderr();
    IUnknown* object = nullptr;
    const HRESULT hr = CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                        reinterpret_cast<void**>(&object));
    if (object != nullptr) object->Release();
    CoFreeUnusedLibraries();
    *err = ::testing::internal::GetCapturedStderr();
    return hr;
  }

  ScopedDataHome home_;
  ServerModule server_{FAKE_SERVER_PATH};
};

TEST_F(RegistryFileTest, PlantedLinksNeverRedirectAWrite) {
  const char kVictimText[] = "another file of the user's\n";
  struct Case {
    const char* name;
    const char* link;      // planted in the registry folder, pointing at the victim
    bool victim_exists;    // the link points at a file, or at nothing yet
    HRESULT hr;            // of registering
    const char* message;   // a part of standard error, when it fails
  } cases[] = {
      {"the old fixed temporary name", "registry.ini.new", true, S_OK, nullptr},
      {"the lock, at a file", "registry.lock", true, REGDB_E_WRITEREGDB, "registry lock"},
      {"the lock, at nothing", "registry.lock", false, REGDB_E_WRITEREGDB, "registry lock"},
      {"the registry itself", "registry.ini", true, REGDB_E_WRITEREGDB,
       "is a symbolic link; it must be a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder());
    fs::remove(victim());
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms::owner_all);
    if (c.victim_exists) {
      WriteFile(victim(), kVictimText);
    }
    fs::create_symlink(victim(), folder() + "/" + c.link);

    std::string err;
    EXPECT_EQ(Register(&err), c.hr) << err;
    if (c.message != nullptr) {
      EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    if (c.victim_exists) {
      EXPECT_EQ(ReadFile(victim()), kVictimText);
    } else {
      EXPECT_FALSE(fs::exists(victim()));
    }
    EXPECT_TRUE(fs::is_symlink(folder() + "/" + c.link));
    if (c.hr == S_OK) {
      EXPECT_FALSE(fs::is_symlink(home_.registry()));
      EXPECT_NE(ReadFile(home_.registry()).value_or("").find("[class "), std::string::npos);
    }
  }
}

TEST_F(RegistryFileTest, FoldersAndFilesOthersCanChangeAreRefused) {
  struct Case {
    const char* name;
    bool on_folder;  // else on the file
    mode_t mode;     // 0: leave it
    uid_t owner;     // (uid_t)-1: leave it
    const char* why;
  } cases[] = {
      {"folder writable by others", true, 0707, static_cast<uid_t>(-1),
       "is writable by group or others"},
      {"folder writable by the group", true, 0770, static_cast<uid_t>(-1),
       "is writable by group or others"},
      {"file writable by others", false, 0646, static_cast<uid_t>(-1),
       "is writable by group or others"},
      {"file writable by the group", false, 0664, static_cast<uid_t>(-1),
       "is writable by group or others"},
      {"folder of another user", true, 0, kOtherUser, "is owned by another user (uid 65534)"},
      {"file of another user", false, 0, kOtherUser, "is owned by another user (uid 65534)"},
  };
  bool skipped = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.owner != static_cast<uid_t>(-1) && geteuid() != 0) {
      skipped = true;  // giving a file to another user needs root
      continue;
    }
    fs::remove_all(folder());
    WriteFile(home_.registry(), "automation-registry 1\nend\n");
    fs::permissions(folder(), fs::perms::owner_all);
    const std::string target = c.on_folder ? folder() : home_.registry();
    if (c.mode != 0) {
      ASSERT_EQ(chmod(target.c_str(), c.mode), 0);
    }
    if (c.owner != static_cast<uid_t>(-1)) {
      ASSERT_EQ(chown(target.c_str(), c.owner, -1), 0);
    }
    const std::string before = *ReadFile(home_.registry());

    std::string err;
    EXPECT_EQ(Register(&err), REGDB_E_WRITEREGDB);
    EXPECT_NE(err.find(target + " " + c.why + "; nothing was written"), std::string::npos) << err;
    EXPECT_EQ(ReadFile(home_.registry()), before);
    EXPECT_EQ(Strays(folder()), std::vector<std::string>{});

    // Nor is such a file trusted to name the library creation loads.
    EXPECT_EQ(Create(&err), REGDB_E_READREGDB);
    EXPECT_NE(err.find(target + " " + c.why + ", so it is not read"), std::string::npos) << err;
  }
  if (skipped) GTEST_SKIP() << "the cases of another user's files need root";
}

TEST_F(RegistryFileTest, ReplacingKeepsTheFilesModeAndANewFileIsWritableByItsOwnerOnly) {
  const mode_t old_umask = umask(0);  // a careless umask must not open the file to others
  std::string err;
  EXPECT_EQ(Register(&err), S_OK) << err;
  umask(old_umask);
  EXPECT_EQ(ModeOf(home_.registry()), 0644u);
  EXPECT_EQ(ModeOf(folder()), 0700u);

  ASSERT_EQ(chmod(home_.registry().c_str(), 0600), 0);
  ASSERT_EQ(server_.Call("DllUnregisterServer"), S_OK);  // the file goes: no records left
  WriteFile(home_.registry(), "automation-registry 1\n[other x]\nKey=kept\nend\n");
  ASSERT_EQ(chmod(home_.registry().c_str(), 0640), 0);
  EXPECT_EQ(Register(&err), S_OK) << err;
  EXPECT_EQ(ModeOf(home_.registry()), 0640u);
  EXPECT_EQ(ModeOf(folder() + "/registry.lock"), 0600u);
  EXPECT_EQ(Strays(folder()), std::vector<std::string>{});
}

// Runs `call` in a child that the alarm ends when it blocks; its exit code.
int InChildWithin(unsigned seconds, const std::function<int()>& call) {
  const pid_t pid = fork();
  if (pid == 0) {
    alarm(seconds);
    _exit(call());
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// A sticky folder keeps others from replacing what is in it, so the user may
// keep the registry in one; what another user puts there first is refused.
TEST_F(RegistryFileTest, AStickyFolderIsUsedButNotWhatAnotherUserPutInIt) {
  fs::create_directories(folder());
  ASSERT_EQ(chmod(folder().c_str(), 01777), 0);
  std::string err;
  EXPECT_EQ(Register(&err), S_OK) << err;
  EXPECT_EQ(Create(&err), S_OK) << err;
  if (geteuid() != 0) GTEST_SKIP() << "making another user's files needs root";

  ASSERT_EQ(chmod(home_.root().c_str(), 0755), 0);
  struct Case {
    const char* name;  // planted by the other user while the folder is empty
    HRESULT registered, created;
    std::string why;
  } cases[] = {
      {"registry.lock", REGDB_E_WRITEREGDB, REGDB_E_CLASSNOTREG,
       "the registry lock " + folder() + "/registry.lock is owned by another user (uid 65534)"},
      {"registry.ini", REGDB_E_WRITEREGDB, REGDB_E_READREGDB,
       folder() + "/registry.ini is owned by another user (uid 65534)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(folder());
    fs::create_directories(folder());
    ASSERT_EQ(chmod(folder().c_str(), 01777), 0);
    const std::string planted = folder() + "/" + c.name;
    const int made = InChildWithin(10, [&] {
      if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) return 100;
      const int fd = open(planted.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0666);
      const bool written = fd >= 0 && write(fd, "automation-registry 1\nend\n", 26) == 26;
      return fd >= 0 && close(fd) == 0 && written && chmod(planted.c_str(), 0644) == 0 ? 0 : 1;
    });
    ASSERT_EQ(made, 0);
    const std::string before = ReadFile(planted).value_or("");
    EXPECT_EQ(Register(&err), c.registered);
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    EXPECT_EQ(ReadFile(planted), before);
    EXPECT_EQ(Create(&err), c.created);
  }
}

TEST_F(RegistryFileTest, AFifoOrAFolderNamedLikeTheRegistryFailsAtOnce) {
  for (const bool fifo : {true, false}) {
    SCOPED_TRACE(fifo ? "FIFO" : "folder");
    fs::remove_all(folder());
    fs::create_directories(folder());
    fs::permissions(folder(), fs::perms::owner_all);
    if (fifo) {
      ASSERT_EQ(mkfifo(home_.registry().c_str(), 0600), 0);
    } else {
      fs::create_directory(home_.registry());
    }
    const std::string message = "the registry file " + home_.registry() + " is not a regular file";
    // 0: the call failed with the message; 14 + signal: it blocked.
    EXPECT_EQ(InChildWithin(20,
                            [&] {
                              std::string err;
                              if (Create(&err) != REGDB_E_READREGDB) return 1;
                              if (err.find(message) == std::string::npos) return 2;
                              if (Register(&err) != REGDB_E_WRITEREGDB) return 3;
                              return err.find(message) == std::string::npos ? 4 : 0;
                            }),
              0);
  }
}

// Registry text of `sections` sections of an unknown kind, then a class
// record for the fake server.
std::string ManySections(int sections) {
  std::string text = "automation-registry 1\n";
  text.reserve(4 << 20);
  static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
  for (int n = 0; n < sections; ++n) {
    char id[6];
    for (int k = 4, v = n; k >= 0; --k, v /= 36) id[k] = kDigits[v % 36];
    id[5] = '\0';
    text += std::string("[x ") + id + "]\n";
  }
  char resolved[PATH_MAX];
  if (realpath(FAKE_SERVER_PATH, resolved) == nullptr) return {};
  return text + "[class {6B1D2E40-3333-4A2B-9C01-000000000003}]\nInprocServer=" + resolved +
         "\nend\n";
}

size_t SectionCount(const std::string& text) {
  size_t sections = 0;
  for (size_t pos = 0; (pos = text.find("\n[", pos)) != std::string::npos; ++pos) ++sections;
  return sections;
}

// Reading and rewriting take time in proportion to the file, up to the
// largest file read (4 MiB); a rewrite that would outgrow it is refused.
TEST_F(RegistryFileTest, FilesOfHundredsOfThousandsOfSectionsAreReadAndRewritten) {
  // 390 000 sections fill the 4 MiB a reader accepts.
  const std::string full = ManySections(390000);
  ASSERT_LE(full.size(), size_t{4} << 20);
  WriteFile(home_.registry(), full);
  std::string err;
  EXPECT_EQ(Create(&err), S_OK) << err;
  // Rewritten with a blank line between sections, it would no longer be read.
  EXPECT_EQ(Register(&err), REGDB_E_WRITEREGDB);
  EXPECT_NE(err.find("would grow past 4194304 bytes"), std::string::npos) << err;
  EXPECT_EQ(ReadFile(home_.registry()), full);

  const std::string large = ManySections(300000);
  WriteFile(home_.registry(), large);
  EXPECT_EQ(Register(&err), S_OK) << err;
  EXPECT_EQ(SectionCount(ReadFile(home_.registry()).value_or("")), 300000u + 3);
  CLSID clsid{};
  EXPECT_EQ(CLSIDFromProgID(u"Testlib.clsOther", &clsid), S_OK);
  EXPECT_EQ(clsid, kClsidOther);

  // A repeat is still found at that size, at the end.
  WriteFile(home_.registry(), large.substr(0, large.size() - 4) + "[x 00000]\nend\n");
  EXPECT_EQ(Create(&err), REGDB_E_READREGDB);
  EXPECT_NE(err.find("section given twice"), std::string::npos) << err;
}

}  // namespace
}  // namespace automation::testing
