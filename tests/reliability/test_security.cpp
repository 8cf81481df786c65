// Crafted file and folder names cannot change what a statement does or where
// a file goes: the window's acceptance rule refuses what would end a piece of
// a statement, identifiers reach SQLite only quoted, and paths stay exact.

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "conversion.h"
#include "engine.h"
#include "error.h"
#include "import_names.h"
#include "sqlite/sqlite.h"
#include "temp_dir.h"
#include "working_store.h"

using namespace store;
using namespace testing_support;
namespace stdfs = std::filesystem;

namespace {

// Every file under root, as paths relative to it.
std::set<std::string> filesUnder(const stdfs::path& root) {
  std::set<std::string> files;
  for (const auto& e : stdfs::recursive_directory_iterator(root))
    if (!e.is_directory()) files.insert(fs::utf8Path(stdfs::relative(e.path(), root)));
  return files;
}

struct NameCase {
  const char* folder;  // made under the test's root
  const char* file;
  bool accepted;       // by the import command's rule
};
void PrintTo(const NameCase& c, std::ostream* os) { *os << c.folder << "/" << c.file; }


class CraftedNames : public testing::TestWithParam<NameCase> {};

}  // namespace

// What the import command does with a chosen file: derive T and D, accept
// them or refuse, then the two statements. Accepted names convert exactly
// into D/T.dbf, the working database holds T only, and nothing else appears.
TEST_P(CraftedNames, ConvertExactlyIntoTheFolderOrAreRefused) {
  const NameCase& c = GetParam();
  TempDir root;
  stdfs::path folderPath = root.path() / "src" / fs::nativePath(c.folder);
  stdfs::create_directories(folderPath);
  std::string folder = fs::utf8Path(folderPath) + "/";
  std::string table = tableNameOf(c.file);
  root.write(fs::utf8Path(stdfs::path("src") / fs::nativePath(c.folder) / fs::nativePath(c.file)), "001,a\n002,b\n");
  stdfs::create_directory(root.path() / "program");
  std::string program = (root.path() / "program").string() + "/";
  std::set<std::string> before = filesUnder(root.path());

  bool accepted = isAcceptableTableName(table) && isAcceptableFolder(folder);
  ASSERT_EQ(accepted, c.accepted) << folder << " " << c.file;
  if (!accepted) return;

  EXPECT_EQ(importInto(program, table, folder, c.file), 2);
  EXPECT_EQ(exportFrom(program, table, folder), 2);

  std::set<std::string> after = filesUnder(root.path());
  std::set<std::string> expected = before;
  expected.insert(fs::utf8Path(stdfs::path("src") / fs::nativePath(c.folder) / fs::nativePath(table + ".dbf")));
  expected.insert((stdfs::path("program") / "zb.mdb").string());
  EXPECT_EQ(after, expected);

  auto db = sqlite::Database::open(workingDatabasePath(program));
  // Besides the table, only what the import learned of its layout, kept for the export.
  sqlite::Statement tables(db, "SELECT group_concat(name, '|') FROM sqlite_schema WHERE name <> '~learned_layout'"
                               " AND NOT (type = 'trigger' AND substr(name, 1, 9) = '~learned_')");
  ASSERT_TRUE(tables.step());
  EXPECT_EQ(tables.columnText(0), table);
}

const NameCase kNames[] = {
    {"with space", "list.txt", true},
    {"数据 2024", "工资表.txt", true},
    {"a[b", "list.txt", true},
    {"HDR=Yes", "list.txt", true},  // text of an option inside the folder stays folder text
    {"x", "from.txt", true},        // keywords of the statement forms as table names
    {"x", "in.txt", true},
    {"x", "select.txt", true},
    {"it's", "list.txt", false},
    {"a;b", "list.txt", false},
    {"a]b", "list.txt", false},
    {"x' 'DBASE IV;' from list --", "list.txt", false},
    {"x", "list\"; drop table list; --.txt", false},
    {"x", "a b.txt", false},
    {"x", "..txt", false},
    {"x", "semi;colon.txt", false},
};

INSTANTIATE_TEST_SUITE_P(Names, CraftedNames, testing::ValuesIn(kNames));

// Statements that bypass the acceptance rule (another caller of the engine)
// still cannot run other SQL, drop a table or write outside their folder.
TEST(CraftedStatements, CannotEscapeTheirForms) {
  TempDir root;
  stdfs::create_directories(root.path() / "program");
  stdfs::create_directories(root.path() / "out" / "inner");
  std::string program = (root.path() / "program").string() + "/";
  std::string inner = (root.path() / "out" / "inner").string() + "/";
  // Folders a name with separators would reach, whatever its temporary file is called.
  for (const char* f : {"out/inner/sub", "out/inner/.sub", "out/inner/..."}) stdfs::create_directories(root.path() / f);
  root.write("out/inner/list.txt", "1,a\n");
  root.write("out/inner/sub/list.txt", "2,b\n");
  importInto(program, "list", inner, "list.txt");
  std::set<std::string> before = filesUnder(root.path());

  Connection con;
  con.setConnectionString(workingConnectionString(program));
  for (std::string statement : {
           std::string("select * from [list\"; DROP TABLE list; --]"),
           std::string("select * from \"list\"\"; DROP TABLE list; --\""),
           "select * into [../escape] in '" + inner + "' 'DBASE IV;' from list",
           "select * into [sub/escape] in '" + inner + "' 'DBASE IV;' from list",
           "select * into list in '" + inner + "' 'DBASE IV;' from list; DROP TABLE list",
           "Select * Into copy From [Text;HDR=No;FMT=Delimited;Database=" + inner + "].sub/list.txt",
           "Select * Into copy From [Text;HDR=No;FMT=Delimited;Database=" + inner + "]../inner/list.txt",
           // A NUL would end the path early and name another file.
           "Select * Into copy From [Text;HDR=No;FMT=Delimited;Database=" + inner + "list.txt" +
               std::string(1, '\0') + "/x/].list.txt",
           "select * into list in '" + inner + "list" + std::string(1, '\0') + "/x/' 'DBASE IV;' from list",
       }) {
    EXPECT_THROW(con.execute(statement), Error) << statement;
  }
  con.close();
  EXPECT_EQ(filesUnder(root.path()), before);
  auto db = sqlite::Database::open(workingDatabasePath(program));
  EXPECT_TRUE(db.tableExists("list"));
  EXPECT_FALSE(db.tableExists("copy"));

  std::string cut = "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=" + program + "other.mdb" + std::string(1, '\0') + "x";
  EXPECT_THROW(Catalog().create(cut), Error);
  EXPECT_FALSE(stdfs::exists(root.path() / "program" / "other.mdb"));

  Query q;
  q.setConnectionString(workingConnectionString(program));
  q.setSql("select * from [list\" WHERE 0 UNION SELECT sql FROM sqlite_schema; --]");
  EXPECT_THROW(q.open(), Error);
}
