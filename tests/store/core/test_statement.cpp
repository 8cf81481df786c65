// The statement forms the engine recognises, down to the file an import
// statement names.

#include <gtest/gtest.h>

#include "engine.h"
#include "error.h"
#include "core/statement.h"
#include "temp_dir.h"
#include "working_store.h"

using namespace store;
using testing_support::TempDir;

TEST(StatementForms, AsTheProgramWritesThem) {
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

  EXPECT_EQ(std::get<SelectAllStatement>(parseStatement("select * from 2024data")).table, "2024data");
  EXPECT_EQ(std::get<SelectAllStatement>(parseStatement("SELECT * FROM [a b]")).table, "a b");
}

TEST(StatementForms, AnythingElseIsRefused) {
  for (const char* text : {"", "delete from list", "select * from list; drop table list",
                           "select * from list where 1", "select a from list",
                           "select * into x in '/d/' 'Paradox 5.x;' from x",
                           "Select * Into x From [Excel;Database=/d/].x.txt",
                           "Select * Into x From [Text;HDR=No].x.txt"}) {
    EXPECT_THROW(parseStatement(text), Error) << text;
  }
}

TEST(StatementForms, TheImportReadsTheFileNamedToTheLastCharacter) {
  auto st = std::get<TextImportStatement>(
      parseStatement("Select * Into a From [Text;HDR=No;FMT=Delimited;Database=/d/].a.txt "));
  EXPECT_EQ(st.fileName, "a.txt ");

  TempDir dir;
  dir.write("a.txt", "wrong\n");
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
