// What the tests of files share: a folder of their own, an old and a new
// version of a store, file steps put in place, a forked child.
#ifndef TAVELIND_TESTS_PERSIST_FILE_SUPPORT_H_
#define TAVELIND_TESTS_PERSIST_FILE_SUPPORT_H_

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "file_steps.h"
#include "persist_support.h"

namespace persist_test {

namespace fs = std::filesystem;
using tavelind::port::FileSteps;

// A folder of its own for each test, removed afterwards.
class Folder {
 public:
  explicit Folder(const std::string& name)
      : path_(fs::temp_directory_path() / ("persist-" + name + "-" + std::to_string(getpid()))) {
    fs::remove_all(path_);
    fs::create_directories(path_);
  }
  ~Folder() {
    std::error_code ignored;
    fs::permissions(path_, fs::perms::owner_all, ignored);
    fs::remove_all(path_, ignored);
  }
  const fs::path& path() const { return path_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename());
    return names;
  }

 private:
  fs::path path_;
};

// The old and the new content of a file being replaced.
struct Versions {
  Ref<clsKestrum> old_store = StoreOf({Variant(u"old"), Variant(int32_t{1})});
  Ref<clsKestrum> new_store = StoreOf({Variant(u"new"), Variant(2.5), Variant(std::u16string(20000, u'n'))});
  std::string old_text = Observe(*old_store);
  std::string new_text = Observe(*new_store);

  // "old", "new", or what else the file holds.
  std::string Read(const fs::path& file) const {
    Ref<clsKestrum> loaded = clsKestrum::Create();
    try {
      tavelind::LoadStore(*loaded, file);
    } catch (const tavelind::StoreError& e) {
      return std::string("unreadable: ") + e.what();
    }
    const std::string text = Observe(*loaded);
    return text == old_text ? "old" : text == new_text ? "new" : "something else";
  }
};

// Puts steps in place for SaveStore, and the platform's back afterwards.
class UsingSteps {
 public:
  explicit UsingSteps(FileSteps* steps) : before_(tavelind::port::UseFileSteps(steps)) {}
  ~UsingSteps() { tavelind::port::UseFileSteps(before_); }

 private:
  FileSteps* before_;
};

// The platform's steps and those of a file system without unnamed files.
struct StepsKind {
  const char* name;
  FileSteps& steps;
};
inline std::vector<StepsKind> StepsKinds() {
  return {{"unnamed new files", tavelind::port::PlatformFileSteps()},
          {"named new files", tavelind::port::NamedFileSteps()}};
}

// Steps that do what others do; a test overrides the ones it watches.
class ForwardingSteps : public FileSteps {
 public:
  explicit ForwardingSteps(FileSteps& real) : real_(real) {}

  Target Examine(const Path& requested) override { return real_.Examine(requested); }
  Handle CreateBeside(const Target& target, Path* created) override {
    return real_.CreateBeside(target, created);
  }
  void Write(Handle file, const uint8_t* data, size_t size, const Path& shown) override {
    real_.Write(file, data, size, shown);
  }
  void Flush(Handle file, const Path& shown) override { real_.Flush(file, shown); }
  void Name(Handle file, const Target& target, Path* created) override {
    real_.Name(file, target, created);
  }
  void Close(Handle file, const Path& shown) override { real_.Close(file, shown); }
  void Rename(const Path& from, const Path& to, const Path& shown) override {
    real_.Rename(from, to, shown);
  }
  void FlushFolder(const Path& folder, const Path& shown) override {
    real_.FlushFolder(folder, shown);
  }
  void Remove(const Path& file) noexcept override { real_.Remove(file); }
  Handle OpenToRead(const Path& file, uint64_t* size) override {
    return real_.OpenToRead(file, size);
  }
  size_t Read(Handle file, uint8_t* data, size_t size, const Path& shown) override {
    return real_.Read(file, data, size, shown);
  }
  void Release(Handle file) noexcept override { real_.Release(file); }

 protected:
  FileSteps& real_;
};

// Runs `child` in a forked process; returns its wait status.
template <class Child>
int InChild(Child child) {
  const pid_t pid = fork();
  if (pid == 0) {
    child();
    _exit(0);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

}  // namespace persist_test

#endif  // TAVELIND_TESTS_PERSIST_FILE_SUPPORT_H_
