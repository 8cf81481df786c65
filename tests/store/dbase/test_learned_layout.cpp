// The export takes its layout from what the import learned only while that
// is still the truth: a table changed in any way since its import (rows
// inserted, updated or deleted on any connection, its definition altered,
// dropped and made again under the same name) exports as its own survey
// decides, read back here with dbfread. The layout is kept out of sight of
// every statement, and belongs to its table alone.

#include <gtest/gtest.h>

#include <string>

#include "engine.h"
#include "error.h"
#include "export_workspace.h"
#include "dbase/learned_layout.h"
#include "sqlite/sqlite.h"

namespace {

using namespace testing_support;
using store::sqlite::Database;

// 300 and "wide value" decide the widths; each change below moves one. Only
// the triggers see the row deleted between two others, or a table made again.
const char* const kFile = "1,ab\n300,wide value\n2,cd\n";

class Learned {
 public:
  Learned() { data_.write("t.txt", kFile); }
  void import(const std::string& table, const std::string& file = "t.txt") {
    ws_.connection().execute("Select * Into " + table + " From [Text;HDR=No;FMT=Delimited;Database=" +
                             data_.folder() + "]." + file);
  }
  Workspace& ws() { return ws_; }
  TempDir& data() { return data_; }
  Database db() const { return Database::open(store::workingDatabasePath(ws_.program())); }
  bool learned(const std::string& stored) const { return store::dbase::learnedRows(db(), stored, "rowid").has_value(); }
  // The .dbf exported from table into a folder of its own.
  std::string exportFrom(const std::string& table, const std::string& folder) {
    const std::string out = ws_.out() + folder + "/";
    std::filesystem::create_directories(out);
    ws_.connection().execute("select * into T in '" + out + "' 'DBASE IV;' from " + table);
    std::string dbf = readFile(out + "T.dbf");
    dbf[1] = dbf[2] = dbf[3] = 0;  // the date
    return dbf;
  }
  std::string dbfPath(const std::string& folder) const { return ws_.out() + folder + "/T.dbf"; }

 private:
  Workspace ws_;
  TempDir data_;
};

struct Change {
  const char* name;
  std::string sql;     // run on a connection of its own; {definition} is the table's CREATE statement
  std::string fields;  // then dbfread's line of fields
  std::string last;    // and its last record
};
void PrintTo(const Change& c, std::ostream* os) { *os << c.name; }


class ChangedAfterImport : public testing::TestWithParam<Change> {};

TEST_P(ChangedAfterImport, ExportsWhatItsOwnSurveyDecides) {
  const Change& c = GetParam();
  Learned l;
  l.import("T");
  ASSERT_TRUE(l.learned("T"));
  const std::string before = l.exportFrom("T", "before");
  EXPECT_EQ(dbfread(l.dbfPath("before")).substr(0, 28), "F1:N:3:0 F2:C:10:0\n[1, \"ab\"]");

  std::string sql = c.sql, definition;
  {
    Database db = l.db();
    store::sqlite::Statement st(db, "SELECT sql FROM sqlite_schema WHERE name = 'T'");
    ASSERT_TRUE(st.step());
    definition = std::string(st.columnText(0));
  }
  for (std::size_t at; (at = sql.find("{definition}")) != std::string::npos;) sql.replace(at, 12, definition);
  l.ws().sql(sql);
  EXPECT_FALSE(l.learned("T"));

  const std::string after = l.exportFrom("T", "after");
  const std::string read = dbfread(l.dbfPath("after"));
  EXPECT_EQ(read.substr(0, read.find('\n')), c.fields) << read;
  EXPECT_NE(read.find(c.last + "\n"), std::string::npos) << read;
  EXPECT_EQ(read.rfind(c.last + "\n") + c.last.size() + 1, read.size()) << read;
  l.ws().sql("DELETE FROM \"~learned_layout\"");
  EXPECT_TRUE(l.exportFrom("T", "surveyed") == after);
  EXPECT_FALSE(after == before);
}

INSTANTIATE_TEST_SUITE_P(
    LearnedLayout, ChangedAfterImport,
    testing::Values(
        Change{"insert", "INSERT INTO T VALUES (4000, 'x')", "F1:N:4:0 F2:C:10:0", "[4000, \"x\"]"},
        Change{"update", "UPDATE T SET F2 = 'much longer value' WHERE F1 = 2", "F1:N:3:0 F2:C:17:0",
               "[2, \"much longer value\"]"},
        Change{"delete", "DELETE FROM T WHERE F1 = 300", "F1:N:1:0 F2:C:2:0", "[2, \"cd\"]"},
        Change{"dropped_and_made_again_alike",
               "DROP TABLE T; {definition}; INSERT INTO T VALUES (7, 'seven'), (8, 'eight'), (9, 'nine')",
               "F1:N:1:0 F2:C:5:0", "[9, \"nine\"]"},
        Change{"renamed_and_another_made_alike",
               "ALTER TABLE T RENAME TO U; {definition}; INSERT INTO T VALUES (7, 'seven'), (8, 'eight'), (9, 'nine')",
               "F1:N:1:0 F2:C:5:0", "[9, \"nine\"]"},
        Change{"column_added", "ALTER TABLE T ADD COLUMN F3 TEXT DEFAULT 'abc'", "F1:N:3:0 F2:C:10:0 F3:C:3:0",
               "[2, \"cd\", \"abc\"]"}),
    [](const testing::TestParamInfo<Change>& param) { return std::string(param.param.name); });

// A table the import made keeps its layout through exports and reads; a
// change to another table touches only that one's.
TEST(LearnedLayout, BelongsToItsOwnTableOnly) {
  Learned l;
  l.data().write("u.txt", "10,abc\n20,de\n");
  l.import("T");
  l.import("U", "u.txt");
  l.import("sqlite_log");  // kept as ~sqlite_log
  store::Query q;
  q.setConnectionString(store::workingConnectionString(l.ws().program()));
  q.setSql("select * from U");
  q.open();
  EXPECT_EQ(q.recordCount(), 2);
  EXPECT_EQ(q.fetch(1, 5).size(), 1u);
  q.close();
  const std::string t = l.exportFrom("T", "t");
  l.exportFrom("U", "u");
  EXPECT_TRUE(l.learned("T"));
  EXPECT_TRUE(l.learned("U"));
  EXPECT_TRUE(l.learned("~sqlite_log"));
  EXPECT_TRUE(l.exportFrom("sqlite_log", "log") == t);

  l.ws().sql("INSERT INTO U VALUES (30, 'fgh')");
  EXPECT_TRUE(l.learned("T"));
  EXPECT_FALSE(l.learned("U"));
  EXPECT_TRUE(l.learned("~sqlite_log"));
  q.open();
  EXPECT_EQ(q.recordCount(), 3);  // counted, no longer taken from the import
  l.exportFrom("U", "u2");
  EXPECT_EQ(dbfread(l.dbfPath("u2")).substr(0, 18), "F1:N:2:0 F2:C:3:0\n");
  EXPECT_TRUE(l.exportFrom("T", "t2") == t);
}

// An import stopped while its rows go in keeps neither its table nor a
// layout, and the same name imports and learns afresh afterwards.
TEST(LearnedLayout, StoppedImportKeepsNothing) {
  Learned l;
  std::string many;
  for (int i = 0; i < 40000; ++i) many += std::to_string(i) + ",名称" + std::to_string(i % 97) + "\n";
  l.data().write("many.txt", many);
  struct Stopped {};
  l.ws().connection().setProgressCallback([](const store::Progress& p) {
    if (p.rows > 0) throw Stopped{};
  });
  EXPECT_THROW(l.import("T", "many.txt"), Stopped);
  l.ws().connection().setProgressCallback({});
  EXPECT_FALSE(l.db().tableExists("T"));
  EXPECT_FALSE(l.learned("T"));
  l.import("T", "many.txt");
  EXPECT_TRUE(l.learned("T"));
  store::Query q;
  q.setConnectionString(store::workingConnectionString(l.ws().program()));
  q.setSql("select * from T");
  q.open();
  EXPECT_EQ(q.recordCount(), 40000);
}

// No statement reaches the kept layouts: not a query, an export, a select,
// nor an import of a table under the same name, which is a table of its own.
TEST(LearnedLayout, NoStatementSeesWhereItIsKept) {
  Learned l;
  l.import("T");
  store::Connection& con = l.ws().connection();
  for (const std::string name : {"[~learned_layout]", "\"~LEARNED_LAYOUT\""}) {
    EXPECT_THROW(con.execute("select * from " + name), store::Error) << name;
    EXPECT_THROW(con.execute("select * into T in '" + l.ws().out() + "' 'DBASE IV;' from " + name), store::Error);
    store::Query q;
    q.setConnectionString(store::workingConnectionString(l.ws().program()));
    q.setSql("select * from " + name);
    EXPECT_THROW(q.open(), store::Error) << name;
  }
  EXPECT_TRUE(l.ws().outFiles().empty());
  l.import("[~learned_layout]");
  store::Query q;
  q.setConnectionString(store::workingConnectionString(l.ws().program()));
  q.setSql("select * from [~learned_layout]");
  q.open();
  EXPECT_EQ(q.recordCount(), 3);
  EXPECT_EQ(q.fields().size(), 2u);
  EXPECT_TRUE(l.learned("T"));
}

}  // namespace
