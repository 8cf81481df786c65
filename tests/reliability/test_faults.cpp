// Faults on the disk and between the program's steps: each ends in a clear
// error naming the file, and nothing is lost, overwritten or left behind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "child.h"
#include "conversion.h"
#include "engine.h"
#include "error.h"
#include "file_system.h"
#include "sqlite/sqlite.h"
#include "temp_dir.h"
#include "working_store.h"

using namespace store;
using namespace testing_support;
using Kind = ChildOutcome::Kind;

namespace {

bool mentions(const std::string& message, const std::string& what) {
  return message.find(what) != std::string::npos;
}

// A folder the unprivileged child may write into.
std::string ownedByNobody(const TempDir& dir, const std::string& name) {
  std::string path = dir.file(name);
  std::filesystem::create_directory(path);
  EXPECT_EQ(::chown(path.c_str(), 65534, 65534), 0);
  return path + "/";
}

constexpr int kSourceRecords = 50000;  // enough for the import to report progress in its first pass

struct SourceFault {
  const char* name;
  bool unprivileged;
  std::function<void(const std::string& path)> before;  // between the dialog and the import
  std::function<void(const std::string& path)> during;  // at the first progress report
  const char* refusal;                                  // the reason given, or null: converts as it was
};

void PrintTo(const SourceFault& c, std::ostream* os) { *os << c.name; }

const SourceFault kSourceFaults[] = {
    {"MadeUnreadable", true, [](const std::string& p) { ::chmod(p.c_str(), 0); }, {}, "没有访问权限"},
    {"RemovedDuringTheImport", false, {}, [](const std::string& p) { fs::removeFile(p); }, nullptr},
    {"ReplacedDuringTheImport", false, {},
     [](const std::string& p) {
       std::ofstream(p + ".new") << "other,content\n";
       std::filesystem::rename(p + ".new", p);
     },
     nullptr},
    {"TruncatedDuringTheImport", false, {},
     [](const std::string& p) { std::filesystem::resize_file(p, std::filesystem::file_size(p) / 2); },
     "文件在导入过程中被改动"},
};

class SourceFaults : public testing::TestWithParam<SourceFault> {};

}  // namespace

// The source file changes between the dialog and the import, or under it:
// the import either refuses with a reason and makes no table, or converts the
// file exactly as it was opened.
TEST_P(SourceFaults, RefusedOrConvertedAsOpened) {
  const SourceFault& c = GetParam();
  TempDir dir;
  std::string program = ownedByNobody(dir, "program");
  std::string source = dir.file("list.txt");
  {
    std::ofstream out(source);
    for (int i = 1; i <= kSourceRecords; ++i) out << "00" << i << "," << i << "\n";
  }
  if (c.before) c.before(source);
  ChildOutcome out = runInChild({.unprivileged = c.unprivileged}, [&] {
    bool done = false;
    auto progress = [&](const Progress&) {
      if (c.during && !done) c.during(source);
      done = true;
    };
    std::int64_t rows = importInto(program, "list", dir.folder(), "list.txt", progress);
    Query qry1;
    qry1.setConnectionString(workingConnectionString(program));
    qry1.setSql("select * from list");
    qry1.open();
    auto last = qry1.fetch(qry1.recordCount() - 1, 1);
    return std::to_string(rows) + " " + std::to_string(qry1.recordCount()) + " " +
           std::get<std::string>(last.at(0).at(0));
  });
  if (c.refusal) {
    ASSERT_EQ(out.kind, Kind::EngineError) << kindName(out.kind) << " " << out.text;
    EXPECT_TRUE(mentions(out.text, source) && mentions(out.text, c.refusal)) << out.text;
    auto db = sqlite::Database::open(workingDatabasePath(program));
    EXPECT_FALSE(db.tableExists("list"));
  } else {
    ASSERT_EQ(out.kind, Kind::Done) << kindName(out.kind) << " " << out.text;
    std::string all = std::to_string(kSourceRecords);
    EXPECT_EQ(out.text, all + " " + all + " 00" + all);
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, SourceFaults, testing::ValuesIn(kSourceFaults),
                         [](const testing::TestParamInfo<SourceFault>& p) { return std::string(p.param.name); });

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

// The working database cannot grow (a full disk in the program folder): the
// import fails naming it, and the source is left exactly as it was.
TEST(Faults, WorkingDatabaseThatCannotGrowFailsTheImport) {
  TempDir program, source;
  std::string text;
  for (int i = 1; i <= 40000; ++i) text += "00" + std::to_string(i) + ",张三,1500.50\n";
  std::string path = source.write("list.txt", text);
  ChildOutcome out = runInChild({.fileSizeBytes = 256 * 1024}, [&] {
    return std::to_string(importInto(program.folder(), "list", source.folder(), "list.txt"));
  });
  ASSERT_EQ(out.kind, Kind::EngineError) << kindName(out.kind) << " " << out.text;
  EXPECT_TRUE(mentions(out.text, workingDatabasePath(program.folder()))) << out.text;
  EXPECT_TRUE(mentions(out.text, "写入磁盘失败")) << out.text;
  EXPECT_EQ(readFile(path), text);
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
