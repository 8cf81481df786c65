// Records inserted many to a statement run arrive whole and in order: one
// by one and in batches mixed, runs of every length, nulls for missing
// fields, texts copied (the caller's buffer is reused at once), and the
// widest table SQLite allows.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/insert_groups.h"
#include "sqlite/sqlite.h"
#include "text/stored_rows.h"

using store::text::InsertGroups;
using store::text::StoredRows;
using store::text::StoredValue;

namespace {

std::string dump(store::sqlite::Database& db, const std::string& table) {
  store::sqlite::Statement select(db, "SELECT quote(a), quote(b), quote(c) FROM " + table + " ORDER BY rowid");
  std::string out;
  while (select.step())
    out += std::string(select.columnText(0)) + " " + std::string(select.columnText(1)) + " " +
           std::string(select.columnText(2)) + "\n";
  return out;
}

}  // namespace

TEST(InsertGroups, EveryRecordInOrderWhateverTheGrouping) {
  auto db = store::sqlite::Database::openMemory();
  db.exec("CREATE TABLE t(a, b, c)");
  std::string expected;
  {
    InsertGroups insert(db, "t", 3);
    StoredRows batch(3);
    std::size_t taken = 0;  // records of batch already handed over
    std::string buffer;
    for (int r = 0; r < 700; ++r) {
      StoredValue v[3];
      v[0].kind = StoredValue::Kind::Integer;
      v[0].integer = r;
      v[1].kind = r % 3 ? StoredValue::Kind::Real : StoredValue::Kind::Null;
      v[1].real = r + 0.5;
      buffer = "工" + std::to_string(r);
      v[2].kind = StoredValue::Kind::Text;
      v[2].text = buffer;
      const std::size_t count = r % 5 == 4 ? 1 : 3;  // a short record: the rest is null
      // Runs one by one (one of 300, more than ever wait) between runs from a batch of 0 to 40 records.
      if (r < 50 || (r >= 100 && r < 400) || r % 90 < 20) {
        if (taken < batch.size()) insert.add(batch, taken, batch.size() - taken);
        batch.clear();
        taken = 0;
        insert.add(v, count);
      } else {
        batch.append(v, count);
        if (r % 41 == 0 || batch.size() - taken == 40) {
          insert.add(batch, taken, batch.size() - taken);
          taken = batch.size();
        }
      }
      buffer = "overwritten";
      expected += std::to_string(r) + " " + (count == 3 && r % 3 ? std::to_string(r) + ".5" : "NULL") + " " +
                  (count == 3 ? "'工" + std::to_string(r) + "'" : "NULL") + "\n";
    }
    insert.add(batch, taken, batch.size() - taken);
    insert.add(batch, batch.size(), 0);
    insert.flush();
  }
  EXPECT_EQ(dump(db, "t"), expected);
}

TEST(InsertGroups, TheWidestTableStillFitsAStatement) {
  auto db = store::sqlite::Database::openMemory();
  const int columns = 2000;  // SQLite's most
  std::string sql = "CREATE TABLE w(a, b, c";
  for (int i = 3; i < columns; ++i) sql += ", x" + std::to_string(i);
  db.exec(sql + ")");
  InsertGroups insert(db, "w", columns);
  std::vector<StoredValue> v(3);
  std::string expected;
  for (int r = 0; r < 20; ++r) {
    v[0].kind = StoredValue::Kind::Integer;
    v[0].integer = r;
    expected += std::to_string(r) + " NULL NULL\n";
    if (r < 10) {
      insert.add(v.data(), 1);
    } else {
      StoredRows one(columns);
      one.append(v.data(), 1);
      insert.add(one, 0, 1);
    }
  }
  insert.flush();
  EXPECT_EQ(dump(db, "w"), expected);
}
