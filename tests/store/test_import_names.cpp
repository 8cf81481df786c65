// The table name an import derives from its file's name and accepts, and
// the folders it accepts.

#include <gtest/gtest.h>

#include "import_names.h"

using namespace store;

TEST(ImportNames, DerivedAndAccepted) {
  struct Case {
    const char* file;
    const char* table;
    bool accepted;
  };
  // Both .txt and .TXT are taken out wherever they stand, not only at the end: my.txtdata.txt
  // gives mydata. The mixed-case .Txt stays, and its dot then makes the name unacceptable, as do a
  // space, a hyphen, an empty name and a byte that is not UTF-8.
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
  // In a source written as [Text;...;Database=folder], a semicolon would end the setting and a
  // bracket the source; an apostrophe would end a quoted path.
  for (const char* bad : {"/it's/", "/a;b/", "/a]b/"}) EXPECT_FALSE(isAcceptableFolder(bad)) << bad;
}
