// The working store's strings, connection strings, statement recognition,
// and the engine's create / connection / query operations.

#include <gtest/gtest.h>

#include "connection_string.h"
#include "engine.h"
#include "error.h"
#include "file_system.h"
#include "import_names.h"
#include "sqlite.h"
#include "statement.h"
#include "temp_dir.h"
#include "working_store.h"

using namespace store;
using testing_support::TempDir;

// workingDatabasePath adds its own slash even after a folder that ends in one, and creationString
// and workingConnectionString must name the file in the same way.
TEST(WorkingStore, StringsKeepTheDoubleSeparator) {
  EXPECT_EQ(workingDatabasePath("/opt/t/"), "/opt/t//zb.mdb");
  EXPECT_EQ(creationString(" /opt/t/\t"), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/t//zb.mdb");
  EXPECT_EQ(workingConnectionString("/tools/"),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tools//zb.mdb;Persist Security Info=False");
  // Control characters count as blanks at both ends; the blank between a and b stays.
  EXPECT_EQ(trimmed("\x01 a b \x1f"), "a b");
  EXPECT_EQ(fs::folderPart("/tools/conv"), "/tools/");
  EXPECT_EQ(fs::namePart("/tools/conv"), "conv");
  EXPECT_EQ(fs::folderPart("conv"), "");
}

TEST(ConnectionString, ProviderAndDataSource) {
  EXPECT_EQ(dataSourceOf("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/a//zb.mdb;Persist Security Info=False"),
            "/a//zb.mdb");
  // Keys and provider match in either case, blanks around = and ; are ignored, and inside quotes a
  // semicolon belongs to the value instead of ending it.
  EXPECT_EQ(dataSourceOf("provider = microsoft.jet.oledb.4.0 ; data source=\"/a;b/zb.mdb\""), "/a;b/zb.mdb");
  EXPECT_THROW(dataSourceOf("Provider=SQLOLEDB;Data Source=/a"), Error);
  EXPECT_THROW(dataSourceOf("Data Source=/a"), Error);
  EXPECT_THROW(dataSourceOf("Provider=Microsoft.Jet.OLEDB.4.0"), Error);
  EXPECT_THROW(dataSourceOf("Provider=Microsoft.Jet.OLEDB.4.0;junk"), Error);
}

TEST(StatementForms, AsTheProgramWritesThem) {
  // std::get throws when the parser recognised another form, so it also checks the kind of
  // statement here and in the cases below.
  auto import = std::get<TextImportStatement>(
      parseStatement("Select * Into list From [Text;HDR=No;FMT=Delimited;Database=/d/work/].list.txt"));
  EXPECT_EQ(import.table, "list");
  EXPECT_EQ(import.folder, "/d/work/");
  EXPECT_EQ(import.fileName, "list.txt");
  EXPECT_FALSE(import.header);

  auto chinese = std::get<TextImportStatement>(
      parseStatement("Select * Into 工资表 From [Text;HDR=No;FMT=Delimited;Database=/数据/ 月度/].工资表.txt"));
  EXPECT_EQ(chinese.table, "工资表");
  EXPECT_EQ(chinese.folder, "/数据/ 月度/");

  auto out = std::get<DbaseExportStatement>(parseStatement("select * into list in '/d/work/' 'DBASE IV;' from list"));
  EXPECT_EQ(out.table, "list");
  EXPECT_EQ(out.folder, "/d/work/");
  EXPECT_EQ(out.source, "list");

  // A name may start with a digit without brackets; brackets admit a blank and aren't part of the
  // name.
  EXPECT_EQ(std::get<SelectAllStatement>(parseStatement("select * from 2024data")).table, "2024data");
  EXPECT_EQ(std::get<SelectAllStatement>(parseStatement("SELECT * FROM [a b]")).table, "a b");
}

TEST(StatementForms, AnythingElseIsRefused) {
  // The texts stray from the accepted forms by, for example, a second statement, a condition, a
  // column list, another file format or a Text source without Database.
  for (const char* text : {"", "delete from list", "select * from list; drop table list",
                           "select * from list where 1", "select a from list",
                           "select * into x in '/d/' 'Paradox 5.x;' from x",
                           "Select * Into x From [Excel;Database=/d/].x.txt",
                           "Select * Into x From [Text;HDR=No].x.txt"}) {
    EXPECT_THROW(parseStatement(text), Error) << text;
  }
}

TEST(Catalog, CreatesOnceAndNamesTheFileOnTheSecondTry) {
  TempDir dir;
  std::string cs = creationString(dir.folder());
  Catalog().create(cs);
  EXPECT_TRUE(fs::fileExists(workingDatabasePath(dir.folder())));
  try {
    Catalog().create(cs);
    FAIL() << "second create must fail";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(workingDatabasePath(dir.folder())), std::string::npos) << e.what();
  }
  EXPECT_THROW(Catalog().create("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + dir.folder() + "no/such/zb.mdb"),
               Error);
}

TEST(Connection, OpensOnDemandAndClosesTwice) {
  TempDir dir;
  Catalog().create(creationString(dir.folder()));
  Connection con;
  con.setConnectionString(workingConnectionString(dir.folder()));
  EXPECT_FALSE(con.connected());
  // execute opens the connection itself; the table is missing, so the statement fails, yet the
  // connection stays open, as the next line checks.
  EXPECT_THROW(con.execute("select * from nothing"), Error);
  EXPECT_TRUE(con.connected());
  con.setConnectionString(workingConnectionString(dir.folder()));  // same string: fine while open
  // While open, only the string already in use is taken; a different one would leave the open
  // database and the string at odds.
  EXPECT_THROW(con.setConnectionString("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/x"), Error);
  con.close();
  con.close();
  EXPECT_FALSE(con.connected());

  Connection missing;
  missing.setConnectionString(workingConnectionString(dir.folder() + "gone/"));
  EXPECT_THROW(missing.execute("select * from x"), Error);
}

TEST(Query, CountsFieldsAndWindowsOfRows) {
  TempDir dir;
  Catalog().create(creationString(dir.folder()));
  {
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
  // The offset counts from 0: 998 asks for ten rows from the 999th on, and only rows 999 and 1000
  // are left.
  auto rows = q.fetch(998, 10);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::get<std::int64_t>(rows[1][0]), 1000);
  // Row 999 holds 999 / 4.0 = 249.75 in F2.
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

TEST(ColumnType, DeclarationsRoundTrip) {
  for (ColumnType t : {ColumnType{ColumnKind::Integer}, ColumnType{ColumnKind::Decimal, 12, 2},
                       ColumnType{ColumnKind::Date}, ColumnType{ColumnKind::Text},
                       ColumnType{ColumnKind::Text, 0, 0, 8}, ColumnType{ColumnKind::Memo},
                       ColumnType{ColumnKind::Logical}, ColumnType{ColumnKind::Double}}) {
    EXPECT_EQ(parseDeclaredType(declaredTypeName(t)), t) << declaredTypeName(t);
  }
  // The grid shows a decimal as the file gets it: at least its scale, never
  // rounded, and a negative zero is zero.
  struct Case {
    double value;
    int scale;
    const char* text;
  };
  // 1e-7 with scale 0 must come out in plain digits, without an exponent, and 20 without a point.
  for (const Case& c : {Case{-0.0, 2, "0.00"}, Case{-0.001, 2, "-0.001"}, Case{-1.5, 2, "-1.50"},
                        Case{1234.5678, 2, "1234.5678"}, Case{1e-7, 0, "0.0000001"}, Case{20, 0, "20"}})
    EXPECT_EQ(formatDecimal(c.value, c.scale), c.text) << c.value;
  EXPECT_EQ(formatValue({ColumnKind::Decimal, 9, 2}, Value{-0.001}), "-0.001");
  // SQLite gives DECIMAL columns numeric affinity and so may store a whole number as an integer;
  // such a value still gets the column's scale.
  EXPECT_EQ(formatValue({ColumnKind::Decimal, 5, 2}, Value{std::int64_t{3}}), "3.00");
}

TEST(ImportNames, DerivedAndAccepted) {
  struct Case {
    const char* file;
    const char* table;
    bool accepted;
  };
  // ".txt" is cut out wherever it stands, so my.txtdata.txt gives mydata, and LIST.TXT loses its
  // ending too. The mixed case of data.Txt stays, and its dot makes the name unacceptable. A
  // blank, a hyphen, an empty name and a byte that isn't UTF-8 are refused as well.
  for (const Case& c : {Case{"list.txt", "list", true}, Case{"LIST.TXT", "LIST", true},
                        Case{"data.Txt", "data.Txt", false}, Case{"a.txt.txt", "a", true},
                        Case{"my.txtdata.txt", "mydata", true}, Case{"my file.txt", "my file", false},
                        Case{"工资表.txt", "工资表", true}, Case{"abc", "abc", true},
                        Case{"2024_data.txt", "2024_data", true}, Case{".txt", "", false},
                        Case{"a-b.txt", "a-b", false}, Case{"x\xff.txt", "x\xff", false}}) {
    EXPECT_EQ(tableNameOf(c.file), c.table) << c.file;
    EXPECT_EQ(isAcceptableTableName(tableNameOf(c.file)), c.accepted) << c.file;
  }
  EXPECT_TRUE(isAcceptableFolder("/home/张三/data 2024/"));
  // These characters would end the folder early in a statement: ; and ] close the Database part of
  // an import, and the quote closes the folder of an export.
  for (const char* bad : {"/it's/", "/a;b/", "/a]b/"}) EXPECT_FALSE(isAcceptableFolder(bad)) << bad;
}

TEST(StatementForms, TheImportReadsTheFileNamedToTheLastCharacter) {
  auto st = std::get<TextImportStatement>(
      parseStatement("Select * Into a From [Text;HDR=No;FMT=Delimited;Database=/d/].a.txt "));
  EXPECT_EQ(st.fileName, "a.txt ");

  TempDir dir;
  dir.write("a.txt", "wrong\n");
  // Both files exist and differ only by the blank at the end of the name, so their contents tell
  // which one was read.
  dir.write("a.txt ", "right\n");
  Catalog().create(creationString(dir.folder()));
  Connection con;
  con.setConnectionString(workingConnectionString(dir.folder()));
  EXPECT_EQ(con.execute("Select * Into a From [Text;HDR=No;FMT=Delimited;Database=" + dir.folder() + "].a.txt "), 1);
  Query q;
  q.setConnectionString(workingConnectionString(dir.folder()));
  q.setSql("select * from a");
  q.open();
  EXPECT_EQ(std::get<std::string>(q.fetch(0, 1).at(0).at(0)), "right");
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
    // Removes 7, 100007, 200007, 300007 and 400007, which is the 5 taken off the expected count.
    db.exec("DELETE FROM many WHERE F1 % 100000 = 7");  // gaps: windows can no longer start by rowid
    // The columns take all three names SQLite has for the rowid, so a query by any of these names
    // reads text instead.
    db.exec("CREATE TABLE hidden (rowid TEXT, _rowid_ TEXT, oid TEXT)");
    // Stored as c, a, b: ordering by the visible rowid column would return a first, so the checks
    // below tell storage order from sorted order.
    db.exec("INSERT INTO hidden VALUES ('c','x','y'), ('a','x','y'), ('b','x','y')");
  }
  Query q;
  q.setConnectionString(workingConnectionString(dir.folder()));
  q.setSql("select * from many");
  q.open();
  EXPECT_EQ(q.recordCount(), 450001 - 5);
  // 449996 rows remain, so the window starts at offset 449994 and holds 450000 and 450001; the
  // request for 5 is cut to 2.
  auto tail = q.fetch(q.recordCount() - 2, 5);
  ASSERT_EQ(tail.size(), 2u);
  EXPECT_EQ(std::get<std::int64_t>(tail[0][0]), 450000);
  // Offsets 0 to 5 hold 1 to 6, 7 is deleted, offset 6 holds 8 and offset 7 holds 9. Starting at
  // rowid 8 would give 8.
  EXPECT_EQ(std::get<std::int64_t>(q.fetch(7, 1).at(0).at(0)), 9);
  q.close();

  q.setSql("select * from hidden");
  q.open();
  EXPECT_EQ(q.recordCount(), 3);
  auto rows = q.fetch(0, 3);
  ASSERT_EQ(rows.size(), 3u);
  EXPECT_EQ(std::get<std::string>(rows[0][0]), "c");
  EXPECT_EQ(std::get<std::string>(rows[2][0]), "b");
}
