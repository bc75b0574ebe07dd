// Registers the built Tavelind library into a private registry (a fresh
// XDG_DATA_HOME), so that creation by class identifier finds it; records
// every message box so that a test can insist that none was shown.
#ifndef KESTRUM_TESTS_REGISTERED_LIBRARY_H_
#define KESTRUM_TESTS_REGISTERED_LIBRARY_H_

#include <dlfcn.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "automation/runtime.h"

namespace kestrum::testing {

// Calls the DllRegisterServer of the library file at `path`; an empty
// string on success, else what went wrong.
inline QString RegisterLibraryFile(const QString& path) {
  void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return QString::fromLocal8Bit(dlerror());
  using Entry = HRESULT (*)();
  auto entry = reinterpret_cast<Entry>(dlsym(handle, "DllRegisterServer"));
  if (entry == nullptr) return QStringLiteral("no DllRegisterServer in ") + path;
  const HRESULT status = entry();
  // The handle stays open: the runtime loads the same file again by path.
  if (FAILED(status))
    return QStringLiteral("DllRegisterServer failed with 0x%1")
        .arg(static_cast<uint32_t>(status), 8, 16, QLatin1Char('0'));
  return QString();
}

class PrivateRegistry {
 public:
  // Machine-wide registrations are out of sight too.
  PrivateRegistry() {
    qputenv("XDG_DATA_HOME", dir_.path().toLocal8Bit());
    qputenv("XDG_DATA_DIRS", (dir_.path() + QStringLiteral("/machine")).toLocal8Bit());
  }
  QString path() const { return dir_.path(); }
  bool valid() const { return dir_.isValid(); }

 private:
  QTemporaryDir dir_;
};

class BoxRecorder {
 public:
  BoxRecorder() { previous_ = AutomationSetMessageBoxPresenter(&Present, this, &context_); }
  ~BoxRecorder() { AutomationSetMessageBoxPresenter(previous_, context_, nullptr); }
  BoxRecorder(const BoxRecorder&) = delete;
  BoxRecorder& operator=(const BoxRecorder&) = delete;
  const QStringList& texts() const { return texts_; }

 private:
  static int Present(void* self, const OLECHAR* text, const OLECHAR*, UINT) {
    static_cast<BoxRecorder*>(self)->texts_.append(QString::fromUtf16(text));
    return IDOK;
  }
  QStringList texts_;
  AutomationMessageBoxPresenter previous_ = nullptr;
  void* context_ = nullptr;
};

}  // namespace kestrum::testing

#endif  // KESTRUM_TESTS_REGISTERED_LIBRARY_H_
