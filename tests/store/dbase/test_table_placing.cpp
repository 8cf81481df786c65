// The dBASE IV driver's output appears whole or not at all: an existing
// target, one that appears during the export, replacing, an unwritable
// folder and a full disk.

#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine.h"
#include "error.h"
#include "export_workspace.h"

namespace {

using namespace store;
using namespace testing_support;

TEST(ExistingTarget, RefusedUntouchedThenASecondTrySucceeds) {
  Workspace ws;
  ws.sql("CREATE TABLE T(s TEXT); INSERT INTO T VALUES('工资表');");
  ws.connection().open();
  TempDir scratch;
  const std::string target = ws.path("T.dbf");
  std::filesystem::copy_file(scratch.write("old", "old"), target);
  try {
    ws.exportTable();
    FAIL() << "an existing target must be refused";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(target), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("已存在"), std::string::npos) << e.what();
  }
  EXPECT_EQ(readFile(target), "old");
  EXPECT_EQ(ws.outFiles(), std::vector<std::string>{"T.dbf"});

  std::filesystem::remove(target);
  EXPECT_EQ(ws.exportTable(), 1);  // the same, still open connection
  EXPECT_EQ(dbfread(target), "s:C:6:0\n[\"工资表\"]\n");
  expectOgrReads(target, 1, "工资表");
}

TEST(ExistingTarget, AMemoFileAloneRefusesTheExport) {
  Workspace ws;
  ws.sql("CREATE TABLE T(m MEMO); INSERT INTO T VALUES('备注');");
  TempDir scratch;
  std::filesystem::copy_file(scratch.write("old", "old"), ws.path("T.dbt"));
  try {
    ws.exportTable();
    FAIL() << "an existing memo file must be refused";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find(ws.path("T.dbt")), std::string::npos) << e.what();
    // Not one an export of ours left (that one the next export takes back by itself): said as such.
    EXPECT_NE(std::string(e.what()).find("没有同名的 .dbf"), std::string::npos) << e.what();
  }
  EXPECT_EQ(ws.outFiles(), std::vector<std::string>{"T.dbt"});
  EXPECT_EQ(readFile(ws.path("T.dbt")), "old");
}

// A target made while the export ran: the memo file it had placed is taken back.
TEST(ExistingTarget, AppearingBeforeTheMoveLeavesNothingOfTheExport) {
  Workspace ws;
  ws.sql("CREATE TABLE T(m MEMO); INSERT INTO T VALUES('备注');");
  std::vector<Progress> seen;
  ws.connection().setProgressCallback([&](const Progress& p) {
    seen.push_back(p);
    if (p.total > 0 && p.done == p.total) {
      std::FILE* f = std::fopen(ws.path("T.dbf").c_str(), "w");
      std::fputs("other", f);
      std::fclose(f);
    }
  });
  EXPECT_THROW(ws.exportTable(), Error);
  EXPECT_EQ(ws.outFiles(), std::vector<std::string>{"T.dbf"});
  EXPECT_EQ(readFile(ws.path("T.dbf")), "other");
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().rows, 1);
  EXPECT_EQ(seen.back().total, (32 + 32 + 1 + 11 + 1) + 2 * 512);
}

TEST(ReplaceExisting, ReplacesBothFilesWholeAndLeavesNoStrays) {
  Workspace ws;
  ws.sql("CREATE TABLE T(m MEMO); INSERT INTO T VALUES('新备注');");
  TempDir scratch;
  std::filesystem::copy_file(scratch.write("old", "old"), ws.path("T.dbf"));
  std::filesystem::copy_file(scratch.write("old", "old"), ws.path("T.dbt"));
  ws.connection().setReplaceExisting(true);
  EXPECT_EQ(ws.exportTable(), 1);
  EXPECT_EQ(ws.outFiles(), (std::vector<std::string>{"T.dbf", "T.dbt"}));
  EXPECT_EQ(dbfread(ws.path("T.dbf")), "m:M:10:0\n[\"新备注\"]\n");
}

// Runs body in a child process and returns its exit code; body returns 0
// when the child saw what it should.
int inChild(const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t pid = ::fork();
  if (pid == 0) {
    int code = 3;
    try {
      code = body();
    } catch (...) {
      code = 4;
    }
    std::fflush(nullptr);
    ::_exit(code);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// 0 when the export failed with a message naming file and saying reason.
int expectFailure(Workspace& ws, const std::string& folder, const std::string& file, const std::string& reason) {
  try {
    ws.exportTo(folder);
    return 1;
  } catch (const Error& e) {
    std::string message = e.what();
    if (message.find(file) != std::string::npos && message.find(reason) != std::string::npos) return 0;
    std::fprintf(stderr, "unexpected message: %s\n", e.what());
    return 2;
  }
}

TEST(UnwritableFolder, RefusedAndNothingWritten) {
  Workspace ws;
  ws.sql("CREATE TABLE T(a INTEGER); INSERT INTO T VALUES(1);");
  const std::string locked = ws.out() + "locked/";
  std::filesystem::create_directory(locked);
  ::chmod(locked.c_str(), 0555);
  ws.connection().open();  // the working database stays the parent's, whatever its permissions
  int code = inChild([&] {
    // CI runs as root, which may write anywhere: the export runs as nobody.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) return 5;
    return expectFailure(ws, locked, locked + "T.dbf", "没有访问权限");
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(std::filesystem::is_empty(locked));
}

struct FullDiskCase {
  std::string name;
  std::string sql;
  std::string failing;  // the file that hits the limit
};
void PrintTo(const FullDiskCase& c, std::ostream* os) { *os << c.name; }


class FullDisk : public testing::TestWithParam<FullDiskCase> {};

TEST_P(FullDisk, FailsNamingTheFileAndLeavesNothing) {
  const FullDiskCase& c = GetParam();
  Workspace ws;
  ws.sql(c.sql);
  int code = inChild([&] {
    rlimit limit{64 * 1024, 64 * 1024};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    ::signal(SIGXFSZ, SIG_IGN);  // so the write fails with EFBIG instead of ending the process
    return expectFailure(ws, ws.out(), ws.path(c.failing), "文件超过了允许的大小");
  });
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(ws.outFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Driver, FullDisk,
    testing::Values(
        FullDiskCase{"TableFile",
                     "CREATE TABLE T(s TEXT); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<5000)"
                     " INSERT INTO T SELECT printf('%0100d', i) FROM n;",
                     "T.dbf"},
        FullDiskCase{"MemoFile",
                     "CREATE TABLE T(m MEMO); WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<300)"
                     " INSERT INTO T SELECT printf('%0600d', i) FROM n;",
                     "T.dbt"}),
    [](const auto& param) { return param.param.name; });


}  // namespace
