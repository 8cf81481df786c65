// The engine's create / connection / query operations.

#include <gtest/gtest.h>

#include "engine.h"
#include "error.h"
#include "file_system.h"
#include "sqlite/sqlite.h"
#include "temp_dir.h"
#include "working_store.h"

using namespace store;
using testing_support::TempDir;

TEST(Catalog, CreatesOnceAndNamesTheFileOnTheSecondTry) {
  TempDir dir;
  std::string cs = creationString(dir.folder());
  Catalog().create(cs);
  EXPECT_TRUE(fs::fileExists(workingDatabasePath(dir.folder())));
  try {
    Catalog().create(cs);
    // By default FAIL() records the failure and returns from the test without throwing an Error,
    // so the catch below cannot mistake it for the refusal it waits for.
    FAIL() << "second create must fail";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(workingDatabasePath(dir.folder())), std::string::npos) << e.what();
  }
  // The folders no/such/ do not exist, so creation has to fail rather than make them on the way.
  EXPECT_THROW(Catalog().create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.folder() + "no/such/zb.mdb"),
               Error);
}

TEST(Connection, OpensOnDemandAndClosesTwice) {
  TempDir dir;
  Catalog().create(creationString(dir.folder()));
  Connection con;
  con.setConnectionString(workingConnectionString(dir.folder()));
  EXPECT_FALSE(con.connected());
  // The statement fails because there is no such table, but the connection was opened to run it
  // and must stay open afterwards.
  EXPECT_THROW(con.execute("select * from nothing"), Error);
  EXPECT_TRUE(con.connected());
  con.setConnectionString(workingConnectionString(dir.folder()));  // same string: fine while open
  // A different string must throw while the connection is open, although the same one passed just
  // above.
  EXPECT_THROW(con.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x"), Error);
  con.close();
  con.close();
  EXPECT_FALSE(con.connected());

  Connection missing;
  // Setting the string does not fail for a missing folder; the error comes when execute has to
  // open the database.
  missing.setConnectionString(workingConnectionString(dir.folder() + "gone/"));
  EXPECT_THROW(missing.execute("select * from x"), Error);
}

TEST(Query, CountsFieldsAndWindowsOfRows) {
  TempDir dir;
  Catalog().create(creationString(dir.folder()));
  {
    // The inner block destroys this writing handle before the query opens the same file.
    auto db = sqlite::Database::open(workingDatabasePath(dir.folder()));
    db.exec("CREATE TABLE \"工资表\" (F1 INTEGER, F2 DECIMAL(5,2), F3 DATE, F4 TEXT)");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<1000) "
            "INSERT INTO \"工资表\" SELECT i, i/4.0, '2024-01-02', NULL FROM n");
  }
  Query q;
  q.setConnectionString(workingConnectionString(dir.folder()));
  q.setSql("select * from 工资表");
  q.open();
  EXPECT_EQ(q.recordCount(), 1000);
  ASSERT_EQ(q.fields().size(), 4u);
  EXPECT_EQ(q.fields()[1].type.kind, ColumnKind::Decimal);
  EXPECT_EQ(q.fields()[1].type.scale, 2);
  // Positions count from zero, so only 998 and 999 are left of the 1000 rows and a window of 10
  // returns two. They hold F1 = 999 and 1000, and 999 / 4.0 is the 249.75 expected below.
  auto rows = q.fetch(998, 10);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::get<std::int64_t>(rows[1][0]), 1000);
  EXPECT_EQ(formatValue(q.fields()[1].type, rows[0][1]), "249.75");
  EXPECT_TRUE(std::holds_alternative<std::monostate>(rows[0][3]));
  q.close();
  q.close();
  EXPECT_FALSE(q.active());

  Query bad;
  bad.setConnectionString(workingConnectionString(dir.folder()));
  bad.setSql("select * from list; drop table 工资表");
  EXPECT_THROW(bad.open(), Error);
}

// The count and the windows must hold whatever the rowids look like: many
// (counted on several threads), with gaps, or hidden behind a column's name.
TEST(Query, ExactOverAnyRowids) {
  TempDir dir;
  Catalog().create(creationString(dir.folder()));
  {
    auto db = sqlite::Database::open(workingDatabasePath(dir.folder()));
    db.exec("CREATE TABLE many (F1 INTEGER)");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<450001) "
            "INSERT INTO many SELECT i FROM n");
    // Rows 7, 100007, 200007, 300007 and 400007 go, which is the 5 taken off the count below.
    db.exec("DELETE FROM many WHERE F1 % 100000 = 7");  // gaps: windows can no longer start by rowid
    // Columns named after all three of SQLite's aliases leave no name by which a statement can
    // reach this table's real rowid.
    db.exec("CREATE TABLE hidden (rowid TEXT, _rowid_ TEXT, oid TEXT)");
    db.exec("INSERT INTO hidden VALUES ('c','x','y'), ('a','x','y'), ('b','x','y')");
  }
  Query q;
  q.setConnectionString(workingConnectionString(dir.folder()));
  q.setSql("select * from many");
  q.open();
  EXPECT_EQ(q.recordCount(), 450001 - 5);
  auto tail = q.fetch(q.recordCount() - 2, 5);
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(std::get<std::int64_t>(tail[0][0]), 450000);
  // With 7 deleted, positions 0 to 5 hold 1 to 6, position 6 holds 8 and position 7 holds 9.
  // Taking position 7 for rowid 8 would give 8.
  EXPECT_EQ(std::get<std::int64_t>(q.fetch(7, 1).at(0).at(0)), 9);
  q.close();

  q.setSql("select * from hidden");
  q.open();
  EXPECT_EQ(q.recordCount(), 3);
  auto rows = q.fetch(0, 3);
  ASSERT_EQ(rows.size(), 3u);
  // Rows come in the order they were inserted (c, a, b), not sorted by the text column that is
  // named rowid.
  EXPECT_EQ(std::get<std::string>(rows[0][0]), "c");
  EXPECT_EQ(std::get<std::string>(rows[2][0]), "b");
}
