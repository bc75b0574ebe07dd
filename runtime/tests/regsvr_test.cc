// The regsvr command, run as a process against the fake server.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "test_library.h"
#include "regsvr_runner.h"
#include "test_support.h"

namespace automation::testing {
namespace {

// The std::string return type copies the text out of the local buffer before it goes away. A path
// that realpath cannot resolve comes back as it was given. The tests compare whole paths in
// messages and registry lines, so both sides need the resolved form.
std::string Resolved(const char* path) {
  char resolved[PATH_MAX];
  return realpath(path, resolved) != nullptr ? resolved : path;
}

// A library that does not link the automation runtime.
std::string MathLibrary() {
  // RTLD_NOLOAD gives a handle only when the library is already in the process, so the second
  // dlopen loads it only if needed. The handle is never closed, which keeps info.dli_fname valid
  // until Resolved has copied it.
  void* libm = dlopen("libm.so.6", RTLD_NOW | RTLD_NOLOAD);
  if (libm == nullptr) libm = dlopen("libm.so.6", RTLD_NOW);
  Dl_info info{};
  // dladdr maps the address of cos back to the file that contains it. The bare library name is the
  // fallback when any of these steps fails.
  if (libm == nullptr || dladdr(dlsym(libm, "cos"), &info) == 0) return "libm.so.6";
  return Resolved(info.dli_fname);
}

// Masks off the file type and keeps the permission, setuid, setgid and sticky bits. A path that
// stat cannot read gives 0, which fails a comparison with 0755 or 0644.
mode_t ModeOf(const std::string& path) {
  struct stat st{};
  return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

class RegsvrTest : public ::testing::Test {
 protected:
  // The regsvr child inherits this process's environment through fork and execv, so it works on
  // the same data home as the checks here. The root folder also receives the child's output files.
  ScopedDataHome home_;
  const std::string server_ = Resolved(FAKE_SERVER_PATH);
};

TEST_F(RegsvrTest, RegistersAndUnregisters) {
  Outcome r = Regsvr(home_.root(), {server_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "regsvr: DllRegisterServer in " + server_ + " succeeded.\n");
  const auto text = ReadFile(home_.registry());
  ASSERT_TRUE(text.has_value());
  EXPECT_NE(text->find("InprocServer=" + server_ + "\n"), std::string::npos);

  r = Regsvr(home_.root(), {"-u", server_});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "regsvr: DllUnregisterServer in " + server_ + " succeeded.\n");
  EXPECT_FALSE(ReadFile(home_.registry()).has_value());
}

// dlopen looks up a name without a slash in its library search path, not in the current folder.
// The child therefore runs in the server's own folder, and the registry must still receive the
// full path rather than the bare name.
TEST_F(RegsvrTest, ABareFileNameIsTheFileInTheCurrentFolder) {
  const std::filesystem::path server(server_);
  const Outcome r = Regsvr(home_.root(), {server.filename().string()}, server.parent_path().string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(ReadFile(home_.registry()).value_or("").find("InprocServer=" + server_ + "\n"),
            std::string::npos);
}

TEST_F(RegsvrTest, FailuresExitNonZeroWithTheReason) {
  // The runtime itself, found through the address of one of its functions, serves as a library
  // that loads but has neither entry point.
  Dl_info info{};
  ASSERT_NE(dladdr(reinterpret_cast<const void*>(&SysAllocString), &info), 0);
  const std::string runtime = Resolved(info.dli_fname);
  // Status 2 stands for a wrong command line and status 1 for a library that could not be used.
  // The rows also fix the grammar: one path, and --system at most once and before the path.
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string err;  // a part of standard error
  } cases[] = {
      {{}, 2, "usage: regsvr [--system] [-u] PATH"},
      {{"-x", "lib.so"}, 2, "usage: regsvr [--system] [-u] PATH"},
      {{"a.so", "b.so"}, 2, "usage: regsvr [--system] [-u] PATH"},
      {{"-u"}, 2, "usage: regsvr [--system] [-u] PATH"},
      {{home_.root() + "/missing.so"}, 1, "regsvr: cannot load " + home_.root() + "/missing.so"},
      {{runtime}, 1, "regsvr: " + runtime + " has no DllRegisterServer entry point"},
      {{"-u", runtime}, 1, "has no DllUnregisterServer entry point"},
      {{"--system", "--system", "lib.so"}, 2, "usage: regsvr [--system] [-u] PATH"},
      {{"lib.so", "--system"}, 2, "usage: regsvr [--system] [-u] PATH"},
      {{"--system", MathLibrary()}, 1,
       "regsvr: " + MathLibrary() + " does not register through the automation runtime"},
  };
  for (const Case& c : cases) {
    // Calling back() on an empty vector is undefined, so the row without arguments needs its own
    // label.
    SCOPED_TRACE(c.args.empty() ? "(no arguments)" : c.args.back());
    const Outcome r = Regsvr(home_.root(), c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
  }
  // Help and version need no path and exit with 0, while an empty command line is a usage error
  // with 2.
  EXPECT_EQ(Regsvr(home_.root(), {"--help"}).status, 0);
  const Outcome version = Regsvr(home_.root(), {"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "regsvr " AUTOMATION_VERSION "\n");
}

// The entry point is found and called here, but returns an error because the registry cannot be
// parsed. Standard error then carries two messages, the runtime's own and regsvr's line with the
// code.
TEST_F(RegsvrTest, AFailingEntryPointShowsItsCode) {
  WriteFile(home_.registry(), "not a registry\n");
  const Outcome r = Regsvr(home_.root(), {server_});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("is damaged"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("regsvr: DllRegisterServer in " + server_ +
                       " failed: 0x80040150 (REGDB_E_READREGDB"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFile(home_.registry()), "not a registry\n");
}

}  // namespace
}  // namespace automation::testing

namespace automation::testing {
namespace {

TEST_F(RegsvrTest, SystemWritesTheFirstMachineFolderWhichEveryUserReads) {
  // Registration is the same in both passes; only the order of the two flags when unregistering
  // differs.
  for (const std::vector<std::string>& unregister :
       {std::vector<std::string>{"--system", "-u"}, std::vector<std::string>{"-u", "--system"}}) {
    // The child inherits this umask, under which a file requested as 0666 would end up as 0600 and
    // a folder requested as 0777 as 0700. The 0755 and 0644 expected below thus cannot come from
    // default creation modes.
    const mode_t umask_before = umask(077);
    Outcome r = Regsvr(home_.root(), {"--system", server_});
    umask(umask_before);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "regsvr: DllRegisterServer in " + server_ + " succeeded.\n");
    EXPECT_NE(ReadFile(home_.machine_registry(0)).value_or("").find("InprocServer=" + server_),
              std::string::npos);
    // Only the first machine folder may change; the second one and the user's own registry stay
    // without a file.
    EXPECT_FALSE(ReadFile(home_.machine_registry(1)).has_value());
    EXPECT_FALSE(ReadFile(home_.registry()).has_value());
    // Readable by everyone whatever the umask of the installing process.
    EXPECT_EQ(ModeOf(home_.machine(0) + "/automation"), 0755u);
    EXPECT_EQ(ModeOf(home_.machine_registry(0)), 0644u);

    // The user, with no registration of their own, creates the class.
    IUnknown* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              S_OK);
    // The object has to go first, because a server that still has live objects does not count as
    // unused.
    if (object != nullptr) object->Release();
    CoFreeUnusedLibraries();

    std::vector<std::string> args = unregister;
    args.push_back(server_);
    r = Regsvr(home_.root(), args);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "regsvr: DllUnregisterServer in " + server_ + " succeeded.\n");
    EXPECT_FALSE(ReadFile(home_.machine_registry(0)).has_value());
    // The same process asks again after the child removed the record, so the lookup must notice a
    // change made by another process.
    EXPECT_EQ(CoCreateInstance(kClsidCounter, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown,
                               reinterpret_cast<void**>(&object)),
              REGDB_E_CLASSNOTREG);
  }
}

TEST_F(RegsvrTest, HelpNamesBothRegistries) {
  const Outcome r = Regsvr(home_.root(), {"--help"});
  EXPECT_EQ(r.status, 0);
  for (const char* part : {"usage: regsvr [--system] [-u] PATH", "--system",
                           "$XDG_DATA_HOME/automation/registry.ini", "$XDG_DATA_DIRS",
                           "/usr/local/share:/usr/share"})
    EXPECT_NE(r.out.find(part), std::string::npos) << part;
}

}  // namespace
}  // namespace automation::testing

namespace automation::testing {
namespace {

// An entry point that ends the process never counts as a success, however
// it ends it.
TEST_F(RegsvrTest, AnEntryPointThatEndsTheProcessIsAFailure) {
  // The server reads its way of ending from the environment, which the child inherits. Even exit
  // status 0 from inside the entry point must become status 1, since the call never returned a
  // result. The "return" row is the counterpart that does succeed.
  const std::string server = Resolved(ENDING_SERVER_PATH);
  struct Case {
    const char* how;
    std::vector<std::string> flags;
    int status;
    std::string err;  // a part of standard error
  } cases[] = {
      {"exit", {}, 1, "DllRegisterServer in " + server + " ended the process (exit status 0)"},
      {"_exit", {"-u"}, 1,
       "DllUnregisterServer in " + server + " ended the process (exit status 0)"},
      {"abort", {}, 1, "DllRegisterServer in " + server + " ended the process (signal 6"},
      {"return", {}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    setenv("ENDING_SERVER_HOW", c.how, 1);
    std::vector<std::string> args = c.flags;
    args.push_back(server);
    const Outcome r = Regsvr(home_.root(), args);
    // Cleared before the checks so that the setting does not reach later tests in this process.
    unsetenv("ENDING_SERVER_HOW");
    EXPECT_EQ(r.status, c.status) << r.err;
    EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
    // Compares two booleans: the word "succeeded" must appear on standard output exactly when
    // status 0 is expected.
    EXPECT_EQ(r.out.find("succeeded") != std::string::npos, c.status == 0) << r.out;
  }
}

}  // namespace
}  // namespace automation::testing
