// Faults on the disk and between the program's steps: each ends in a clear
// error naming the file, and nothing is lost, overwritten or left behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "child.h"
#include "conversion.h"
#include "engine.h"
#include "error.h"
#include "file_system.h"
#include "sqlite.h"
#include "temp_dir.h"
#include "working_store.h"

using namespace store;
using namespace testing_support;
using Kind = ChildOutcome::Kind;

namespace {

bool mentions(const std::string& message, const std::string& what) {
  return message.find(what) != std::string::npos;
}

}  // namespace

TEST(Faults, ProgramFolderThatCannotBeWrittenFailsTheFirstImport) {
  TempDir program;  // root's, 0755: nobody may not write in it
  ChildOutcome out = runInChild({.unprivileged = true}, [&] {
    Catalog().create(creationString(program.folder()));
    return std::string("created");
  });
  ASSERT_EQ(out.kind, Kind::EngineError) << kindName(out.kind) << " " << out.text;
  EXPECT_TRUE(mentions(out.text, workingDatabasePath(program.folder()))) << out.text;
  EXPECT_TRUE(mentions(out.text, "没有访问权限")) << out.text;
  EXPECT_TRUE(namesIn(program.folder()).empty());
}

TEST(Faults, NoReplaceMoveRefusesATargetThatAppearedMeanwhile) {
  TempDir dir;
  std::string target = dir.file("list.dbf");
  {
    fs::TemporaryFile temp(dir.folder(), "list.dbf");
    temp.file().writeAll("new", 3);
    dir.write("list.dbf", "someone else's");  // arrives after any existence check
    try {
      temp.commitNoReplace(target);
      FAIL() << "the move must refuse an existing target";
    } catch (const FileError& e) {
      EXPECT_EQ(e.file(), target);
    }
  }
  EXPECT_EQ(readFile(target), "someone else's");
  EXPECT_EQ(namesIn(dir.folder()), std::set<std::string>{"list.dbf"});
}

// A second instance started in the same program folder deletes zb.mdb when its
// window is shown, and may create a fresh one with its first import.
TEST(Faults, WorkingDatabaseDeletedUnderAnOpenQuery) {
  TempDir program, target;
  std::string path = workingDatabasePath(program.folder());
  Catalog().create(creationString(program.folder()));
  {
    auto db = sqlite::Database::open(path);
    db.exec("CREATE TABLE list (F1 INTEGER, F2 TEXT)");
    db.exec("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<500) "
            "INSERT INTO list SELECT i, '00' || i FROM n");
  }
  Query qry1;
  qry1.setConnectionString(workingConnectionString(program.folder()));
  qry1.setSql("select * from list");
  qry1.open();

  ASSERT_TRUE(fs::removeFile(path));  // the other instance's FormShow
  auto rows = qry1.fetch(498, 5);     // the open query keeps reading what it opened
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(std::get<std::string>(rows[1][1]), "00500");
  EXPECT_EQ(qry1.recordCount(), 500);

  for (bool secondImport : {false, true}) {
    if (secondImport) Catalog().create(creationString(program.folder()));  // the other instance's import
    try {
      exportFrom(program.folder(), "list", target.folder());
      FAIL() << "the export must fail";
    } catch (const Error& e) {
      std::string message = e.what();
      EXPECT_TRUE(secondImport ? mentions(message, "list") : mentions(message, path)) << message;
    }
    EXPECT_TRUE(namesIn(target.folder()).empty());
  }
  EXPECT_EQ(qry1.fetch(0, 1).size(), 1u);
}
