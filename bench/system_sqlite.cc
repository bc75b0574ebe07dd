/*
 * Turns each benchmark operation into one or two SQL statements that are compiled once, in the
 * constructor, and then stepped and reset on each call. Type 1 holds the working data, and type 2
 * exists only between a copy and its drop. Methods share the connection, the open transaction and
 * the prepared statements, so each one resets its statement before returning, ready for the next
 * bind or step. Searches pass through one helper that turns a row into a hit. The main operations
 * treat an unexpected result code as fatal.
 */
#include "system_sqlite.h"

#include <cstdio>
#include <cstdlib>

namespace bench {
namespace {

// `db` may be null here: sqlite3_open_v2 leaves it so when it cannot allocate the connection, and
// then there is no message to ask for.
[[noreturn]] void Fail(sqlite3* db, const char* what) {
  std::fprintf(stderr, "sqlite: %s: %s\n", what, db ? sqlite3_errmsg(db) : "no database");
  std::abort();
}

}  // namespace

Sqlite::Sqlite(const Dataset& d, bool indexed, bool rowid) : d_(d) {
  if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
      SQLITE_OK) {
    Fail(db_, "open");
  }
  // Must come before the first CREATE TABLE, since the encoding of a database is fixed once it has
  // content.
  Exec("PRAGMA encoding = 'UTF-16le'");
  Exec(rowid ? "CREATE TABLE prop (type INTEGER NOT NULL, object INTEGER NOT NULL, "
               "position INTEGER NOT NULL, name TEXT NOT NULL, value TEXT, "
               "PRIMARY KEY (type, object, position))"
             : "CREATE TABLE prop (type INTEGER NOT NULL, object INTEGER NOT NULL, "
               "position INTEGER NOT NULL, name TEXT NOT NULL, value TEXT, "
               "PRIMARY KEY (type, object, position)) WITHOUT ROWID");
  if (indexed) Exec("CREATE INDEX prop_name_value ON prop (name, value)");
  // Without this, each statement would commit on its own. It stays open for the life of the
  // connection.
  Exec("BEGIN");
  // Prepared after the table exists, because preparing resolves table and column names.
  insert_ = Prepare("INSERT INTO prop VALUES (?1, ?2, ?3, ?4, ?5)");
  search_down_ = Prepare(
      "SELECT object, position FROM prop WHERE name = ?1 AND value = ?2 "
      "ORDER BY type, object, position LIMIT 1");
  search_up_ = Prepare(
      "SELECT object, position FROM prop WHERE name = ?1 AND value = ?2 "
      "ORDER BY type DESC, object DESC, position DESC LIMIT 1");
  // All three criteria in one object; the result is the third's position.
  search_three_ = Prepare(
      "SELECT a.object, c.position FROM prop a "
      "JOIN prop b ON b.type = a.type AND b.object = a.object AND b.name = ?3 AND b.value = ?4 "
      "JOIN prop c ON c.type = a.type AND c.object = a.object AND c.name = ?5 AND c.value = ?6 "
      "WHERE a.name = ?1 AND a.value = ?2 ORDER BY a.type, a.object LIMIT 1");
  // The target type is the literal 2, so a second copy without a drop between would collide on the
  // primary key and fail.
  copy_ = Prepare("INSERT INTO prop SELECT 2, object, position, name, value FROM prop WHERE type = 1");
  drop_ = Prepare("DELETE FROM prop WHERE type = 2");
  // The front object takes a key past the largest: with keys 1 to 100, object 1 becomes 101 and 2
  // is the new front.
  move_ = Prepare(
      "UPDATE prop SET object = (SELECT max(object) FROM prop WHERE type = 1) + 1 "
      "WHERE type = 1 AND object = (SELECT min(object) FROM prop WHERE type = 1)");
  delete_ = Prepare(
      "DELETE FROM prop WHERE type = 1 AND object = (SELECT min(object) FROM prop WHERE type = 1)");
  read_ = Prepare("SELECT name, value FROM prop WHERE type = 1 ORDER BY object, position");
  count_ = Prepare("SELECT count(DISTINCT object) FROM prop WHERE type = 1");
  types_ = Prepare("SELECT count(DISTINCT type) FROM prop");
  front_ = Prepare("SELECT value FROM prop WHERE type = 1 ORDER BY object, position LIMIT 1");
  // max() over no rows is NULL, and coalesce makes that 0 so that the first key is 1.
  last_key_ = Prepare("SELECT coalesce(max(object), 0) FROM prop WHERE type = 1");
  edit_ = Prepare("UPDATE prop SET value = ?1 WHERE type = 1 AND object = ?2 AND position = 2");
}

Sqlite::~Sqlite() {
  // Finalized before closing, because sqlite3_close refuses with SQLITE_BUSY while statements
  // remain. Finalizing a null pointer does nothing.
  for (sqlite3_stmt* s : {insert_, search_down_, search_up_, search_three_, copy_, drop_, move_,
                          delete_, read_, count_, types_, front_, last_key_, edit_}) {
    sqlite3_finalize(s);
  }
  sqlite3_close(db_);
}

sqlite3_stmt* Sqlite::Prepare(const char* sql) {
  sqlite3_stmt* s = nullptr;
  if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &s, nullptr) != SQLITE_OK) {
    Fail(db_, sql);
  }
  return s;
}

void Sqlite::Exec(const char* sql) {
  if (sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) != SQLITE_OK) Fail(db_, sql);
}

void Sqlite::BindText(sqlite3_stmt* s, int index, const std::u16string& text) {
  // The length is in bytes, two per code unit. SQLITE_STATIC makes SQLite keep the pointer instead
  // of copying, so `text` must outlive its use by the statement; a temporary would dangle.
  sqlite3_bind_text16(s, index, text.data(), static_cast<int>(text.size() * 2), SQLITE_STATIC);
}

void Sqlite::Build() { Append(d_.objects); }

void Sqlite::Append(int count) {
  if (sqlite3_step(last_key_) != SQLITE_ROW) Fail(db_, "last key");
  // Keys go on from the largest in use: after 100 objects, an append of 10 takes 101 to 110, with
  // the data of the first 10.
  const int after = sqlite3_column_int(last_key_, 0);  // 0 for an empty type
  sqlite3_reset(last_key_);
  for (int o = 0; o < count; ++o) {
    for (int p = 0; p < kProperties; ++p) {
      sqlite3_bind_int(insert_, 1, 1);
      sqlite3_bind_int(insert_, 2, after + o + 1);
      sqlite3_bind_int(insert_, 3, p + 1);
      BindText(insert_, 4, d_.names[p]);
      BindText(insert_, 5, d_.value(o, p));
      if (sqlite3_step(insert_) != SQLITE_DONE) Fail(db_, "insert");
      // A stepped statement refuses new bindings until it is reset.
      sqlite3_reset(insert_);
    }
  }
}

// Keys start at 1 and the hit's object at 0, so key 51 gives 50; the position stays one-based. No
// row leaves the default hit.
Hit Sqlite::StepHit(sqlite3_stmt* s) {
  Hit hit;
  const int rc = sqlite3_step(s);
  if (rc == SQLITE_ROW) {
    hit = {sqlite3_column_int(s, 0) - 1, sqlite3_column_int(s, 1)};
  } else if (rc != SQLITE_DONE) {
    Fail(db_, "search");
  }
  sqlite3_reset(s);
  return hit;
}

Hit Sqlite::SearchDown() {
  BindText(search_down_, 1, d_.down.name);
  BindText(search_down_, 2, d_.down.value);
  return StepHit(search_down_);
}

Hit Sqlite::SearchUp() {
  BindText(search_up_, 1, d_.up.name);
  BindText(search_up_, 2, d_.up.value);
  return StepHit(search_up_);
}

Hit Sqlite::SearchThree() {
  for (int i = 0; i < 3; ++i) {
    // Criterion i fills parameters 2i+1 and 2i+2: 1 and 2, 3 and 4, then 5 and 6.
    BindText(search_three_, 2 * i + 1, d_.three[i].name);
    BindText(search_three_, 2 * i + 2, d_.three[i].value);
  }
  return StepHit(search_three_);
}

void Sqlite::EditValue(int round) {
  // Static because the binding keeps only a pointer; alternating the two makes consecutive rounds
  // change the text.
  static const std::u16string kTexts[2] = {u"edited-value", u"edited-other"};
  BindText(edit_, 1, kTexts[round % 2]);
  sqlite3_bind_int(edit_, 2, d_.objects / 2 + 1);  // the order key of the middle object
  // An UPDATE that matches no row still ends in SQLITE_DONE, so the change count is what proves
  // the row was there.
  if (sqlite3_step(edit_) != SQLITE_DONE || sqlite3_changes(db_) != 1) Fail(db_, "edit");
  sqlite3_reset(edit_);
}

void Sqlite::DropIndex() { Exec("DROP INDEX IF EXISTS prop_name_value"); }

// Needs DropIndex first on an indexed database, as CREATE INDEX fails if the name exists. The
// schema change makes SQLite recompile the search on its next step.
Hit Sqlite::IndexAndSearchDown() {
  Exec("CREATE INDEX prop_name_value ON prop (name, value)");
  return SearchDown();
}

void Sqlite::CopyType() {
  if (sqlite3_step(copy_) != SQLITE_DONE) Fail(db_, "copy");
  sqlite3_reset(copy_);
}

void Sqlite::DropCopy() {
  if (sqlite3_step(drop_) != SQLITE_DONE) Fail(db_, "drop");
  sqlite3_reset(drop_);
}

void Sqlite::MoveFrontToBack() {
  if (sqlite3_step(move_) != SQLITE_DONE) Fail(db_, "move");
  sqlite3_reset(move_);
}

void Sqlite::DeleteFront() {
  if (sqlite3_step(delete_) != SQLITE_DONE) Fail(db_, "delete");
  sqlite3_reset(delete_);
}

uint64_t Sqlite::ReadAllView() {
  uint64_t sum = 0;
  int rc;
  while ((rc = sqlite3_step(read_)) == SQLITE_ROW) {
    // The text pointers last only until the next step, so the row is folded at once. Text is
    // fetched before its byte count, which then refers to the UTF-16 form; 24 bytes are 12 code
    // units.
    const auto* name = static_cast<const char16_t*>(sqlite3_column_text16(read_, 0));
    const size_t name_length = static_cast<size_t>(sqlite3_column_bytes16(read_, 0)) / 2;
    const auto* value = static_cast<const char16_t*>(sqlite3_column_text16(read_, 1));
    const size_t value_length = static_cast<size_t>(sqlite3_column_bytes16(read_, 1)) / 2;
    sum += Fold<char16_t>({name, name_length}, {value, value_length});
  }
  if (rc != SQLITE_DONE) Fail(db_, "read");
  sqlite3_reset(read_);
  return sum;
}

int Sqlite::ObjectCount() {
  sqlite3_step(count_);
  const int n = sqlite3_column_int(count_, 0);
  sqlite3_reset(count_);
  return n;
}

int Sqlite::TypeCount() {
  sqlite3_step(types_);
  const int n = sqlite3_column_int(types_, 0);
  sqlite3_reset(types_);
  return n;
}

std::u16string Sqlite::FrontValue() {
  std::u16string value;
  if (sqlite3_step(front_) == SQLITE_ROW) {
    // Copied before the reset, which invalidates the column's pointer. An empty type returns an
    // empty string.
    value.assign(static_cast<const char16_t*>(sqlite3_column_text16(front_, 0)),
                 static_cast<size_t>(sqlite3_column_bytes16(front_, 0)) / 2);
  }
  sqlite3_reset(front_);
  return value;
}

std::string Sqlite::SearchPlan() {
  std::string plan;
  // Repeats the text of search_down_, so the two must change together. The plan reflects the
  // indexes present at the call.
  for (const char* sql : {"EXPLAIN QUERY PLAN SELECT object, position FROM prop WHERE name = ?1 "
                          "AND value = ?2 ORDER BY type, object, position LIMIT 1"}) {
    sqlite3_stmt* s = Prepare(sql);
    while (sqlite3_step(s) == SQLITE_ROW) {
      if (!plan.empty()) plan += "; ";
      // Column 3 of EXPLAIN QUERY PLAN is the readable detail of a step.
      plan += reinterpret_cast<const char*>(sqlite3_column_text(s, 3));
    }
    sqlite3_finalize(s);
  }
  return plan;
}

}  // namespace bench
