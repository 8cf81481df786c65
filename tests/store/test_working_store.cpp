// The working store's strings the window and the converter hand the engine:
// the working database's path and connection strings, and the trims and
// path parts they are made of.

#include <gtest/gtest.h>

#include <string>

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
