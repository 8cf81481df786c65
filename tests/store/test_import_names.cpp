// The names and paths the window and the converter hand the engine: the
// working store's strings, and the table name an import derives and accepts.

#include <gtest/gtest.h>

#include "file_system.h"
#include "import_names.h"
#include "working_store.h"

using namespace store;

TEST(WorkingStore, StringsKeepTheDoubleSeparator) {
  const std::string sep(1, fs::kSeparator);
  EXPECT_EQ(workingDatabasePath("/opt/t/"), "/opt/t/" + sep + "zb.mdb");
  EXPECT_EQ(creationString(" /opt/t/\t"), "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/opt/t/" + sep + "zb.mdb");
  EXPECT_EQ(workingConnectionString("/tools/"),
            "Provider=Microsoft.Jet.OLEDB.4.0;Data Source=/tools/" + sep + "zb.mdb;Persist Security Info=False");
  EXPECT_EQ(trimmed("\x01 a b \x1f"), "a b");
  EXPECT_EQ(fs::folderPart("/tools/conv"), "/tools/");
  EXPECT_EQ(fs::namePart("/tools/conv"), "conv");
  EXPECT_EQ(fs::folderPart("conv"), "");
}

TEST(ImportNames, DerivedAndAccepted) {
  struct Case {
    const char* file;
    const char* table;
    bool accepted;
  };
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
  for (const char* bad : {"/it's/", "/a;b/", "/a]b/"}) EXPECT_FALSE(isAcceptableFolder(bad)) << bad;
}
