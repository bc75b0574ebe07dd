// Saving replaces a file durably: whatever step fails, and wherever the
// saving process dies, the file is the complete old store or the complete
// new one, and a failure leaves no new file behind.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "file_support.h"

namespace persist_test {
namespace {

namespace fs = std::filesystem;
using tavelind::StoreFileError;
using tavelind::port::FileSteps;
using tavelind::port::PlatformFileSteps;

// The platform's steps (or others), one of which fails (or kills the
// process) when its turn comes. A write that fails has written half its
// data first.
class StepsFailingAt final : public ForwardingSteps {
 public:
  enum class How { kThrow, kKill };
  StepsFailingAt(int turn, How how, FileSteps& real = PlatformFileSteps())
      : ForwardingSteps(real), turn_(turn), how_(how) {}

  int calls() const { return calls_; }

  Target Examine(const Path& requested) override {
    Fail(requested);
    return real_.Examine(requested);
  }
  Handle CreateBeside(const Target& target, Path* created) override {
    Fail(target.shown);
    return real_.CreateBeside(target, created);
  }
  void Write(Handle file, const uint8_t* data, size_t size, const Path& shown) override {
    if (Due()) {
      real_.Write(file, data, size / 2, shown);
      Fail(shown, true);
    }
    real_.Write(file, data, size, shown);
  }
  void Flush(Handle file, const Path& shown) override {
    Fail(shown);
    real_.Flush(file, shown);
  }
  void Name(Handle file, const Target& target, Path* created) override {
    Fail(target.shown);
    real_.Name(file, target, created);
  }
  void Close(Handle file, const Path& shown) override {
    if (Due()) {
      real_.Close(file, shown);  // a failing close still releases the handle
      Fail(shown, true);
    }
    real_.Close(file, shown);
  }
  void Rename(const Path& from, const Path& to, const Path& shown) override {
    Fail(shown);
    real_.Rename(from, to, shown);
  }
  void FlushFolder(const Path& folder, const Path& shown) override {
    Fail(shown);
    real_.FlushFolder(folder, shown);
  }

 private:
  bool Due() { return ++calls_ == turn_; }
  void Fail(const Path& shown, bool due = false) {
    if (!due && !Due()) return;
    if (how_ == How::kKill) raise(SIGKILL);
    throw StoreFileError(shown, "do the step under test", EIO, "Input/output error");
  }

  int turn_;
  How how_;
  int calls_ = 0;
};

// Steps: examine, create, write, flush, name, close, rename, flush the folder.
constexpr int kSteps = 8;

TEST(Durability, EachStepFailingInTurnLeavesTheOldFileOrTheNewOne) {
  Versions versions;
  for (const StepsKind& kind : StepsKinds()) {
    SCOPED_TRACE(kind.name);
    Folder folder("fail");
    const fs::path file = folder.path() / "store.tvs";
    int turns = 0;
    for (int turn = 1;; ++turn) {
      tavelind::SaveStore(*versions.old_store, file);
      StepsFailingAt steps(turn, StepsFailingAt::How::kThrow, kind.steps);
      bool failed = false;
      {
        UsingSteps using_them(&steps);
        try {
          tavelind::SaveStore(*versions.new_store, file);
        } catch (const StoreFileError& e) {
          failed = true;
          EXPECT_EQ(e.path(), file) << turn;
          EXPECT_EQ(e.system_error(), "Input/output error") << turn;
        }
      }
      const std::string holds = versions.Read(file);
      // Up to the rename the old file stands; a failure of the last step
      // leaves the new file in place.
      EXPECT_EQ(holds, turn < kSteps ? "old" : "new") << "turn " << turn;
      EXPECT_EQ(folder.Names(), std::vector<std::string>{"store.tvs"}) << "turn " << turn;
      if (!failed) {
        EXPECT_EQ(holds, "new");
        break;
      }
      ++turns;
    }
    EXPECT_EQ(turns, kSteps);
  }
}

// A save killed at any step leaves one whole version, and at most one
// short-named temporary, which the next save into the folder removes.
TEST(Durability, AProcessKilledAtEachStepLeavesTheOldFileOrTheNewOne) {
  Versions versions;
  for (const StepsKind& kind : StepsKinds()) {
    SCOPED_TRACE(kind.name);
    Folder folder("kill");
    const fs::path file = folder.path() / "store.tvs";
    for (int turn = 1;; ++turn) {
      tavelind::SaveStore(*versions.old_store, file);
      EXPECT_EQ(folder.Names(), std::vector<std::string>{"store.tvs"}) << "turn " << turn;
      const int status = InChild([&] {
        StepsFailingAt steps(turn, StepsFailingAt::How::kKill, kind.steps);
        UsingSteps using_them(&steps);
        tavelind::SaveStore(*versions.new_store, file);
      });
      const std::string holds = versions.Read(file);
      EXPECT_TRUE(holds == "old" || holds == "new") << "turn " << turn << ": " << holds;
      if (WIFEXITED(status)) {
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(holds, "new");
        EXPECT_EQ(turn, kSteps + 1);
        break;
      }
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << turn;
      for (const std::string& name : folder.Names()) {
        if (name == "store.tvs") continue;
        EXPECT_NE(tavelind::port::TemporaryOwner(name), 0u) << "turn " << turn << ": " << name;
        EXPECT_LE(name.size(), 40u) << name;
      }
    }
  }
}

TEST(Durability, AProcessKilledAtRandomMomentsLeavesOneCompleteVersion) {
  Versions versions;
  Folder folder("random-kill");
  const fs::path file = folder.path() / "store.tvs";
  tavelind::SaveStore(*versions.old_store, file);
  std::mt19937 random(20261222);
  int kills = 0;
  for (int round = 0; round < 40; ++round) {
    const pid_t pid = fork();
    if (pid == 0) {
      for (int i = 0;; ++i) tavelind::SaveStore(i % 2 ? *versions.old_store : *versions.new_store, file);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500 + random() % 20000));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    kills += WIFSIGNALED(status);
    const std::string holds = versions.Read(file);
    EXPECT_TRUE(holds == "old" || holds == "new") << "round " << round << ": " << holds;
  }
  EXPECT_EQ(kills, 40);
  // What the killed saves left, the next one removes.
  tavelind::SaveStore(*versions.old_store, file);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"store.tvs"});
}

// Saves the new version where no more than a few KiB can be written; the
// child exits 0 when the save failed with `code` naming the file.
void ExpectCleanFailureWhenFull(const Versions& versions, const fs::path& file, int code,
                                bool limit_file_size) {
  const int status = InChild([&] {
    if (limit_file_size) {
      signal(SIGXFSZ, SIG_IGN);
      const rlimit limit{4096, 4096};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    try {
      tavelind::SaveStore(*versions.new_store, file);
      _exit(1);
    } catch (const StoreFileError& e) {
      const bool named = e.path() == file && e.system_code() == code &&
                         std::string(e.what()).find(file.string()) != std::string::npos;
      _exit(named ? 0 : 2);
    }
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: an error without the path or the cause";
  EXPECT_EQ(versions.Read(file), "old");
}

TEST(Durability, AFullDiskFailsCleanly) {
  Versions versions;
  {
    // A file size limit (ulimit -f) of 4 KiB: the new store is larger.
    Folder folder("file-size-limit");
    const fs::path file = folder.path() / "store.tvs";
    tavelind::SaveStore(*versions.old_store, file);
    ExpectCleanFailureWhenFull(versions, file, EFBIG, true);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"store.tvs"});
  }
  // A file system of 16 KiB, where the superuser can mount one.
  Folder folder("small-disk");
  if (mount("tmpfs", folder.path().c_str(), "tmpfs", 0, "size=16k") != 0) {
    std::printf("no tmpfs mounted (%s): the file size limit stood in for a full disk\n",
                std::strerror(errno));
    return;
  }
  const fs::path file = folder.path() / "store.tvs";
  tavelind::SaveStore(*versions.old_store, file);
  ExpectCleanFailureWhenFull(versions, file, ENOSPC, false);
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"store.tvs"});
  EXPECT_EQ(umount(folder.path().c_str()), 0);
}

TEST(Durability, AReadOnlyFolderFailsCleanly) {
  Versions versions;
  Folder folder("read-only");
  const fs::path file = folder.path() / "store.tvs";
  tavelind::SaveStore(*versions.old_store, file);
  ASSERT_EQ(chmod(folder.path().c_str(), 0555), 0);
  const int status = InChild([&] {
    // The superuser writes anywhere: the child gives that up first.
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
    try {
      tavelind::SaveStore(*versions.new_store, file);
      _exit(1);
    } catch (const StoreFileError& e) {
      _exit(e.path() == file && e.system_code() == EACCES &&
                    e.system_error() == "Permission denied"
                ? 0
                : 2);
    }
  });
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: saved, 2: not the error expected, 3: no other user";
  EXPECT_EQ(versions.Read(file), "old");
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"store.tvs"});
}

TEST(Durability, TheNewFileKeepsTheOldOnesPermissions) {
  Versions versions;
  Folder folder("mode");
  const fs::path file = folder.path() / "store.tvs";
  tavelind::SaveStore(*versions.old_store, file);
  ASSERT_EQ(chmod(file.c_str(), 0600), 0);
  tavelind::SaveStore(*versions.new_store, file);
  struct stat info;
  ASSERT_EQ(stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  EXPECT_EQ(versions.Read(file), "new");
}

TEST(Durability, LoadingAFileThatCannotBeReadNamesItAndChangesNothing) {
  Versions versions;
  Folder folder("load");
  struct Case {
    fs::path file;
    int code;
  };
  const Case cases[] = {{folder.path() / "missing.tvs", ENOENT}, {folder.path(), EISDIR}};
  for (const Case& c : cases) {
    try {
      tavelind::LoadStore(*versions.old_store, c.file);
      ADD_FAILURE() << c.file << " loaded";
    } catch (const StoreFileError& e) {
      EXPECT_EQ(e.path(), c.file);
      EXPECT_EQ(e.system_code(), c.code) << e.what();
      EXPECT_NE(std::string(e.what()).find(c.file.string()), std::string::npos) << e.what();
    }
    EXPECT_EQ(Observe(*versions.old_store), versions.old_text);
  }
}

}  // namespace
}  // namespace persist_test
