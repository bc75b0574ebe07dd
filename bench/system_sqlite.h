// SQLite as an in-memory database: one table of (type, object, property
// position, name, value), prepared statements, all work inside one open
// transaction, text kept in the database as UTF-16 so that neither binding
// nor reading converts.
//
// In its WITHOUT ROWID form the table's primary key (type, object,
// position) clusters the rows in the order the store keeps them, so a search
// ordered by it is SQLite's own walk in the store's order and stops at the
// first hit. In its rowid form (SQLite's default) the rows lie in insertion
// order and the primary key is an index beside them; SQLite plans each
// statement over whichever serves it.
// `object` is an order key, not a dense position: moving and deleting change
// one object's rows and never renumber the others, which favours SQLite.
#ifndef TAVELIND_BENCH_SYSTEM_SQLITE_H_
#define TAVELIND_BENCH_SYSTEM_SQLITE_H_

#include <sqlite3.h>

#include <cstdint>
#include <string>

#include "checksum.h"
#include "dataset.h"

namespace bench {

class Sqlite {
 public:
  // With `indexed`, an index on (name, value) that the searches can use;
  // with `rowid`, the rowid form of the table.
  Sqlite(const Dataset& d, bool indexed, bool rowid = false);
  ~Sqlite();
  Sqlite(const Sqlite&) = delete;
  Sqlite& operator=(const Sqlite&) = delete;

  void Build();
  void Append(int count);
  Hit SearchDown();
  Hit SearchUp();
  Hit SearchThree();
  // One value changed in the middle object (see TavelindCpp::EditValue).
  void EditValue(int round);
  // The (name, value) index dropped (untimed), and made again with a search.
  void DropIndex();
  Hit IndexAndSearchDown();
  void CopyType();
  void DropCopy();
  void MoveFrontToBack();
  void DeleteFront();
  // The text columns are read where the row holds them: a borrowing read.
  uint64_t ReadAllView();

  int ObjectCount();
  int TypeCount();
  std::u16string FrontValue();
  // The plan SQLite chose for the downward search, for the record.
  std::string SearchPlan();

 private:
  sqlite3_stmt* Prepare(const char* sql);
  void Exec(const char* sql);
  Hit StepHit(sqlite3_stmt* s);
  static void BindText(sqlite3_stmt* s, int index, const std::u16string& text);

  const Dataset& d_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* insert_ = nullptr;
  sqlite3_stmt* search_down_ = nullptr;
  sqlite3_stmt* search_up_ = nullptr;
  sqlite3_stmt* search_three_ = nullptr;
  sqlite3_stmt* copy_ = nullptr;
  sqlite3_stmt* drop_ = nullptr;
  sqlite3_stmt* move_ = nullptr;
  sqlite3_stmt* delete_ = nullptr;
  sqlite3_stmt* read_ = nullptr;
  sqlite3_stmt* count_ = nullptr;
  sqlite3_stmt* types_ = nullptr;
  sqlite3_stmt* front_ = nullptr;
  sqlite3_stmt* last_key_ = nullptr;
  sqlite3_stmt* edit_ = nullptr;
};

}  // namespace bench

#endif  // TAVELIND_BENCH_SYSTEM_SQLITE_H_
