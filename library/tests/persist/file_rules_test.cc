// Which files a save replaces and a load reads: links are followed, other
// kinds of file and read-only ones refused before anything is written, any
// name the folder takes can be saved, the new file is never more open than
// the old one, and a load reads only a regular file and no further than its
// header says.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "file_support.h"
#include "persist/format.h"

namespace persist_test {
namespace {

using tavelind::FileErrorKind;
using tavelind::StoreFileError;
using tavelind::StoreFormatError;
using tavelind::port::NamedFileSteps;
using tavelind::port::PlatformFileSteps;

// Serves as both the user and the group id when a test run by the superuser gives up its rights in
// a child.
constexpr uid_t kNobody = 65534;

// The ways a store reaches a file.
struct Writer {
  const char* name;
  void (*write)(const clsKestrum& store, const fs::path& file);
};
// The order matters: the link test compares a writer with kWriters[0] to know that the file it
// made is a binary store. The lambdas capture nothing, so they convert to plain function pointers.
const Writer kWriters[] = {
    {"SaveStore", [](const clsKestrum& s, const fs::path& f) { tavelind::SaveStore(s, f); }},
    {"ExportStoreJsonFile",
     [](const clsKestrum& s, const fs::path& f) { tavelind::ExportStoreJsonFile(s, f); }},
};

// And the ways one is read from a file.
struct Reader {
  const char* name;
  void (*read)(const fs::path& file);
};
// ALoadReadsNoFurtherThanTheHeaderSays picks out the JSON reader by the text of its name, so a
// change to that name has to be made there too.
const Reader kReaders[] = {
    {"LoadStore",
     [](const fs::path& f) {
       Ref<clsKestrum> store = clsKestrum::Create();
       tavelind::LoadStore(*store, f);
     }},
    {"CheckStoreFile", [](const fs::path& f) { (void)tavelind::CheckStoreFile(f); }},
    {"ImportStoreJsonFile",
     [](const fs::path& f) {
       Ref<clsKestrum> store = clsKestrum::Create();
       tavelind::ImportStoreJsonFile(*store, f);
     }},
};

// Uses lstat, so a link is reported as "link" whatever it leads to, even when that is a FIFO or
// nothing at all. A failure of lstat for any reason counts as "missing".
std::string Kind(const fs::path& file) {
  struct stat info;
  if (lstat(file.c_str(), &info) != 0) return "missing";
  if (S_ISLNK(info.st_mode)) return "link";
  if (S_ISFIFO(info.st_mode)) return "fifo";
  if (S_ISSOCK(info.st_mode)) return "socket";
  if (S_ISCHR(info.st_mode)) return "char device";
  if (S_ISDIR(info.st_mode)) return "folder";
  if (S_ISREG(info.st_mode)) return "file";
  return "other";
}

// A unix socket bound at `file`; the descriptor is left open to the end of
// the process, which is short for a test.
void MakeSocket(const fs::path& file) {
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  // An ASSERT returns from this function alone, and needs it to return void; the calling test goes
  // on after a failure.
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The size has to be strictly less than the array's, so that strcpy has room for the closing
  // NUL.
  ASSERT_LT(file.native().size(), sizeof address.sun_path);
  std::strcpy(address.sun_path, file.c_str());
  // The bind itself makes the entry in the folder. Nothing listens on the socket, as the tests
  // need just the kind of file.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
}

// Steps that forward only the examination: a save that goes further than
// that is reported and stopped before it creates anything.
class StopAfterExamining final : public ForwardingSteps {
 public:
  StopAfterExamining() : ForwardingSteps(PlatformFileSteps()) {}
  bool went_on = false;
  Handle CreateBeside(const Target& target, Path*) override {
    // Set before the throw, so a test can tell a refusal while examining from a stop here. The
    // error thrown is a StoreFileError as well and lands in the same catch, where its EIO matches
    // no row of the table.
    went_on = true;
    throw StoreFileError(target.shown, "go on past examining", EIO, "stopped by the test");
  }
};

// One target that a save must refuse, and what the refusal must say. The arrange function runs
// again for each writer, in a new folder each time.
struct HostileTarget {
  const char* what;
  // Puts what stands at the returned path in place.
  std::function<fs::path(const fs::path& folder)> arrange;
  int code;                // 0: saved
  FileErrorKind kind;
  const char* said;        // a part of system_error()
  // As Kind reports it, so for a link this is "link": the link itself must still stand there, not
  // a new file in its place.
  const char* kind_after;  // what stands at the path afterwards
};

// Pairs both writers with all six targets. Each pair must fail with the row's error before
// CreateBeside is reached, and leave the target the kind of file it was.
TEST(FileRules, ASaveRefusesEveryTargetButARegularFileBeforeWritingAnything) {
  using enum FileErrorKind;
  Versions versions;
  const HostileTarget cases[] = {
      {"a FIFO",
       [](const fs::path& d) {
         // EXPECT and not ASSERT, because ASSERT needs a function returning void and this one
         // returns a path.
         EXPECT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
         return d / "fifo";
       },
       EPERM, kNotRegular, "a FIFO", "fifo"},
      {"a socket",
       [](const fs::path& d) {
         MakeSocket(d / "socket");
         return d / "socket";
       },
       EPERM, kNotRegular, "a socket", "socket"},
      {"a folder",
       [](const fs::path& d) {
         fs::create_directory(d / "folder");
         return d / "folder";
       },
       EISDIR, kIsFolder, "directory", "folder"},
      {"a link to a device",
       [](const fs::path& d) {
         fs::create_symlink("/dev/null", d / "null");
         return d / "null";
       },
       EPERM, kNotRegular, "a character device", "link"},
      {"a link to a FIFO",
       [](const fs::path& d) {
         EXPECT_EQ(mkfifo((d / "fifo").c_str(), 0600), 0);
         // The link holds a relative name, which the system looks up from the link's own folder
         // and not from the working folder of the process.
         fs::create_symlink("fifo", d / "to-fifo");
         return d / "to-fifo";
       },
       EPERM, kNotRegular, "a FIFO", "link"},
      {"a loop of links",
       [](const fs::path& d) {
         // The link a leads to b and b back to a, so following them never ends at a file and the
         // system gives up with ELOOP. A link can be made before its target exists, so the first
         // line works.
         fs::create_symlink("b", d / "a");
         fs::create_symlink("a", d / "b");
         return d / "a";
       },
       ELOOP, kLoop, "symbolic links", "link"},
  };
  for (const Writer& writer : kWriters) {
    for (const HostileTarget& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + " over " + c.what);
      Folder folder("hostile");
      const fs::path target = c.arrange(folder.path());
      StopAfterExamining steps;
      {
        // The inner block puts the earlier steps back before the checks below. The steps are
        // declared outside it because they must outlive their use.
        UsingSteps using_them(&steps);
        try {
          writer.write(*versions.new_store, target);
          ADD_FAILURE() << "saved";
        } catch (const StoreFileError& e) {
          EXPECT_EQ(e.path(), target);
          EXPECT_EQ(e.system_code(), c.code) << e.what();
          EXPECT_EQ(e.kind(), c.kind) << e.what();
          EXPECT_NE(e.system_error().find(c.said), std::string::npos) << e.system_error();
          // The message has to name the file as the caller gave it: for a link, the link's name
          // and not that of its target.
          EXPECT_NE(std::string(e.what()).find(target.filename().string()), std::string::npos);
        }
      }
      EXPECT_FALSE(steps.went_on) << "refused only once a new file was to be made";
      EXPECT_EQ(Kind(target), c.kind_after);
    }
  }
  // One row links to /dev/null, and the superuser would have the right to replace it. This makes
  // sure that the machine's own device is still a character device.
  struct stat null;
  ASSERT_EQ(stat("/dev/null", &null), 0);
  EXPECT_TRUE(S_ISCHR(null.st_mode));
}

// A link is kept and the file it names replaced, through a chain of links,
// relative or absolute; a link to nothing yet makes the file it names.
TEST(FileRules, ASaveThroughALinkReplacesTheFileItNamesAndKeepsTheLink) {
  Versions versions;
  struct Case {
    const char* what;
    const char* link;      // in the folder
    const char* named;     // the file it ends at, in the folder
    std::vector<std::pair<const char*, const char*>> links;  // name, what it holds
    bool exists;
  };
  // In the chain, a.tvs leads to b.tvs, that to sub/c.tvs, and that to store.tvs. The last name is
  // read from the folder sub, so the save must end at sub/store.tvs and not at a store.tvs beside
  // a.tvs.
  const Case cases[] = {
      {"a link to a file", "link.tvs", "store.tvs", {{"link.tvs", "store.tvs"}}, true},
      {"a chain of links", "a.tvs", "sub/store.tvs",
       {{"a.tvs", "b.tvs"}, {"b.tvs", "sub/c.tvs"}, {"sub/c.tvs", "store.tvs"}}, true},
      {"an absolute link", "abs.tvs", "store.tvs", {{"abs.tvs", ""}}, true},
      {"a link to nothing yet", "dangling.tvs", "later.tvs", {{"dangling.tvs", "later.tvs"}},
       false},
  };
  for (const Writer& writer : kWriters) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(writer.name) + " through " + c.what);
      Folder folder("links");
      fs::create_directory(folder.path() / "sub");
      const fs::path named = folder.path() / c.named;
      // Without this file the save has to create the named one instead of replacing it.
      if (c.exists) tavelind::SaveStore(*versions.old_store, named);
      for (const auto& [name, holds] : c.links) {
        // When holds has no characters, the link gets the full path of the named file, which is
        // known only once the folder is made.
        fs::create_symlink(*holds ? fs::path(holds) : named, folder.path() / name);
      }
      writer.write(*versions.new_store, folder.path() / c.link);
      // A save that renamed its new file over the link would turn the link into a "file" here.
      // Each link of a chain is checked, not just the first.
      for (const auto& [name, holds] : c.links) EXPECT_EQ(Kind(folder.path() / name), "link");
      ASSERT_EQ(Kind(named), "file");
      // Versions::Read loads binary stores, so what the JSON writer made is imported and compared
      // by its text instead.
      if (writer.write == kWriters[0].write) {
        EXPECT_EQ(versions.Read(named), "new");
        EXPECT_EQ(versions.Read(folder.path() / c.link), "new");
      } else {
        Ref<clsKestrum> loaded = clsKestrum::Create();
        tavelind::ImportStoreJsonFile(*loaded, folder.path() / c.link);
        EXPECT_EQ(Observe(*loaded), versions.new_text);
      }
    }
  }
}

// A read-only file stays as it is. The superuser may write any file, so the
// save runs as another user then.
TEST(FileRules, ASaveRefusesAReadOnlyFile) {
  Versions versions;
  Folder folder("read-only-file");
  // The child may run as another user, who must be able to create, rename and remove files in this
  // folder.
  ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
  const fs::path file = folder.path() / "store.tvs";
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    // The change of user cannot be undone, so it is made in a child and the test process keeps its
    // rights. The outcome comes back as the exit status.
    const int status = InChild([&] {
      // The group goes first: once the user id is given up, the process has no right left to
      // change its group. An ordinary user skips both calls and runs as itself.
      if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(3);
      // The child saves the old store itself, so it owns the file and the refusal can come only
      // from the file's mode.
      tavelind::SaveStore(*versions.old_store, file);
      if (chmod(file.c_str(), 0444) != 0) _exit(4);
      try {
        writer.write(*versions.new_store, file);
        // Leaving by _exit keeps the child from going on with the parent's test, or from writing
        // out again any output buffered before the fork.
        _exit(1);
      } catch (const StoreFileError& e) {
        _exit(e.path() == file && e.system_code() == EACCES ? 0 : 2);
      }
    });
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: replaced, 2: not the error expected, 3: no other user";
    EXPECT_EQ(versions.Read(file), "old");
    // The full list of names also shows that the refused save left no temporary file behind.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"store.tvs"});
    // The next writer's child has to start by creating the file anew, which it could not do over a
    // read-only one.
    fs::remove(file);
  }
}

// Names up to the folder's own limit of 255 bytes, however many characters.
TEST(FileRules, AnyNameTheFolderTakesCanBeSaved) {
  Versions versions;
  std::string chinese;
  for (int i = 0; i < 85; ++i) chinese += "\xE5\xAD\x98";  // 85 three-byte characters
  // The first three names take 255 bytes: 85 times 3, 255 times 1, and 251 plus 4. The last cuts
  // the text at 231 bytes, which is 77 whole characters, and comes to 235 with its ending. A
  // temporary named by adding to any of the first three would be too long for the folder.
  const std::string names[] = {chinese, std::string(255, 'n'), std::string(251, 'x') + ".tvs",
                               chinese.substr(0, 231) + ".tvs"};
  for (const StepsKind& kind : StepsKinds()) {
    for (const std::string& name : names) {
      SCOPED_TRACE(std::string(kind.name) + ", " + std::to_string(name.size()) + " bytes");
      Folder folder("long-name");
      const fs::path file = folder.path() / name;
      UsingSteps using_them(&kind.steps);
      tavelind::SaveStore(*versions.old_store, file);
      // The first save creates the name and this one replaces it, so both ways are tried with each
      // length.
      tavelind::SaveStore(*versions.new_store, file);
      EXPECT_EQ(versions.Read(file), "new");
      EXPECT_EQ(folder.Names(), std::vector<std::string>{name});
    }
  }
}

// Runs `use` and expects it to refuse the name as invalid, with the whole path in the error,
// including what follows the NUL.
void ExpectNulRefused(const fs::path& with_nul, const std::function<void()>& use) {
  try {
    use();
    ADD_FAILURE() << "took the name";
  } catch (const StoreFileError& e) {
    EXPECT_EQ(e.system_code(), EINVAL);
    EXPECT_EQ(e.kind(), FileErrorKind::kNameInvalid);
    EXPECT_EQ(e.path(), with_nul);
    EXPECT_NE(e.system_error().find("NUL"), std::string::npos) << e.system_error();
    // The message shows the NUL as a backslash and a zero, while path() above keeps the real byte.
    EXPECT_NE(std::string(e.what()).find("a.tvs\\0.png"), std::string::npos) << e.what();
  }
}

TEST(FileRules, ANameHoldingANulIsRefusedAndNothingIsMade) {
  Versions versions;
  Folder folder("nul");
  const fs::path cut = folder.path() / "a.tvs";
  // The length is given because a plain C string would end at its first byte. The five are the NUL
  // and the four characters of ".png".
  const fs::path with_nul(cut.native() + std::string("\0.png", 5));
  for (const Writer& writer : kWriters) {
    SCOPED_TRACE(writer.name);
    ExpectNulRefused(with_nul, [&] { writer.write(*versions.new_store, with_nul); });
    // A call that took the name as a C string would have made a.tvs, so the folder must be empty
    // and not merely lack the full name.
    EXPECT_EQ(folder.Names(), std::vector<std::string>{});
  }
  // The part before the NUL holds a store: reading the name must not read it.
  tavelind::SaveStore(*versions.old_store, cut);
  for (const Reader& reader : kReaders) {
    SCOPED_TRACE(reader.name);
    ExpectNulRefused(with_nul, [&] { reader.read(with_nul); });
  }
}

// Records, at the first write, what the new file is then.
class WatchingTheFirstWrite final : public ForwardingSteps {
 public:
  using ForwardingSteps::ForwardingSteps;
  struct stat seen {};
  bool named_then = false;
  bool watched = false;
  Handle CreateBeside(const Target& target, Path* created) override {
    const Handle file = real_.CreateBeside(target, created);
    // Keeps the pointer and not the path, since the path may be filled in later. The caller's path
    // has to live until the first write.
    created_ = created;
    return file;
  }
  void Write(Handle file, const uint8_t* data, size_t size, const Path& shown) override {
    if (!watched) {
      watched = true;
      // Looks at the open file before the write is passed on, so what is recorded is the file
      // while this write has put nothing in it.
      EXPECT_EQ(fstat(static_cast<int>(file), &seen), 0);
      // An empty path means that the new file has no name in the folder yet.
      named_then = !created_->empty();
      if (named_then) {
        // Whoever opens it by its name finds the same.
        struct stat by_name;
        EXPECT_EQ(stat(created_->c_str(), &by_name), 0);
        EXPECT_EQ(by_name.st_ino, seen.st_ino);
      }
    }
    real_.Write(file, data, size, shown);
  }

 private:
  const Path* created_ = nullptr;
};

TEST(FileRules, TheNewFileHasTheOldOnesModeFromItsFirstByte) {
  Versions versions;
  const mode_t modes[] = {0600, 0640, 0604, 0700, 0660};
  for (const StepsKind& kind : StepsKinds()) {
    for (const mode_t mode : modes) {
      // The mode is printed in decimal: 0640 shows as 416 and 0600 as 384.
      SCOPED_TRACE(std::string(kind.name) + ", mode " + std::to_string(mode));
      Folder folder("first-byte");
      const fs::path file = folder.path() / "store.tvs";
      tavelind::SaveStore(*versions.old_store, file);
      // Set by chmod and not left to the save, because the process's umask does not limit chmod.
      ASSERT_EQ(chmod(file.c_str(), mode), 0);
      WatchingTheFirstWrite steps(kind.steps);
      {
        UsingSteps using_them(&steps);
        tavelind::SaveStore(*versions.new_store, file);
      }
      ASSERT_TRUE(steps.watched);
      // The mask drops the bits for the type of file and keeps the permissions with the set-user,
      // set-group and sticky bits. An extra bit in any of these fails the test.
      EXPECT_EQ(steps.seen.st_mode & 07777, mode);
      // Only a file system without unnamed files shows the new one early.
      EXPECT_EQ(steps.named_then, &kind.steps == &NamedFileSteps());
      struct stat after;
      ASSERT_EQ(stat(file.c_str(), &after), 0);
      EXPECT_EQ(after.st_mode & 07777, mode);
      EXPECT_EQ(versions.Read(file), "new");
    }
  }
}

// The superuser replacing another user's file leaves it that user's, with
// its group, from the first byte on.
TEST(FileRules, ASuperuserSaveKeepsTheOwnerAndGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs the superuser";
  Versions versions;
  for (const StepsKind& kind : StepsKinds()) {
    SCOPED_TRACE(kind.name);
    Folder folder("owner");
    ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
    const fs::path file = folder.path() / "store.tvs";
    // The child gives up the superuser's rights before it saves, so the old file belongs to
    // kNobody. The parent remains the superuser for the save under test.
    const int status = InChild([&] {
      if (setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(3);
      tavelind::SaveStore(*versions.old_store, file);
      _exit(chmod(file.c_str(), 0640) == 0 ? 0 : 4);
    });
    // With no such file in place the checks below would mean nothing, so any failure in the child
    // ends the test here.
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    WatchingTheFirstWrite steps(kind.steps);
    {
      UsingSteps using_them(&steps);
      tavelind::SaveStore(*versions.new_store, file);
    }
    EXPECT_EQ(steps.seen.st_uid, kNobody);
    EXPECT_EQ(steps.seen.st_gid, kNobody);
    EXPECT_EQ(steps.seen.st_mode & 07777, 0640u);
    struct stat after;
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_EQ(after.st_uid, kNobody);
    EXPECT_EQ(after.st_gid, kNobody);
    EXPECT_EQ(after.st_mode & 07777, 0640u);
    EXPECT_EQ(versions.Read(file), "new");
  }
}

// A process id that no process has now: a child's, once it is reaped.
pid_t GonePid() {
  const pid_t pid = fork();
  if (pid == 0) _exit(0);
  // A child that has ended keeps its id until it is waited for; only then does no process have it.
  waitpid(pid, nullptr, 0);
  return pid;
}

TEST(FileRules, ASaveRemovesOnlyTheTemporariesOfGoneProcesses) {
  Versions versions;
  Folder folder("stale");
  const fs::path file = folder.path() / "store.tvs";
  tavelind::SaveStore(*versions.old_store, file);
  const std::string gone = std::to_string(GonePid());
  // The parent process is alive and is not this one, so it stands for another program that may be
  // saving at the same moment.
  const std::string alive = std::to_string(getppid());
  const std::string own = std::to_string(getpid());
  struct Case {
    std::string name;
    // Makes a folder of that name instead of a file.
    bool folder;
    bool removed;
  };
  // The rows to be removed have the form .tavelind-<process id>-<number>.tmp with the id of a
  // process that is gone. The last four each break the form in one place: no number, a character
  // after the end, no leading dot, a letter before the id.
  const Case cases[] = {
      {".tavelind-" + gone + "-7.tmp", false, true},
      {".tavelind-" + gone + "-0.tmp", false, true},
      {".tavelind-" + alive + "-7.tmp", false, false},  // its process may still rename it
      {".tavelind-" + own + "-99999.tmp", false, false},
      {".tavelind-" + gone + "-8.tmp", true, false},  // not a file of ours
      {".tavelind-" + gone + "-.tmp", false, false},
      {".tavelind-" + gone + "-7.tmp~", false, false},
      {"tavelind-" + gone + "-7.tmp", false, false},
      {".tavelind-x" + gone + "-7.tmp", false, false},
  };
  for (const Case& c : cases) {
    if (c.folder) {
      fs::create_directory(folder.path() / c.name);
    } else {
      std::ofstream(folder.path() / c.name) << "left";
    }
  }
  // The clearing is done by an ordinary save of another name in the same folder; no separate call
  // is made for it.
  tavelind::SaveStore(*versions.new_store, file);
  for (const Case& c : cases) {
    EXPECT_EQ(fs::exists(folder.path() / c.name), !c.removed) << c.name;
  }
  EXPECT_EQ(versions.Read(file), "new");
}

// Loading never waits on what is not a regular file. Each load runs in a
// child with an alarm, so that a load that waits fails instead of hanging.
TEST(FileRules, ALoadRefusesWhatIsNotARegularFileAtOnce) {
  using enum FileErrorKind;
  Folder folder("load-kinds");
  struct Case {
    const char* what;
    fs::path file;
    int code;
    FileErrorKind kind;
    const char* said;
  };
  ASSERT_EQ(mkfifo((folder.path() / "fifo").c_str(), 0600), 0);
  MakeSocket(folder.path() / "socket");
  fs::create_symlink("fifo", folder.path() / "to-fifo");
  fs::create_directory(folder.path() / "folder");
  // Opening a FIFO to read normally waits for a writer, and /dev/zero never comes to an end, so a
  // load that did not look at the kind of file first could hang on these rows.
  const Case cases[] = {
      {"a FIFO", folder.path() / "fifo", EPERM, kNotRegular, "a FIFO"},
      {"a link to a FIFO", folder.path() / "to-fifo", EPERM, kNotRegular, "a FIFO"},
      {"a socket", folder.path() / "socket", EPERM, kNotRegular, "a socket"},
      {"a folder", folder.path() / "folder", EISDIR, kIsFolder, "directory"},
      {"an endless device", "/dev/zero", EPERM, kNotRegular, "a character device"},
      {"an empty device", "/dev/null", EPERM, kNotRegular, "a character device"},
  };
  for (const Reader& reader : kReaders) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(reader.name) + " of " + c.what);
      const int status = InChild([&] {
        // The alarm's signal ends a child that is still waiting after 20 seconds. WIFEXITED is
        // then false and the parent reports the signal.
        alarm(20);
        try {
          reader.read(c.file);
          _exit(1);
        } catch (const StoreFileError& e) {
          // A failed expectation in the child would be lost to the parent, so the checks are
          // gathered into the exit status.
          const bool said = e.system_error().find(c.said) != std::string::npos;
          const bool named = e.path() == c.file && e.system_code() == c.code && e.kind() == c.kind;
          _exit(named && said ? 0 : 2);
        } catch (...) {
          // No exception may leave the child's function, or the child would go on inside its own
          // copy of the test.
          _exit(5);
        }
      });
      ASSERT_TRUE(WIFEXITED(status)) << "the load waited (signal " << WTERMSIG(status) << ")";
      EXPECT_EQ(WEXITSTATUS(status), 0) << "1: read, 2: not the error expected, 5: another error";
    }
  }
  EXPECT_EQ(Kind(folder.path() / "fifo"), "fifo");
}

// Counts the bytes read.
class CountingReads final : public ForwardingSteps {
 public:
  CountingReads() : ForwardingSteps(PlatformFileSteps()) {}
  uint64_t bytes = 0;
  size_t Read(Handle file, uint8_t* data, size_t size, const Path& shown) override {
    const size_t got = real_.Read(file, data, size, shown);
    // Adds what the read returned and not what was asked for, so a short read is counted as it
    // was.
    bytes += got;
    return got;
  }
};

// Opening the file this way empties it first, so an empty list of bytes leaves a file of size zero
// for resize_file to extend.
void WriteFile(const fs::path& file, const std::vector<uint8_t>& bytes) {
  std::ofstream(file, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// A file of another size than its header gives is refused with the offset,
// having read the header alone, however large the file.
TEST(FileRules, ALoadReadsNoFurtherThanTheHeaderSays) {
  Versions versions;
  Folder folder("sizes");
  const std::vector<uint8_t> good = tavelind::SaveStoreToBytes(*versions.new_store);
  const uint64_t length = good.size();
  const uint64_t header = tavelind::persist::kHeaderSize;
  // That is 3221225472 bytes, more than a signed 32-bit number can hold.
  constexpr uint64_t kHuge = uint64_t{3} << 30;  // sparse: no disk taken
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    // Where the refusal must point: the place where the file and its header part ways, or 0 when
    // the start is already wrong.
    uint64_t offset;
    const char* said;
  };
  const Case cases[] = {
      {"a store followed by gigabytes",
       [&](const fs::path& f) {
         WriteFile(f, good);
         fs::resize_file(f, kHuge);
       },
       length, "bytes follow the end"},
      {"a store cut short",
       [&](const fs::path& f) {
         WriteFile(f, good);
         // The header still gives the full length, so the error must point at the new end of the
         // data.
         fs::resize_file(f, length / 2);
       },
       length / 2, "the data ends after"},
      {"gigabytes of zeros",
       [&](const fs::path& f) {
         WriteFile(f, {});
         fs::resize_file(f, kHuge);
       },
       0, "no store magic"},
      {"a header declaring gigabytes",
       [&](const fs::path& f) {
         std::vector<uint8_t> bytes = good;
         const uint64_t declared = kHuge;
         // Overwrites the eight header bytes from 16 on, where the size is declared. The file
         // keeps its real length, so the refusal gives that as the offset, and no reading or
         // reserving of the declared size may come first.
         std::memcpy(bytes.data() + 16, &declared, sizeof declared);
         WriteFile(f, bytes);
       },
       length, "the data ends after"},
  };
  for (const Reader& reader : kReaders) {
    if (std::string(reader.name) == "ImportStoreJsonFile") continue;  // JSON has no header
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(reader.name) + " of " + c.what);
      const fs::path file = folder.path() / "store.tvs";
      c.make(file);
      CountingReads steps;
      {
        UsingSteps using_them(&steps);
        try {
          reader.read(file);
          ADD_FAILURE() << "read";
        } catch (const StoreFormatError& e) {
          EXPECT_EQ(e.offset(), c.offset) << e.what();
          EXPECT_NE(e.problem().find(c.said), std::string::npos) << e.what();
        }
      }
      // At most the header: a file refused sooner may have read less.
      EXPECT_LE(steps.bytes, header);
      fs::remove(file);
    }
  }
  // A sound file is read once, exactly.
  const fs::path file = folder.path() / "good.tvs";
  WriteFile(file, good);
  CountingReads steps;
  UsingSteps using_them(&steps);
  // CheckStoreBytes takes its data from memory and adds nothing to the count, so the total below
  // is the file's reading alone.
  EXPECT_EQ(tavelind::CheckStoreFile(file).types, tavelind::CheckStoreBytes(good).types);
  EXPECT_EQ(steps.bytes, length);
}

TEST(FileRules, AJsonFileOverTheLimitIsRefusedUnread) {
  Folder folder("json-limit");
  const fs::path file = folder.path() / "store.json";
  WriteFile(file, {});
  // One byte over is the smallest size that must be refused.
  fs::resize_file(file, tavelind::kMaxStoreJsonFileSize + 1);  // sparse
  CountingReads steps;
  UsingSteps using_them(&steps);
  Ref<clsKestrum> store = clsKestrum::Create();
  try {
    tavelind::ImportStoreJsonFile(*store, file);
    ADD_FAILURE() << "imported";
  } catch (const StoreFileError& e) {
    EXPECT_EQ(e.system_code(), EFBIG);
    EXPECT_EQ(e.kind(), FileErrorKind::kTooBig);
    EXPECT_EQ(e.path(), file);
  }
  // Not one byte was read, so the refusal rests on the size of the file and not on its content.
  EXPECT_EQ(steps.bytes, 0u);
}

TEST(FileRules, JsonFilesRoundTripAndCheckFileSummarises) {
  Versions versions;
  Folder folder("json");
  const fs::path json = folder.path() / "store.json";
  tavelind::ExportStoreJsonFile(*versions.new_store, json);
  std::ifstream in(json, std::ios::binary);
  // The extra parentheses around the first iterator keep this from being read as the declaration
  // of a function.
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The file holds exactly the text that ExportStoreJson returns, with nothing added before or
  // after.
  EXPECT_EQ(text, tavelind::ExportStoreJson(*versions.new_store));
  Ref<clsKestrum> loaded = clsKestrum::Create();
  tavelind::ImportStoreJsonFile(*loaded, json);
  EXPECT_EQ(Observe(*loaded), versions.new_text);

  const fs::path binary = folder.path() / "store.tvs";
  tavelind::SaveStore(*versions.new_store, binary);
  // The same store is summarised once from disk and once from memory, and the two must agree in
  // every field compared below.
  const tavelind::StoreFileSummary from_file = tavelind::CheckStoreFile(binary);
  const tavelind::StoreFileSummary from_bytes =
      tavelind::CheckStoreBytes(tavelind::SaveStoreToBytes(*versions.new_store));
  EXPECT_EQ(from_file.format_version, from_bytes.format_version);
  EXPECT_EQ(from_file.types, from_bytes.types);
  EXPECT_EQ(from_file.objects, from_bytes.objects);
  EXPECT_EQ(from_file.properties, from_bytes.properties);
  // Two summaries that both counted nothing would agree as well, so one count must be above zero.
  EXPECT_GT(from_file.properties, 0u);
}

}  // namespace
}  // namespace persist_test
