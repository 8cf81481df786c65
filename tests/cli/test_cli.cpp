// txt2dbf-cli run as a user runs it: options, a batch with bad files among
// good ones, -o, --force, exit codes, and nothing left in TMPDIR or beside
// the program (cli_run.h checks that after every run).

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sched.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "cli_run.h"
#include "export_workspace.h"
#include "options.h"

using testing_support::CliSandbox;
using testing_support::readDbf;
using testing_support::readFile;

namespace {

struct OptionCase {
  std::string name;
  std::vector<std::string> args;
  int status;
  std::string out;          // exact
  std::string errContains;  // empty: stderr must be empty
};

void PrintTo(const OptionCase& c, std::ostream* os) { *os << c.name; }

class Options : public testing::TestWithParam<OptionCase> {};

TEST_P(Options, StatusAndOutput) {
  const OptionCase& c = GetParam();
  CliSandbox box;
  auto r = box.run(c.args);
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, c.out);
  if (c.errContains.empty()) EXPECT_EQ(r.err, "");
  else EXPECT_NE(r.err.find(c.errContains), std::string::npos) << r.err;
}

const std::string kUsageHint = "请用“txt2dbf-cli --help”查看用法。\n";

INSTANTIATE_TEST_SUITE_P(
    Cli, Options,
    testing::Values(OptionCase{"Help", {"--help"}, 0, cli::helpText(), ""},
                    OptionCase{"HelpWins", {"-h", "a.txt"}, 0, cli::helpText(), ""},
                    OptionCase{"Version", {"--version"}, 0, "txt2dbf-cli 0.1.0\n", ""},
                    OptionCase{"NoFile", {}, 2, "", "txt2dbf-cli：没有指定要转换的文件\n" + kUsageHint},
                    OptionCase{"UnknownLong", {"--bogus", "a.txt"}, 2, "", "txt2dbf-cli：未知选项“--bogus”\n" + kUsageHint},
                    OptionCase{"UnknownShort", {"-qx", "a.txt"}, 2, "", "未知选项“-x”"},
                    OptionCase{"MissingFolder", {"a.txt", "-o"}, 2, "", "选项“-o”后面缺少输出文件夹"},
                    OptionCase{"FlagWithValue", {"--force=yes", "a.txt"}, 2, "", "选项“--force”不带参数"},
                    OptionCase{"FolderApostrophe", {"-o", "it's", "a.txt"}, 2, "", "含有撇号、分号或右方括号"},
                    OptionCase{"FolderSemicolon", {"--output=o;x", "a.txt"}, 2, "", "含有撇号、分号或右方括号"},
                    // After "--" a leading "-" is part of a file name, which the name rule refuses.
                    OptionCase{"DashDashEndsOptions", {"-q", "--", "-a.txt"}, 1, "", "转换“-a.txt”失败：文件“-a.txt”：表名“-a”不可用"}),
    [](const testing::TestParamInfo<OptionCase>& p) { return p.param.name; });

std::string convertedLine(const std::string& source, const std::string& output, int rows) {
  return "已转换：" + source + " -> " + output + "，共 " + std::to_string(rows) + " 条数据\n";
}

TEST(Batch, BadFilesFailAloneAndTheOthersConvert) {
  CliSandbox box;
  box.write("a.txt", "1,甲\n2,乙\n");
  box.write("bad.txt", "1,x\n2,\"open\n");
  box.write("my file.txt", "1\n");
  box.write("工资表.txt", "007,\xd5\xc5\xc8\xfd,1234.50\r\n");  // GBK 张三
  auto r = box.run({"a.txt", "bad.txt", "my file.txt", "missing.txt", "工资表.txt"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, convertedLine("a.txt", box.data("a.dbf"), 2) + convertedLine("工资表.txt", box.data("工资表.dbf"), 1) +
                       "共 5 个文件：2 个已转换，3 个失败\n");
  std::vector<std::string> errors;
  for (std::size_t b = 0, e; (e = r.err.find('\n', b)) != std::string::npos; b = e + 1) errors.push_back(r.err.substr(b, e - b));
  ASSERT_EQ(errors.size(), 3u) << r.err;
  EXPECT_EQ(errors[0].rfind("转换“bad.txt”失败：文件“" + box.data("bad.txt") + "”第 2 行", 0), 0u) << errors[0];
  EXPECT_EQ(errors[1].rfind("转换“my file.txt”失败：", 0), 0u) << errors[1];
  EXPECT_EQ(errors[2].rfind("转换“missing.txt”失败：", 0), 0u) << errors[2];
  EXPECT_NE(errors[2].find(box.data("missing.txt")), std::string::npos) << errors[2];

  EXPECT_EQ(readDbf(box.data("a.dbf")), "1|甲\n2|乙\n");
  EXPECT_EQ(readDbf(box.data("工资表.dbf")), "007|张三|1234.5\n");
  EXPECT_FALSE(std::filesystem::exists(box.data("bad.dbf")));
  EXPECT_FALSE(std::filesystem::exists(box.data("my file.dbf")));
}

// The line names the memo file only when the table has memo fields, also
// when --force replaces a table that had one by one that has none.
TEST(Batch, MemoFileNamedWhenWritten) {
  CliSandbox box;
  box.write("m.txt", "1," + std::string(300, 'x') + "\n");
  box.write("plain.txt", "1,y\n");
  auto r = box.run({"m.txt", "plain.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "已转换：m.txt -> " + box.data("m.dbf") + "（另有 " + box.data("m.dbt") + "），共 1 条数据\n" +
                       convertedLine("plain.txt", box.data("plain.dbf"), 1) + "共 2 个文件：2 个已转换，0 个失败\n");

  box.write("m.txt", "2,z\n");
  r = box.run({"--force", "m.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, convertedLine("m.txt", box.data("m.dbf"), 1));
}

// SQLite keeps names beginning with "sqlite_" for itself; the name rule
// accepts them, so they convert under their own names.
TEST(Batch, NamesSqliteKeepsForItselfConvert) {
  CliSandbox box;
  box.write("sqlite_log.txt", "1,甲\n2,乙\n");
  box.write("SQLite_Master.txt", "007,x\n");
  auto r = box.run({"sqlite_log.txt", "SQLite_Master.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, convertedLine("sqlite_log.txt", box.data("sqlite_log.dbf"), 2) +
                       convertedLine("SQLite_Master.txt", box.data("SQLite_Master.dbf"), 1) +
                       "共 2 个文件：2 个已转换，0 个失败\n");
  EXPECT_EQ(readDbf(box.data("sqlite_log.dbf")), "1|甲\n2|乙\n");
  EXPECT_EQ(readDbf(box.data("SQLite_Master.dbf")), "007|x\n");
}

TEST(OutputFolder, TablesGoThereAndNoneIsWrittenTwice) {
  CliSandbox box;
  std::filesystem::create_directories(box.data("sub"));
  std::filesystem::create_directories(box.data("out"));
  box.write("a.txt", "1\n");
  box.write("sub/a.txt", "1\n2\n");
  box.write("sub/b.TXT", "x\n");
  auto r = box.run({"-o", "out", "--force", "a.txt", box.data("sub/a.txt"), "sub/b.TXT"});

  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, convertedLine("a.txt", box.data("out/a.dbf"), 1) + convertedLine("sub/b.TXT", box.data("out/b.dbf"), 1) +
                       "共 3 个文件：2 个已转换，1 个失败\n");
  // Even with --force, a second source for the same target does not replace the first one's table.
  EXPECT_NE(r.err.find("已由本次命令中的另一个文件写出"), std::string::npos) << r.err;
  EXPECT_EQ(readDbf(box.data("out/a.dbf")), "1\n");
  EXPECT_EQ(readDbf(box.data("out/b.dbf")), "x\n");
  EXPECT_FALSE(std::filesystem::exists(box.data("a.dbf")));
  EXPECT_FALSE(std::filesystem::exists(box.data("sub/a.dbf")));
}

TEST(Force, ReplacesWholeOrNotAtAll) {
  CliSandbox box;
  box.write("a.txt", "1\n");
  box.write("b.txt", "1\n");
  auto quiet = box.run({"-q", "a.txt", "b.txt"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.out, "");
  const std::string oldA = readFile(box.data("a.dbf"));
  const std::string oldB = readFile(box.data("b.dbf"));
  box.write("a.txt", "1\n2\n3\n");
  box.write("b.txt", "1\n\"open\n");

  auto refused = box.run({"a.txt"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find(box.data("a.dbf")), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("文件已存在，未做任何更改（加 --force 可替换）"), std::string::npos) << refused.err;
  EXPECT_EQ(readFile(box.data("a.dbf")), oldA);

  int oldFile = ::open(box.data("a.dbf").c_str(), O_RDONLY);
  ASSERT_GE(oldFile, 0);
  auto forced = box.run({"--force", "a.txt", "b.txt"});
  EXPECT_EQ(forced.status, 1);
  EXPECT_EQ(forced.out, convertedLine("a.txt", box.data("a.dbf"), 3) + "共 2 个文件：1 个已转换，1 个失败\n");
  EXPECT_EQ(readDbf(box.data("a.dbf")), "1\n2\n3\n");
  EXPECT_EQ(readFile(box.data("b.dbf")), oldB);  // its new source failed: the old table stays
  // The old file was replaced by a new one, never rewritten in place: what a
  // reader had open is still the whole old table.
  std::string seen(oldA.size() + 1, '\0');
  EXPECT_EQ(::pread(oldFile, seen.data(), seen.size(), 0), static_cast<ssize_t>(oldA.size()));
  seen.resize(oldA.size());
  EXPECT_EQ(seen, oldA);
  ::close(oldFile);
}

// Files the Text driver once got wrong, converted and read back by dbfread:
// what the .dbf holds (field types and widths from its descriptors, GB18030
// bytes of the values), or the error that refuses the file.
struct SourceCase {
  std::string name;
  std::string schema;  // Schema.ini for [t.txt]; empty: none
  std::string text;    // t.txt
  std::string fields;  // "N1 C5": type and width of each field
  std::string records;  // as readDbf prints them
  std::string rawValue = {};  // bytes the records must hold, as written
  std::string error = {};     // when given: the conversion fails with this
};

void PrintTo(const SourceCase& c, std::ostream* os) { *os << c.name; }

std::string fieldsOf(const std::string& dbf) {
  std::string out;
  for (std::size_t at = 32; at + 32 <= dbf.size() && dbf[at] != '\x0D'; at += 32)
    out += (out.empty() ? "" : " ") + std::string(1, dbf[at + 11]) + std::to_string(static_cast<unsigned char>(dbf[at + 16]));
  return out;
}

class Sources : public testing::TestWithParam<SourceCase> {};

// Straight from the text, and through the working database as the window goes.
TEST_P(Sources, ConvertAsWrittenByEitherRoute) {
  const SourceCase& c = GetParam();
  for (const std::string route : {"--quiet", "--via-working-database"}) {
    SCOPED_TRACE(route);
    CliSandbox box;
    if (!c.schema.empty()) box.write("Schema.ini", "[t.txt]\n" + c.schema);
    box.write("t.txt", c.text);
    auto r = box.run({"-q", route, "t.txt"});
    if (!c.error.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(box.data("t.dbf")));
      continue;
    }
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string dbf = readFile(box.data("t.dbf"));
    EXPECT_EQ(fieldsOf(dbf), c.fields);
    EXPECT_EQ(readDbf(box.data("t.dbf")), c.records);
    if (!c.rawValue.empty()) {
      EXPECT_NE(dbf.find(c.rawValue), std::string::npos);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Sources,
    testing::Values(
        SourceCase{"EuroByteOfCodePage936", "CharacterSet=936\n", "1,\x80" "100\r\n", "N1 C5", "1|€100\n",
                   "\xA2\xE3" "100"},
        SourceCase{"EuroByteOfDetectedGbk", "", "\xD5\xC5,\x80" "5\n", "C2 C3", "张|€5\n", "\xA2\xE3" "5"},
        SourceCase{"BigEndianMarkOverUnicode", "CharacterSet=UNICODE\n",
                   std::string("\xFE\xFF\x00\x31\x00\x2C\x5F\x20\x4E\x09\x00\x0D\x00\x0A", 14), "N1 C4", "1|张三\n"},
        SourceCase{"TextWidthIsGb18030Bytes", "Col1=Name Text Width 4\n", "张三丰\n", "", "", "", "超过了宽度 4"},
        SourceCase{"SingleOutOfRange", "Col1=A Single\n", "350000000000000000000000000000000000000\n", "", "", "",
                   "超出了 Single 的范围"},
        SourceCase{"DoubleNeverRespelled", "Col1=A Double\n", "1000000000000000000000000000000\n", "", "", "",
                   "第 1 行，第 1 列"},
        SourceCase{"TrailingCtrlZ", "", "1,a\r\n2,b\r\n\x1A", "N1 C1", "1|a\n2|b\n"}),
    [](const testing::TestParamInfo<SourceCase>& p) { return p.param.name; });

// Replacing a table replaces its pair: a memo file the new table does not
// have goes with the old table; without --force neither file is touched.
TEST(Force, AMemoFileTheNewTableLacksGoesWithTheOldTable) {
  for (const std::string route : {"--quiet", "--via-working-database"}) {
    SCOPED_TRACE(route);
    CliSandbox box;
    box.write("m.txt", "1," + std::string(300, 'x') + "\n");
    ASSERT_EQ(box.run({"-q", route, "m.txt"}).status, 0);
    ASSERT_TRUE(std::filesystem::exists(box.data("m.dbt")));
    const std::string oldDbf = readFile(box.data("m.dbf"));
    const std::string oldDbt = readFile(box.data("m.dbt"));
    box.write("m.txt", "2,short\n");

    EXPECT_EQ(box.run({"-q", route, "m.txt"}).status, 1);
    EXPECT_EQ(readFile(box.data("m.dbf")), oldDbf);
    EXPECT_EQ(readFile(box.data("m.dbt")), oldDbt);

    auto forced = box.run({"-q", route, "--force", "m.txt"});
    EXPECT_EQ(forced.status, 0) << forced.err;
    EXPECT_EQ(readDbf(box.data("m.dbf")), "2|short\n");
    EXPECT_FALSE(std::filesystem::exists(box.data("m.dbt")));
    std::size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(box.data())) entries += entry.is_regular_file();
    EXPECT_EQ(entries, 2u) << "only m.txt and m.dbf";
  }
}

// A working database that cannot be held is not made: where the file system
// keeps no locks (an NFS mount whose lock service is gone) SQLite could not
// read it anyway ("database is locked"), so the window's route refuses at
// once in words that say why. The direct route needs no database and converts.
TEST(NoLocks, TheWorkingDatabaseIsRefusedClearlyAndTheDirectRouteConverts) {
  CliSandbox box;
  box.write("a.txt", "007,甲\n");
  ::setenv("LD_PRELOAD", TXT2DBF_NO_LOCKS, 1);
  ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);  // the stand-in comes before ASan's runtime
  auto refused = box.run({"--via-working-database", "a.txt"});
  auto direct = box.run({"a.txt"});
  ::unsetenv("LD_PRELOAD");
  ::unsetenv("ASAN_OPTIONS");

  EXPECT_EQ(refused.status, 1);
  EXPECT_EQ(refused.out, "");
  EXPECT_NE(refused.err.find("zb.mdb"), std::string::npos) << refused.err;
  EXPECT_NE(refused.err.find("不支持文件锁"), std::string::npos) << refused.err;
  EXPECT_TRUE(std::filesystem::is_empty(box.tmp()));
  EXPECT_EQ(direct.status, 0) << direct.err;
  EXPECT_EQ(readDbf(box.data("a.dbf")), "007|甲\n");
}

// The output is flushed to the disk while it is written, and the system
// tells of a lost write to one flush only: the conversion must fail on what
// that early flush heard, though the last flush finds nothing wrong, and
// leave no output behind.
TEST(LostWrite, AFailedEarlyFlushFailsTheConversion) {
  for (const char* route : {"--via-working-database", "-q"}) {
    SCOPED_TRACE(route);
    CliSandbox box;
    box.write("a.txt", "007,甲\n");
    ::setenv("LD_PRELOAD", TXT2DBF_FAILING_FLUSH, 1);
    ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
    auto r = box.run({route, "a.txt"});
    ::unsetenv("LD_PRELOAD");
    ::unsetenv("ASAN_OPTIONS");

    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("a.dbf"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("写入磁盘失败：输入输出错误"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(box.data("a.dbf")));
  }
}

TEST(Interrupt, CtrlCMidwayLeavesNoOutputAndNoWorkingDatabase) {
  CliSandbox box;
  std::string big;
  for (int i = 0; i < 1000000; ++i) big += std::to_string(i) + ",abc,1.5\n";
  box.write("big.txt", big);
  pid_t pid = box.start({"--via-working-database", "big.txt"});
  // The working folder appears as the conversion begins; a million records take far longer.
  while (std::filesystem::is_empty(box.tmp())) {
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, WNOHANG), 0) << "the converter ended before it began converting";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, SIGINT);
  auto r = box.finish(pid);
  EXPECT_EQ(r.signal, SIGINT);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("已中断"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(box.data("big.dbf")));
}

// The direct route has no working folder to wait for, but it holds the
// source open; bound to one CPU, a million records take several tenths of a
// second, so Ctrl-C then lands in the middle.
TEST(Interrupt, CtrlCMidwayThroughTheDirectRouteLeavesNothing) {
  CliSandbox box;
  std::string big;
  for (int i = 0; i < 1000000; ++i) big += std::to_string(i) + ",abc,1.5,\"some text\"\n";
  box.write("big.txt", big);
  cpu_set_t before, one;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  int first = 0;
  while (!CPU_ISSET(first, &before)) ++first;
  CPU_ZERO(&one);
  CPU_SET(first, &one);
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  pid_t pid = box.start({"big.txt"});
  sched_setaffinity(0, sizeof before, &before);
  // The conversion has begun once the source is open.
  const std::string fds = "/proc/" + std::to_string(pid) + "/fd";
  auto sourceOpen = [&] {
    std::error_code ec;
    for (const auto& fd : std::filesystem::directory_iterator(fds, ec)) {
      std::error_code linkEc;
      if (std::filesystem::read_symlink(fd.path(), linkEc).filename() == "big.txt") return true;
    }
    return false;
  };
  while (!sourceOpen()) {
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, WNOHANG), 0) << "the converter ended before it began converting";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, SIGINT);
  auto r = box.finish(pid);
  EXPECT_EQ(r.signal, SIGINT) << r.out;
  EXPECT_NE(r.err.find("已中断"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(box.data("big.dbf")));
  std::size_t left = 0;
  for (const auto& entry : std::filesystem::directory_iterator(box.data(""))) left += entry.path().filename() != "big.txt";
  EXPECT_EQ(left, 0u) << "a temporary file was left in the target folder";
}

// The benchmarks' corpus: the same arguments give the same bytes, the GBK and
// UTF-8 files hold the same text, and both convert value for value, the long
// remarks of every 500th row into a memo field.
TEST(Corpus, BenchmarkCorpusIsStableAndConvertsWhole) {
  CliSandbox box;
  auto make = [&box](const std::string& name, const std::string& encoding) {
    int status = -1;
    std::string out = testing_support::run(std::string(TXT2DBF_PYTHON) + " " + TXT2DBF_CORPUS_MAKER + " 1500 " +
                                               box.data(name) + " --encoding " + encoding,
                                           status);
    EXPECT_EQ(status, 0) << out;
    return readFile(box.data(name));
  };
  const std::string gbk = make("gbk.txt", "gbk");
  EXPECT_EQ(make("again.txt", "gbk"), gbk);
  EXPECT_NE(make("utf8.txt", "utf8"), gbk);
  auto r = box.run({"-q", "gbk.txt", "utf8.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  for (const auto& [name, encoding] : {std::pair{"gbk", "gb18030"}, std::pair{"utf8", "utf-8"}}) {
    int status = -1;
    std::string out = testing_support::run(std::string(TXT2DBF_PYTHON) + " " + TXT2DBF_TOOLS +
                                               "/compare_roundtrip.py " + box.data(std::string(name) + ".txt") + " " +
                                               box.data(std::string(name) + ".dbf") + " " + encoding,
                                           status);
    EXPECT_EQ(status, 0) << name << ": " << out;
    EXPECT_EQ(out, "rows 1500 fields F1:N F2:C F3:C F4:N F5:D F6:C F7:C F8:M\n") << name;
  }
}

}  // namespace
