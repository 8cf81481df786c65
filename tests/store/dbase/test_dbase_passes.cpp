// A large table is exported in parts by several threads: the files must be
// byte for byte those of one pass in table order, with or without gaps in the
// rowids, and an error in a later part must name the same row. A table
// without rowids takes one pass, so the same rows there give the reference.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "error.h"
#include "export_workspace.h"

namespace {

using namespace testing_support;

constexpr int kRows = 120000;  // two parts of the least size a thread gets

std::int64_t exportFrom(Workspace& ws, const std::string& source, const std::string& folder) {
  std::filesystem::create_directories(folder);
  return ws.connection().execute("select * into T in '" + folder + "' 'DBASE IV;' from " + source);
}

TEST(ExportInParts, SameBytesAsOnePass) {
  Workspace ws;
  ws.sql("CREATE TABLE T(n INTEGER, d DECIMAL(9,2), t TEXT, m MEMO);"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
         ") INSERT INTO T SELECT i, (i % 2000 - 1000) / 8.0, printf('%06d 工资', i % 997),"
         " CASE WHEN i % 700 = 0 THEN substr(replace(hex(zeroblob(i % 1300)), '00', '备注'), 1, i % 1300) END"
         " FROM n;"
         "CREATE TABLE G(n INTEGER, d DECIMAL(9,2), t TEXT, m MEMO);"
         "INSERT INTO G(rowid, n, d, t, m) SELECT rowid * 3 + (rowid > 70000) * 5000000, n, d, t, m FROM T;"
         "CREATE TABLE W(n INTEGER PRIMARY KEY, d DECIMAL(9,2), t TEXT, m MEMO) WITHOUT ROWID;"
         "INSERT INTO W SELECT * FROM T;");
  const std::string one = ws.out() + "one/";
  EXPECT_EQ(exportFrom(ws, "W", one), kRows);
  for (const char* source : {"T", "G"}) {
    const std::string parts = ws.out() + source + "/";
    EXPECT_EQ(exportFrom(ws, source, parts), kRows);
    for (const char* name : {"T.dbf", "T.dbt"}) {
      std::string a = readFile(parts + name), b = readFile(one + name);
      EXPECT_GT(a.size(), 1000u) << name;
      EXPECT_TRUE(a == b) << source << ": " << name << " differs";
    }
  }
}

TEST(ExportInParts, AnErrorInALaterPartNamesTheSameRow) {
  Workspace ws;
  ws.sql("CREATE TABLE T(s TEXT(5));"
         "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kRows) +
         ") INSERT INTO T SELECT CASE WHEN i IN (100000, 110000) THEN 'too long' ELSE 'ok' END FROM n;"
         "CREATE TABLE W(s TEXT(5), k INTEGER PRIMARY KEY) WITHOUT ROWID;"
         "INSERT INTO W SELECT s, rowid FROM T;");
  struct Seen {
    std::int64_t line = 0, column = 0;
    std::string problem, value;
  } seen[2];
  const char* sources[2] = {"T", "W"};
  for (int i = 0; i < 2; ++i) {
    try {
      exportFrom(ws, sources[i], ws.out() + sources[i] + "/");
      ADD_FAILURE() << "no error";
    } catch (const store::FileError& e) {
      seen[i] = {e.line(), e.column(), e.problem(), e.value()};
    }
  }
  EXPECT_EQ(seen[0].line, 100000);
  EXPECT_EQ(seen[0].column, 1);
  EXPECT_EQ(seen[0].value, "too long");
  EXPECT_EQ(seen[1].line, seen[0].line);
  EXPECT_EQ(seen[1].problem, seen[0].problem);
  EXPECT_TRUE(std::filesystem::is_empty(ws.out() + "T/"));
}

}  // namespace
