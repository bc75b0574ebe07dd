/*
 * Saves, reloads and checks one dataset in three storage forms, on top of a few POSIX helpers.
 * Each class keeps a reference to the dataset, which must outlive it. Loading fills a separate
 * copy in memory, and Loaded compares that copy with the source, so a load has to come first.
 * Detected failures end the process through Fail instead of returning to the caller.
 */
#include "persistence_systems.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace bench {
namespace {

// perror prints the text for the current errno, so nothing that changes errno may run between the
// failed call and this one.
[[noreturn]] void Fail(const std::string& what) {
  std::perror(what.c_str());
  std::abort();
}

// The handle can be null when sqlite3_open_v2 could not allocate it.
[[noreturn]] void Fail(sqlite3* db, const char* what) {
  std::fprintf(stderr, "sqlite: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no database");
  std::abort();
}

void Exec(sqlite3* db, const char* sql) {
  if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db, sql);
}

// The text is fetched before its length, so the byte count refers to the UTF-16 form: 10 bytes
// make 5 code units. The copy is needed because SQLite's pointer is valid only until the next step
// or finalize.
std::u16string Text16(sqlite3_stmt* s, int column) {
  const auto* text = static_cast<const char16_t*>(sqlite3_column_text16(s, column));
  const int bytes = sqlite3_column_bytes16(s, column);
  return std::u16string(text, static_cast<size_t>(bytes) / 2);
}

}  // namespace

void FlushFolderOf(const std::string& path) {
  const std::string folder = std::filesystem::path(path).parent_path().string();
  // A bare file name has an empty parent path, which means the current folder.
  const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0 || ::fsync(fd) != 0) Fail(folder);
  ::close(fd);
}

void WriteDurably(const std::string& path, std::string_view bytes) {
  const std::string temp = path + ".new";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) Fail(temp);
  // write may accept only part of the data: if 4 of 10 bytes go through, the next call offers the
  // remaining 6. Empty input leaves an empty file.
  for (size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) Fail(temp);
    done += static_cast<size_t>(n);
  }
  // The contents must be on disk before the rename, or a crash could leave the target name on
  // incomplete data.
  if (::fsync(fd) != 0 || ::close(fd) != 0) Fail(temp);
  if (std::rename(temp.c_str(), path.c_str()) != 0) Fail(path);
  FlushFolderOf(path);
}

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) Fail(path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint64_t FileBytes(const std::string& path) { return std::filesystem::file_size(path); }

size_t DropFromPageCache(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  if (fd < 0) Fail(path);
  // Written pages must be clean (on disk) before the kernel may drop them.
  if (::fsync(fd) != 0 || ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED) != 0) Fail(path);
  const auto bytes = static_cast<size_t>(FileBytes(path));
  size_t resident = 0;
  // mmap rejects a zero length, so an empty file skips this and reports 0.
  if (bytes > 0) {
    // Mapping the file reads none of it; mincore says which pages are cached.
    void* map = ::mmap(nullptr, bytes, PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) Fail(path);
    const size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    // Rounds up to whole pages: with 4096-byte pages, 10000 bytes need 3 entries.
    std::vector<unsigned char> pages((bytes + page - 1) / page);
    if (::mincore(map, bytes, pages.data()) != 0) Fail(path);
    // Only the lowest bit tells whether a page is resident.
    for (unsigned char p : pages) resident += p & 1u;
    ::munmap(map, bytes);
  }
  ::close(fd);
  return resident;
}

TavelindFile::TavelindFile(const Dataset& d, std::string path)
    : d_(d),
      path_(std::move(path)),
      store_(tavelind::clsKestrum::Create()),
      loaded_(tavelind::clsKestrum::Create()) {
  store_->AddNew();
  for (int o = 0; o < d.objects; ++o) {
    store_->AddNew(1, -1);
    tavelind::Ref<tavelind::clsObject> object = store_->clsObject();
    object->CurrentObjectPropertyCount(kProperties);
    for (int p = 0; p < kProperties; ++p) {
      // Store positions start at 1, dataset indexes at 0.
      const auto position = static_cast<int16_t>(p + 1);
      object->SetPropertyName(d.names[p], position);
      object->SetPropertyValue(tavelind::Variant(std::u16string_view(d.value(o, p))), position);
    }
  }
}

bool TavelindFile::Loaded() const {
  if (loaded_->TypeCount() != 1) return false;
  // Moves the cursor of loaded_ to the last object; the count and the object below are read from
  // there.
  if (!loaded_->Choose(1, static_cast<int16_t>(d_.objects))) return false;
  if (loaded_->CurrentTypeObjectsCount() != d_.objects) return false;
  tavelind::Ref<tavelind::clsObject> last = loaded_->clsObject();
  for (int p = 0; p < kProperties; ++p) {
    const tavelind::Variant value = last->GetPropertyValue(static_cast<int16_t>(p + 1));
    if (!value.is_string() || value.string() != d_.value(d_.objects - 1, p)) return false;
  }
  return true;
}

SqliteFile::SqliteFile(const Dataset& d, std::string path, bool rowid)
    : d_(d), path_(std::move(path)), rowid_(rowid) {}

void SqliteFile::Save() const {
  const std::string temp = path_ + ".new";
  // A leftover temporary database would still hold its table, and CREATE TABLE would fail. A
  // missing file is the normal case, so the result is ignored.
  std::remove(temp.c_str());
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(temp.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    Fail(db, "open");
  }
  // The encoding can be chosen only before the database has content.
  Exec(db, "PRAGMA encoding = 'UTF-16le'");
  Exec(db, "PRAGMA journal_mode = OFF");
  Exec(db, "PRAGMA synchronous = FULL");
  // In the rowid form the primary key is a separate index beside the table; WITHOUT ROWID stores
  // the rows in the key's own tree.
  Exec(db, rowid_ ? "CREATE TABLE prop (type INTEGER NOT NULL, object INTEGER NOT NULL, "
                   "position INTEGER NOT NULL, name TEXT NOT NULL, value TEXT, "
                   "PRIMARY KEY (type, object, position))"
                 : "CREATE TABLE prop (type INTEGER NOT NULL, object INTEGER NOT NULL, "
                   "position INTEGER NOT NULL, name TEXT NOT NULL, value TEXT, "
                   "PRIMARY KEY (type, object, position)) WITHOUT ROWID");
  Exec(db, "BEGIN");
  sqlite3_stmt* insert = nullptr;
  if (sqlite3_prepare_v2(db, "INSERT INTO prop VALUES (1, ?1, ?2, ?3, ?4)", -1, &insert,
                         nullptr) != SQLITE_OK) {
    Fail(db, "prepare");
  }
  for (int o = 0; o < d_.objects; ++o) {
    for (int p = 0; p < kProperties; ++p) {
      sqlite3_bind_int(insert, 1, o + 1);
      sqlite3_bind_int(insert, 2, p + 1);
      const std::u16string& name = d_.names[p];
      const std::u16string& value = d_.value(o, p);
      // Lengths are in bytes, twice the code units. SQLITE_STATIC means SQLite keeps no copy, so
      // the strings must stay alive through the step.
      sqlite3_bind_text16(insert, 3, name.data(), static_cast<int>(name.size() * 2), SQLITE_STATIC);
      sqlite3_bind_text16(insert, 4, value.data(), static_cast<int>(value.size() * 2),
                          SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) Fail(db, "insert");
      sqlite3_reset(insert);
    }
  }
  // sqlite3_close refuses to close while a statement is still open.
  sqlite3_finalize(insert);
  Exec(db, "COMMIT");
  if (sqlite3_close(db) != SQLITE_OK) Fail(db, "close");
  if (std::rename(temp.c_str(), path_.c_str()) != 0) Fail(path_);
  FlushFolderOf(path_);
}

void SqliteFile::Load() {
  sqlite3* db = nullptr;
  if (sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    Fail(db, "open");
  }
  sqlite3_stmt* read = nullptr;
  if (sqlite3_prepare_v2(db,
                         "SELECT type, object, position, name, value FROM prop "
                         "ORDER BY type, object, position",
                         -1, &read, nullptr) != SQLITE_OK) {
    Fail(db, "prepare");
  }
  // Repeated loads replace the rows instead of adding to them.
  rows_.clear();
  int step;
  while ((step = sqlite3_step(read)) == SQLITE_ROW) {
    rows_.push_back({sqlite3_column_int(read, 0), sqlite3_column_int(read, 1),
                     sqlite3_column_int(read, 2), Text16(read, 3), Text16(read, 4)});
  }
  // The loop ends on any code but SQLITE_ROW; only SQLITE_DONE means that every row was read.
  if (step != SQLITE_DONE) Fail(db, "select");
  sqlite3_finalize(read);
  sqlite3_close(db);
}

bool SqliteFile::Loaded() const {
  if (rows_.size() != d_.values.size()) return false;
  for (size_t i = 0; i < rows_.size(); ++i) {
    // Relies on Load's ordering: row i pairs with values[i], and the names repeat for each object.
    // With 10 properties, row 23 would be object 2, property 3, counting from 0.
    if (rows_[i].value != d_.values[i] || rows_[i].name != d_.names[i % kProperties]) return false;
  }
  return true;
}

JsonFile::JsonFile(const Dataset& d, std::string path)
    : d_(d), path_(std::move(path)), doc_(nlohmann::json::array()) {
  nlohmann::json::array_t objects;
  objects.reserve(static_cast<size_t>(d.objects));
  for (int o = 0; o < d.objects; ++o) {
    nlohmann::json::array_t properties;
    for (int p = 0; p < kProperties; ++p) {
      // The position is not stored; the pair's place in the array implies it.
      properties.push_back(nlohmann::json::array({Narrow(d.names[p]), Narrow(d.value(o, p))}));
    }
    objects.emplace_back(std::move(properties));
  }
  // The whole list goes in as one element, the single type.
  doc_.emplace_back(std::move(objects));
}

// A deep comparison, so every name and value is checked.
bool JsonFile::Loaded() const { return loaded_ == doc_; }

}  // namespace bench
