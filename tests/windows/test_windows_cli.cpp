// What the Linux tests check with signals, fork and other users, on Windows:
// a conversion ended by Ctrl-C leaves nothing, one ended by
// TerminateProcess at any moment leaves no output or
// whole files only, once the next placing of the name has settled what it
// left, an existing target is refused and --force replaces it only once the
// new file is complete, and a working database held by one program is not
// removed by another.

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine.h"
#include "file_system.h"
#include "run_command.h"
#include "dbase/table_placing.h"
#include "temp_dir.h"
#include "windows_cli_run.h"
#include "working_store.h"

using namespace testing_support;

namespace {

// Moments after the start, in ms: before the program has read anything, in
// the first pass, in the second, and about when it places its output.
constexpr DWORD kMoments[] = {0, 30, 80, 150, 250, 400, 700};

std::string withoutDate(std::string dbf) {
  if (dbf.size() >= 4) dbf.replace(1, 3, 3, '\0');
  return dbf;
}

// A corpus big enough that its conversion takes a few tenths of a second.
const std::string& corpus() {
  static const std::string bytes = [] {
    TempDir dir;
    int status = -1;
    const std::string path = dir.file("corpus.txt");
    const std::string out = run(std::string(TXT2DBF_PYTHON) + " " + TXT2DBF_CORPUS_MAKER + " 300000 " + path, status);
    EXPECT_EQ(status, 0) << out;
    return readFile(path);
  }();
  return bytes;
}

struct Converted {
  std::string dbf, dbt;
};

Converted reference(const std::vector<std::string>& route) {
  WindowsCliSandbox box;
  box.write("c.txt", corpus());
  std::vector<std::string> args = route;
  args.insert(args.end(), {"-q", "c.txt"});
  const WindowsCliResult r = box.run(args);
  EXPECT_EQ(r.status, 0u) << r.err;
  return {withoutDate(readFile(box.data("c.dbf"))), readFile(box.data("c.dbt"))};
}

class Killed : public testing::TestWithParam<const char*> {};

TEST_P(Killed, LeavesNoOutputOrWholeFiles) {
  const std::vector<std::string> route = *GetParam() ? std::vector<std::string>{GetParam()} : std::vector<std::string>{};
  const Converted whole = reference(route);
  for (DWORD moment : kMoments) {
    SCOPED_TRACE("ended after " + std::to_string(moment) + " ms");
    WindowsCliSandbox box;
    box.write("c.txt", corpus());
    std::vector<std::string> args = route;
    args.insert(args.end(), {"-q", "c.txt"});
    auto running = box.start(args);
    ASSERT_TRUE(running);
    ::Sleep(moment);
    running->terminate();
    // What the next conversion of the name settles first.
    store::dbase::recoverTable(box.data(), "c", {});
    // The .dbt is placed before its .dbf: ended between the two, a whole .dbt
    // is left alone, as on Linux (the next conversion refuses it, saying so).
    const std::vector<std::string> files = box.dataFiles();
    for (const std::string& name : files) {
      EXPECT_TRUE(name == "c.txt" || name == "c.dbf" || name == "c.dbt") << "left: " << name;
      if (name == "c.dbf") {
        EXPECT_TRUE(withoutDate(readFile(box.data(name))) == whole.dbf) << "a placed .dbf is whole";
      }
      if (name == "c.dbt") {
        EXPECT_TRUE(readFile(box.data(name)) == whole.dbt) << "a placed .dbt is whole";
      }
    }
    const bool dbf = std::count(files.begin(), files.end(), "c.dbf") > 0;
    const bool dbt = std::count(files.begin(), files.end(), "c.dbt") > 0;
    EXPECT_TRUE(!dbf || dbt || whole.dbt.empty()) << "a .dbf is never placed without its .dbt";
  }
}

INSTANTIATE_TEST_SUITE_P(Routes, Killed, testing::Values("", "--via-working-database"),
                         [](const auto& p) { return *p.param ? "WorkingDatabase" : "Direct"; });

class Interrupted : public testing::TestWithParam<const char*> {};

// Ctrl-C in the converter's console while it converts: it says so, ends as
// a console program ended by Ctrl-C does, and leaves nothing, neither beside
// the source nor in TMP.
TEST_P(Interrupted, ByCtrlCSaysSoAndLeavesNothing) {
  const bool direct = !*GetParam();
  WindowsCliSandbox box;
  box.write("c.txt", corpus() + corpus() + corpus());
  std::vector<std::string> args = direct ? std::vector<std::string>{} : std::vector<std::string>{GetParam()};
  args.push_back("c.txt");
  auto running = box.start(args, CREATE_NEW_CONSOLE);
  ASSERT_TRUE(running);
  // Converting: its output's unnamed file is made, or its working folder.
  auto converting = [&] {
    return direct ? box.dataFiles().size() > 1 : !std::filesystem::is_empty(store::fs::nativePath(box.tmp()));
  };
  while (!converting()) {
    ASSERT_TRUE(running->running()) << "the converter ended before it began converting";
    ::Sleep(1);
  }
  ASSERT_TRUE(running->pressCtrlC()) << "error " << ::GetLastError();
  const WindowsCliResult r = box.finish(*running);
  EXPECT_EQ(r.status, static_cast<DWORD>(STATUS_CONTROL_C_EXIT)) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("已中断"), std::string::npos) << r.err;
  EXPECT_EQ(box.dataFiles(), std::vector<std::string>{"c.txt"});
}

INSTANTIATE_TEST_SUITE_P(Routes, Interrupted, testing::Values("", "--via-working-database"),
                         [](const auto& p) { return *p.param ? "WorkingDatabase" : "Direct"; });

TEST(ExistingTarget, RefusedAndReplacedByForceOnlyWhenComplete) {
  const Converted whole = reference({});
  WindowsCliSandbox box;
  box.write("c.txt", "007,甲\n");
  ASSERT_EQ(box.run({"-q", "c.txt"}).status, 0u);
  const std::string old = readFile(box.data("c.dbf"));

  box.write("c.txt", corpus());
  const WindowsCliResult refused = box.run({"c.txt"});
  EXPECT_EQ(refused.status, 1u);
  EXPECT_NE(refused.err.find("文件已存在"), std::string::npos) << refused.err;
  EXPECT_EQ(readFile(box.data("c.dbf")), old);

  for (DWORD moment : kMoments) {
    SCOPED_TRACE("ended after " + std::to_string(moment) + " ms");
    auto running = box.start({"-q", "--force", "c.txt"});
    ASSERT_TRUE(running);
    ::Sleep(moment);
    running->terminate();
    // Ended while the pair was being changed, the old table may wait under
    // its backup name, a note beside it: the next placing puts it back.
    const std::string left = readFile(box.data("c.dbf"));
    EXPECT_TRUE(left.empty() || left == old || withoutDate(left) == whole.dbf) << "no part of a table";
    store::dbase::recoverTable(box.data(), "c", {});
    for (const std::string& name : box.dataFiles()) EXPECT_NE(name[0], '.') << "no temporary is left: " << name;
    const std::string now = readFile(box.data("c.dbf"));
    if (now != old) {
      EXPECT_TRUE(withoutDate(now) == whole.dbf) << "the old file or the whole new one, nothing between";
      break;  // replaced: later runs would only replace the new file
    }
  }
  const WindowsCliResult forced = box.run({"-q", "--force", "c.txt"});
  EXPECT_EQ(forced.status, 0u) << forced.err;
  EXPECT_TRUE(withoutDate(readFile(box.data("c.dbf"))) == whole.dbf);
}

// Run by HeldDatabase below as the second program; skipped on its own.
TEST(SecondProgram, RemovesTheWorkingDatabaseUnlessHeld) {
  const char* path = std::getenv("TXT2DBF_REMOVE");
  if (!path) GTEST_SKIP() << "started by HeldDatabase.NotRemovedByASecondProgram";
  store::removeDatabase(path);
}

TEST(HeldDatabase, NotRemovedByASecondProgram) {
  TempDir dir;
  const std::string path = store::workingDatabasePath(dir.folder());
  auto second = [&] {
    auto running = startProgram(store::fs::executablePath(),
                                {"--gtest_filter=SecondProgram.RemovesTheWorkingDatabaseUnlessHeld"}, dir.folder(),
                                dir.file("out"), dir.file("err"), {}, {{"TXT2DBF_REMOVE", path}});
    ASSERT_TRUE(running);
    EXPECT_EQ(running->wait(), 0u) << readFile(dir.file("out"));
  };
  {
    store::fs::HeldFile held = store::Catalog().create(store::creationString(dir.folder()));
    second();
    EXPECT_TRUE(store::fs::fileExists(path)) << "a held working database is left alone";
  }
  second();
  EXPECT_FALSE(store::fs::fileExists(path)) << "one that no program holds is removed";
}

}  // namespace
