// Small helpers shared by the runtime's tests.
#ifndef AUTOMATION_TESTS_TEST_SUPPORT_H_
#define AUTOMATION_TESTS_TEST_SUPPORT_H_

#include <dlfcn.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "automation/owners.h"
#include "automation/runtime.h"

namespace automation::testing {

using automation::UniqueBstr;
using automation::UniqueVariant;

// Points XDG_DATA_HOME at a fresh temporary folder, and XDG_DATA_DIRS at two
// machine-wide folders inside it, for the life of a test, so that
// registrations and lookups never touch the user's or the machine's registry.
class ScopedDataHome {
 public:
  ScopedDataHome() {
    char pattern[] = "/tmp/automation-test-XXXXXX";
    root_ = mkdtemp(pattern);
    if (const char* old = getenv("XDG_DATA_HOME")) old_ = old;
    if (const char* old = getenv("XDG_DATA_DIRS")) old_dirs_ = old;
    setenv("XDG_DATA_HOME", root_.c_str(), 1);
    setenv("XDG_DATA_DIRS", (machine(0) + ":" + machine(1)).c_str(), 1);
  }
  ~ScopedDataHome() {
    Restore("XDG_DATA_HOME", old_);
    Restore("XDG_DATA_DIRS", old_dirs_);
    std::error_code ignored;
    std::filesystem::remove_all(root_, ignored);
  }
  ScopedDataHome(const ScopedDataHome&) = delete;
  ScopedDataHome& operator=(const ScopedDataHome&) = delete;

  const std::string& root() const { return root_; }
  std::string registry() const { return root_ + "/automation/registry.ini"; }
  // The machine-wide data folders, in lookup order, and their registry files.
  std::string machine(int index) const { return root_ + "/machine" + std::to_string(index); }
  std::string machine_registry(int index) const {
    return machine(index) + "/automation/registry.ini";
  }

 private:
  static void Restore(const char* name, const std::optional<std::string>& value) {
    if (value) setenv(name, value->c_str(), 1);
    else unsetenv(name);
  }

  std::string root_;
  std::optional<std::string> old_, old_dirs_;
};

inline std::optional<std::string> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void WriteFile(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The fake server module, opened for a test.
class ServerModule {
 public:
  explicit ServerModule(const char* path) : handle_(dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
  ~ServerModule() {
    if (handle_ != nullptr) dlclose(handle_);
  }
  ServerModule(const ServerModule&) = delete;
  ServerModule& operator=(const ServerModule&) = delete;
  bool loaded() const { return handle_ != nullptr; }
  template <typename Fn>
  Fn* Get(const char* name) const {
    return handle_ == nullptr ? nullptr : reinterpret_cast<Fn*>(dlsym(handle_, name));
  }
  HRESULT Call(const char* name) const {
    auto* fn = Get<HRESULT()>(name);
    return fn == nullptr ? E_FAIL : fn();
  }

 private:
  void* handle_;
};

}  // namespace automation::testing

#endif  // AUTOMATION_TESTS_TEST_SUPPORT_H_
