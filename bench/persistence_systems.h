// Three ways of keeping the dataset's one type in a file and reading it
// back: Tavelind's SaveStore and LoadStore, SQLite, and nlohmann::json.
//
// Every Save writes the whole data durably under a new name, flushes it,
// renames it over the target and flushes the folder, as SaveStore does, so
// that each leaves the complete old file or the complete new one. Every
// Load reads the whole file back into memory in the system's own form: a
// store, the rows, a document.
#ifndef TAVELIND_BENCH_PERSISTENCE_SYSTEMS_H_
#define TAVELIND_BENCH_PERSISTENCE_SYSTEMS_H_

#include <sqlite3.h>

#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dataset.h"
#include "tavelind/persistence.h"
#include "tavelind/tavelind.h"

namespace bench {

// The durable write of a whole file (see above).
void WriteDurably(const std::string& path, std::string_view bytes);
// Flushes `path`'s folder, so that a rename in it is on disk.
void FlushFolderOf(const std::string& path);
std::string ReadWhole(const std::string& path);
uint64_t FileBytes(const std::string& path);
// Flushes `path` and asks the kernel to drop its pages from the page cache,
// so that the next read comes from the disk; the pages still cached after.
size_t DropFromPageCache(const std::string& path);

class TavelindFile {
 public:
  static constexpr const char* kName = "tavelind";
  TavelindFile(const Dataset& d, std::string path);
  void Save() const { tavelind::SaveStore(*store_, path_); }
  void Load() { tavelind::LoadStore(*loaded_, path_); }
  // The same without the file: the encoding alone.
  void SaveBytes() { bytes_ = tavelind::SaveStoreToBytes(*store_); }
  void LoadBytes() { tavelind::LoadStoreFromBytes(*loaded_, bytes_); }
  // The loaded data is the data: every object and the last one's values.
  bool Loaded() const;
  const std::string& path() const { return path_; }

 private:
  const Dataset& d_;
  std::string path_;
  tavelind::Ref<tavelind::clsKestrum> store_;
  tavelind::Ref<tavelind::clsKestrum> loaded_;
  std::vector<uint8_t> bytes_;
};

// One table (type, object, position, name, value) with its primary key on
// the first three, WITHOUT ROWID (or, in SqliteRowidFile, in SQLite's
// default rowid form), UTF-16 as the data is; prepared statements, one
// transaction. No rollback journal is kept (a new file is written, then
// renamed over the old, so there is nothing to roll back), and
// synchronous = FULL flushes the file at the commit.
class SqliteFile {
 public:
  static constexpr const char* kName = "sqlite";
  SqliteFile(const Dataset& d, std::string path, bool rowid = false);
  void Save() const;
  void Load();
  bool Loaded() const;
  const std::string& path() const { return path_; }

 private:
  struct Row {
    int type;
    int object;
    int position;
    std::u16string name;
    std::u16string value;
  };
  const Dataset& d_;
  std::string path_;
  bool rowid_;
  std::vector<Row> rows_;
};

class SqliteRowidFile : public SqliteFile {
 public:
  static constexpr const char* kName = "sqlite_rowid";
  SqliteRowidFile(const Dataset& d, std::string path) : SqliteFile(d, std::move(path), true) {}
};

// An array of types, each an array of objects, each an array of
// [name, value] pairs (UTF-8 strings, the library's own form); dump() to
// text, parse() back.
class JsonFile {
 public:
  static constexpr const char* kName = "json";
  JsonFile(const Dataset& d, std::string path);
  void Save() const { WriteDurably(path_, doc_.dump()); }
  void Load() { loaded_ = nlohmann::json::parse(ReadWhole(path_)); }
  void SaveBytes() { text_ = doc_.dump(); }
  void LoadBytes() { loaded_ = nlohmann::json::parse(text_); }
  bool Loaded() const;
  const std::string& path() const { return path_; }

 private:
  const Dataset& d_;
  std::string path_;
  nlohmann::json doc_;
  nlohmann::json loaded_;
  std::string text_;
};

}  // namespace bench

#endif  // TAVELIND_BENCH_PERSISTENCE_SYSTEMS_H_
