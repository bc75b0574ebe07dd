// Opening a saved store: a new store, created by class identifier, that
// loads the file through IDispatch::Invoke, so that a failure comes with
// the loader's own description of what is wrong.
#ifndef KESTRUM_STORE_FILE_H_
#define KESTRUM_STORE_FILE_H_

#include <QString>
#include <stdexcept>

#include "automation_support.h"

namespace kestrum {

// A store file that could not be opened: its path, the status, and what is
// wrong with it (the loader's description, or the status's own text).
class StoreOpenError : public std::runtime_error {
 public:
  StoreOpenError(QString path, HRESULT status, QString reason);
  const QString& path() const noexcept { return path_; }
  HRESULT status() const noexcept { return status_; }
  const QString& reason() const noexcept { return reason_; }

 private:
  QString path_;
  HRESULT status_;
  QString reason_;
};

// Creates a store and loads the file at `path` into it. Throws
// StoreOpenError when the store cannot be created or the file not loaded.
automation::ComPtr<_clsKestrum2> OpenStoreFile(const QString& path);

// The text of a status that came without a description: what the saving and
// loading statuses mean, else the status in hexadecimal.
QString StatusText(HRESULT status);

}  // namespace kestrum

#endif  // KESTRUM_STORE_FILE_H_
