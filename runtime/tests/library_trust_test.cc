// Where a server library may lie for registration, regsvr, creation and
// type-library loading to run it: nowhere someone other than its owner,
// root or the caller could replace it.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "automation/runtime.h"
#include "test_library.h"
#include "regsvr_runner.h"
#include "test_support.h"

namespace automation::testing {
namespace {

namespace fs = std::filesystem;

// The expected messages below spell this number out as "uid 65534", so the two must change
// together.
constexpr uid_t kOtherUser = 65534;  // nobody

// Read once and kept for all later copies. An unreadable file gives an empty string, which the
// fixture and the root test assert against before they use it.
const std::string& ServerBytes() {
  static const std::string bytes = ReadFile(FAKE_SERVER_PATH).value_or("");
  return bytes;
}

// A copy of the fake server at `path`, with `mode` whatever the umask.
bool PutServer(const std::string& path, mode_t mode = 0644) {
  // O_EXCL makes an existing file or link at the path a failure, so a leftover of an earlier
  // layout cannot pass for a new copy.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  const std::string& bytes = ServerBytes();
  // A short write counts as a failure, since a cut-off library would fail to load for a reason the
  // tests do not mean.
  const bool written =
      !bytes.empty() && write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  // close comes first so that the descriptor is released even when the write failed.
  return close(fd) == 0 && written && chmod(path.c_str(), mode) == 0;
}

// The mode is set by chmod because mkdir applies the umask: with 022, a requested 0775 would end
// up 0755 and a case that should be refused would be accepted.
bool MakeFolder(const std::string& path, mode_t mode) {
  return mkdir(path.c_str(), 0700) == 0 && chmod(path.c_str(), mode) == 0;
}

bool IsLoaded(const std::string& path) {
  // With RTLD_NOLOAD, dlopen gives a handle only for a library that is already in the process.
  // That handle holds a reference of its own, so it must be closed or the question itself would
  // keep the library loaded.
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

// A whole registry file with one class, the one CreateCounter asks for. The module path is written
// as given, without resolving links.
std::string ClassRecord(const std::string& module) {
  return "automation-registry 1\n[class {6B1D2E40-3333-4A2B-9C01-000000000003}]\nInprocServer=" +
         module + "\nend\n";
}

// Creates and at once releases a counter, returning the result and leaving what was printed to
// stderr in *err. Unused libraries are freed before returning, so IsLoaded can be asked straight
// afterwards.
HRESULT CreateCounter(std::string* err) {
  ::testing::internal::CaptureStderr();
  IUnknown* object = nullptr;
  const HRESULT hr = CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                                      reinterpret_cast<void**>(&object));
  if (object != nullptr) object->Release();
  CoFreeUnusedLibraries();
  *err = ::testing::internal::GetCapturedStderr();
  return hr;
}

HRESULT LoadTypeLibAt(const std::string& path, std::string* err) {
  ::testing::internal::CaptureStderr();
  ITypeLib* lib = nullptr;
  // Each byte becomes one UTF-16 unit, which is right for ASCII paths only.
  const std::u16string wide(path.begin(), path.end());
  const HRESULT hr = LoadTypeLib(wide.c_str(), &lib);
  if (lib != nullptr) lib->Release();
  *err = ::testing::internal::GetCapturedStderr();
  return hr;
}

// One placement of the library: its layout under `base`, the path given to
// registration and creation, the real file, and the reason for a refusal
// (empty: accepted).
struct Placement {
  std::string name;
  std::function<bool(const std::string& base)> lay_out;
  std::string path;  // under base
  std::string real;  // under base
  std::string why;   // a part of the message, with base for {}
  // Refused for the way the path takes, its real file being safe: what the
  // library records of itself, its real path, is safe to record.
  bool only_by_the_way = false;
};

// Puts `base` in place of each {}: with base "/x/places", "the folder {}/open" becomes "the folder
// /x/places/open". The search restarts from the beginning each time, so a base that itself held {}
// would loop for ever.
std::string Expand(const std::string& text, const std::string& base) {
  std::string out = text;
  for (size_t at; (at = out.find("{}")) != std::string::npos;) out.replace(at, 2, base);
  return out;
}

// The table that the creation, regsvr and registration tests all walk. `path` and `real` differ
// only where a link is on the way, and the reason names the place that is writable, which may be
// on either side of the link.
const std::vector<Placement>& Placements() {
  static const std::vector<Placement> placements = {
      {"a file 0644 in a 0755 folder of the caller",
       [](const std::string& b) {
         return MakeFolder(b + "/lib", 0755) && PutServer(b + "/lib/s.so");
       },
       "/lib/s.so", "/lib/s.so", ""},
      {"a file of the caller in a sticky folder anyone may add to",
       [](const std::string& b) {
         // The sticky bit is what makes this folder acceptable: although anyone may add entries,
         // only an entry's owner, the folder's owner or root may rename or remove it.
         return MakeFolder(b + "/drop", 01777) && PutServer(b + "/drop/s.so");
       },
       "/drop/s.so", "/drop/s.so", ""},
      {"a file writable by its group",
       [](const std::string& b) {
         return MakeFolder(b + "/lib", 0755) && PutServer(b + "/lib/s.so", 0664);
       },
       "/lib/s.so", "/lib/s.so", "the file {}/lib/s.so is writable by group or others"},
      {"a file writable by others",
       [](const std::string& b) {
         return MakeFolder(b + "/lib", 0755) && PutServer(b + "/lib/s.so", 0646);
       },
       "/lib/s.so", "/lib/s.so", "the file {}/lib/s.so is writable by group or others"},
      {"its folder writable by the group",
       [](const std::string& b) {
         // The file itself is 0644, but write permission on its folder is enough to remove it and
         // put another in its place.
         return MakeFolder(b + "/lib", 0775) && PutServer(b + "/lib/s.so");
       },
       "/lib/s.so", "/lib/s.so", "the folder {}/lib is writable by group or others"},
      {"a folder further up writable by others",
       [](const std::string& b) {
         // The library's own folder is 0755; whoever can write to /open could still swap the whole
         // of /open/lib.
         return MakeFolder(b + "/open", 0757) && MakeFolder(b + "/open/lib", 0755) &&
                PutServer(b + "/open/lib/s.so");
       },
       "/open/lib/s.so", "/open/lib/s.so", "the folder {}/open is writable by group or others"},
      {"a link in a safe folder to a library in a group-writable one",
       [](const std::string& b) {
         return MakeFolder(b + "/open", 0775) && PutServer(b + "/open/s.so") &&
                MakeFolder(b + "/lib", 0755) &&
                symlink((b + "/open/s.so").c_str(), (b + "/lib/s.so").c_str()) == 0;
       },
       "/lib/s.so", "/open/s.so", "the folder {}/open is writable by group or others"},
      {"a link in a group-writable folder to a safe library",
       [](const std::string& b) {
         // Here the library's real place is 0755 throughout, but the link could be pointed
         // elsewhere. The final `true` in this entry makes the registration test expect S_OK, with
         // /lib/s.so recorded.
         return MakeFolder(b + "/lib", 0755) && PutServer(b + "/lib/s.so") &&
                MakeFolder(b + "/open", 0775) &&
                symlink("../lib/s.so", (b + "/open/s.so").c_str()) == 0;
       },
       "/open/s.so", "/lib/s.so", "the folder {}/open is writable by group or others", true},
      {"a path through a linked folder that is writable by others",
       [](const std::string& b) {
         // The message is expected to name the folder the link leads to, /open, and not /via.
         return MakeFolder(b + "/open", 0757) && PutServer(b + "/open/s.so") &&
                symlink("open", (b + "/via").c_str()) == 0;
       },
       "/via/s.so", "/open/s.so", "the folder {}/open is writable by group or others"},
      {"relative links and .. that stay in safe folders",
       [](const std::string& b) {
         // The links must be followed one at a time. /links/s.so leads to current/../v1/s.so, and
         // current leads to /lib/v1, so its .. is /lib and the result is /lib/v1/s.so. Striking
         // out "current/.." as text would give /links/v1/s.so, which does not exist.
         return MakeFolder(b + "/lib", 0755) && MakeFolder(b + "/lib/v1", 0755) &&
                PutServer(b + "/lib/v1/s.so") && MakeFolder(b + "/links", 0755) &&
                symlink("../lib/./v1", (b + "/links/current").c_str()) == 0 &&
                symlink("current/../v1/s.so", (b + "/links/s.so").c_str()) == 0;
       },
       "/links/s.so", "/lib/v1/s.so", ""},
  };
  return placements;
}

// Keeps every layout in a folder below the temporary data home, so registry and libraries share
// one root. SetUp makes an empty base_ for the test that lays out its own files; the others
// rebuild it with LayOut.
class LibraryPlacementTest : public ::testing::Test {
 protected:
  void SetUp() override {
    base_ = home_.root() + "/places";
    ASSERT_TRUE(MakeFolder(base_, 0755));
    ASSERT_FALSE(ServerBytes().empty());
  }
  // A fresh layout for `p`.
  void LayOut(const Placement& p) {
    // The old tree has to go first, because MakeFolder and PutServer both fail on a path that
    // exists.
    fs::remove_all(base_);
    ASSERT_TRUE(MakeFolder(base_, 0755));
    ASSERT_TRUE(p.lay_out(base_)) << std::strerror(errno);
    std::error_code ignored;
    // A record left by the previous placement would otherwise still answer the next lookup.
    fs::remove(home_.registry(), ignored);
  }

  ScopedDataHome home_;
  std::string base_;
};

TEST_F(LibraryPlacementTest, CreationLoadsOnlyALibraryNobodyElseCanReplace) {
  for (const Placement& p : Placements()) {
    SCOPED_TRACE(p.name);
    LayOut(p);
    const std::string path = base_ + p.path, real = base_ + p.real;
    // The record is written by hand instead of by registering, so that even a refused placement
    // has one and it is creation that must turn it down.
    WriteFile(home_.registry(), ClassRecord(path));
    std::string err;
    if (p.why.empty()) {
      EXPECT_EQ(CreateCounter(&err), S_OK) << err;
      EXPECT_FALSE(IsLoaded(real));  // unloaded once its object was released
      EXPECT_EQ(LoadTypeLibAt(path, &err), S_OK) << err;
      continue;
    }
    // A refusal is E_ACCESSDENIED, unlike the CO_E_DLLNOTFOUND of a path that leads to no library
    // file.
    EXPECT_EQ(CreateCounter(&err), E_ACCESSDENIED);
    EXPECT_NE(err.find("the server " + path + " is not loaded: " + Expand(p.why, base_)),
              std::string::npos)
        << err;
    // Asked after each call, to show that the refusal came before the library was loaded and not
    // after its code had a chance to run.
    EXPECT_FALSE(IsLoaded(real));
    EXPECT_EQ(LoadTypeLibAt(path, &err), E_ACCESSDENIED);
    EXPECT_NE(err.find(Expand(p.why, base_)), std::string::npos) << err;
    EXPECT_FALSE(IsLoaded(real));
  }
}

TEST_F(LibraryPlacementTest, RegsvrRunsNothingOfALibrarySomeoneElseCouldReplace) {
  for (const Placement& p : Placements()) {
    // Each placement is tried against the user's registry and, with --system, against the first
    // machine-wide one; the rules for the library are expected to be the same.
    for (const bool system : {false, true}) {
      SCOPED_TRACE(p.name + (system ? " (--system)" : ""));
      LayOut(p);
      const std::string path = base_ + p.path, real = base_ + p.real;
      const std::string registry = system ? home_.machine_registry(0) : home_.registry();
      std::vector<std::string> args;
      if (system) args.emplace_back("--system");
      args.push_back(path);
      const Outcome r = Regsvr(home_.root(), args);
      if (p.why.empty()) {
        EXPECT_EQ(r.status, 0) << r.err;
        // The record must hold the resolved path, not the one given: registering /links/s.so
        // records /lib/v1/s.so.
        EXPECT_NE(ReadFile(registry).value_or("").find("InprocServer=" + real + "\n"),
                  std::string::npos);
        args.insert(args.begin(), "-u");
        EXPECT_EQ(Regsvr(home_.root(), args).status, 0);
        // The library's record was the only one, and removing the last record is expected to
        // remove the file too. This also leaves the next round without a registry.
        EXPECT_FALSE(ReadFile(registry).has_value());
        continue;
      }
      EXPECT_EQ(r.status, 1);
      // The whole text is compared, so an extra line on stderr would fail the test as well.
      EXPECT_EQ(r.err, "regsvr: will not load " + path + ": " + Expand(p.why, base_) +
                           ", so someone else could replace what it runs\n");
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(ReadFile(registry).has_value());
      args.insert(args.begin(), "-u");
      EXPECT_EQ(Regsvr(home_.root(), args).status, 1);  // unregistering loads it too
    }
  }
}

// What cannot be judged is not there to load: a loop of links, a folder or
// a file in place of a folder.
TEST_F(LibraryPlacementTest, WhatIsNoLibraryFileIsNotFound) {
  ASSERT_EQ(symlink("loop-b", (base_ + "/loop-a").c_str()), 0);
  ASSERT_EQ(symlink("loop-a", (base_ + "/loop-b").c_str()), 0);
  ASSERT_TRUE(MakeFolder(base_ + "/folder.so", 0755));
  ASSERT_TRUE(PutServer(base_ + "/s.so"));
  // `why` names the first part of the path that fails, not always the path itself: /s.so/s.so
  // stops at /s.so, which is a file, and /absent/s.so stops at /absent.
  struct Case {
    std::string path, why;
  } cases[] = {
      {base_ + "/loop-a", base_ + "/loop-a: Too many levels of symbolic links"},
      {base_ + "/folder.so", base_ + "/folder.so is not a regular file"},
      {base_ + "/s.so/s.so", base_ + "/s.so: Not a directory"},
      {base_ + "/absent/s.so", base_ + "/absent: No such file or directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    WriteFile(home_.registry(), ClassRecord(c.path));
    std::string err;
    EXPECT_EQ(CreateCounter(&err), CO_E_DLLNOTFOUND);
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    const Outcome r = Regsvr(home_.root(), {c.path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "regsvr: cannot load " + c.path + ": " + c.why + "\n");
  }
}

// The library's own registration, called by whoever loaded it, records no
// file that someone else could replace.
TEST_F(LibraryPlacementTest, RegistrationRecordsOnlyALibraryNobodyElseCanReplace) {
  for (const Placement& p : Placements()) {
    SCOPED_TRACE(p.name);
    LayOut(p);
    const std::string path = base_ + p.path;
    // Loads the library directly, without the runtime's check, so it must succeed for the refused
    // placements too. Only then can DllRegisterServer be called on them.
    ServerModule server(path.c_str());
    ASSERT_TRUE(server.loaded());
    ::testing::internal::CaptureStderr();
    const HRESULT hr = server.Call("DllRegisterServer");
    const std::string err = ::testing::internal::GetCapturedStderr();
    // Registration judges the real file alone, since the library does not know by which path it
    // was reached. A placement refused only for its link therefore registers here.
    if (p.why.empty() || p.only_by_the_way) {
      EXPECT_EQ(hr, S_OK) << err;
      EXPECT_NE(
          ReadFile(home_.registry()).value_or("").find("InprocServer=" + base_ + p.real + "\n"),
          std::string::npos);
      continue;
    }
    EXPECT_EQ(hr, E_ACCESSDENIED);
    EXPECT_NE(err.find("is not registered: " + Expand(p.why, base_)), std::string::npos) << err;
    EXPECT_FALSE(ReadFile(home_.registry()).has_value());
  }
}

// Runs `make` as another user in a child; true when it succeeded.
bool AsOtherUser(const std::function<bool()>& make) {
  // The change of user happens in a child because it cannot be undone there, and the test process
  // must stay root for the rest of the test.
  const pid_t pid = fork();
  if (pid == 0) {
    // The group goes first: once setuid has given up root, setgid would no longer be permitted.
    if (setgid(kOtherUser) != 0 || setuid(kOtherUser) != 0) _exit(100);
    umask(022);
    // _exit ends the child without running the exit handlers or flushing the stdio buffers it
    // inherited from the test process.
    _exit(make() ? 0 : 1);
  }
  int status = 0;
  // A failed fork, a child killed by a signal and a nonzero exit code all count as false.
  return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What another user could replace is refused to root: in a folder of
// theirs, a file of theirs, or a link of theirs to a library root trusts.
TEST(LibraryOfAnotherUserTest, RootNeitherRegistersNorCreatesIt) {
  if (geteuid() != 0) GTEST_SKIP() << "making another user's files needs root";
  ASSERT_FALSE(ServerBytes().empty());
  ScopedDataHome home;
  const std::string base = home.root() + "/places";
  // The other user must be able to pass through the data home to reach the drop folder.
  ASSERT_EQ(chmod(home.root().c_str(), 0755), 0);
  ASSERT_TRUE(MakeFolder(base, 0755));
  ASSERT_TRUE(MakeFolder(base + "/drop", 01777));  // like /tmp
  ASSERT_TRUE(PutServer(base + "/drop/root.so"));
  char real_server[PATH_MAX];
  // The link made below needs a full path to a file that exists, as a relative one would be read
  // from the drop folder.
  ASSERT_NE(realpath(FAKE_SERVER_PATH, real_server), nullptr);
  ASSERT_TRUE(AsOtherUser([&] {
    return MakeFolder(base + "/drop/theirs", 0755) && PutServer(base + "/drop/theirs/s.so") &&
           PutServer(base + "/drop/s.so") &&
           symlink(real_server, (base + "/drop/link.so").c_str()) == 0;
  }));
  struct Case {
    std::string path, why;
  } cases[] = {
      {base + "/drop/theirs/s.so",
       "the folder " + base + "/drop/theirs is owned by another user (uid 65534)"},
      {base + "/drop/s.so", "the file " + base + "/drop/s.so is owned by another user (uid 65534)"},
      {base + "/drop/link.so",
       "the symbolic link " + base + "/drop/link.so is owned by another user (uid 65534)"},
      {base + "/drop/root.so", ""},  // root's own file, which nobody else may remove
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const Outcome r = Regsvr(home.root(), {"--system", c.path});
    std::string err;
    // Regsvr has already run by now, so this record in the user's registry serves creation alone
    // and cannot affect its result.
    WriteFile(home.registry(), ClassRecord(c.path));
    const HRESULT created = CreateCounter(&err);
    if (c.why.empty()) {
      EXPECT_EQ(r.status, 0) << r.err;
      // Takes back the machine-wide record, so that creation below rests on the record in the
      // user's registry.
      EXPECT_EQ(Regsvr(home.root(), {"-u", "--system", c.path}).status, 0);
      EXPECT_EQ(created, S_OK) << err;
      continue;
    }
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("regsvr: will not load " + c.path + ": " + c.why), std::string::npos)
        << r.err;
    EXPECT_FALSE(ReadFile(home.machine_registry(0)).has_value());
    EXPECT_EQ(created, E_ACCESSDENIED);
    EXPECT_NE(err.find(c.why), std::string::npos) << err;
    EXPECT_FALSE(IsLoaded(c.path));
  }
}

}  // namespace
}  // namespace automation::testing
