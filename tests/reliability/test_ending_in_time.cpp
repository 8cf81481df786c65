// Runs that must end in time: a source or template that is not a regular
// file is refused before it is read, a signal ends a run as Ctrl-C does, and
// a hostile Schema.ini is judged in linear time. Each run has a deadline far
// beyond what it needs; a run still going then is a hang.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <thread>

#include "child.h"
#include "cli_run.h"
#include "conversion.h"
#include "dbf_template.h"
#include "temp_dir.h"

using namespace testing_support;

namespace {

constexpr auto kDeadline = std::chrono::seconds(10);

bool mentions(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

// finish() within the deadline; a run still going then is killed and fails the test.
CliResult finishInTime(CliSandbox& box, pid_t pid) {
  const auto until = std::chrono::steady_clock::now() + kDeadline;
  siginfo_t info{};
  for (;;) {
    info.si_pid = 0;
    if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid) break;
    if (std::chrono::steady_clock::now() > until) {
      ADD_FAILURE() << "still running after " << kDeadline.count() << " s";
      ::kill(pid, SIGKILL);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return box.finish(pid);
}

// A named pipe no one writes to, and one a writer holds open without writing.
void makeFifo(const std::string& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }

struct SpecialSource {
  const char* name;
  std::vector<std::string> args;  // the converter's arguments, in the data folder
  std::function<void(CliSandbox&)> make;
  int status;  // 1: the file failed; 2: the run stopped before any file (a template)
};

void PrintTo(const SpecialSource& c, std::ostream* os) { *os << c.name; }

void fifoSource(CliSandbox& box) { makeFifo(box.data("T.txt")); }

const SpecialSource kSpecialSources[] = {
    {"FifoDirect", {"T.txt"}, fifoSource, 1},
    {"FifoThroughTheWorkingDatabase", {"--via-working-database", "T.txt"}, fifoSource, 1},
    {"FifoSourceWithATemplate",
     {"--like", "tpl.dbf", "T.txt"},
     [](CliSandbox& box) {
       makeFifo(box.data("T.txt"));
       box.write("tpl.dbf", templateBytes({{"A", 'C', 10}}));
     },
     1},
    {"DevZero", {"zero.txt"}, [](CliSandbox& box) { std::filesystem::create_symlink("/dev/zero", box.data("zero.txt")); }, 1},
    {"DevZeroThroughTheWorkingDatabase",
     {"--via-working-database", "zero.txt"},
     [](CliSandbox& box) { std::filesystem::create_symlink("/dev/zero", box.data("zero.txt")); },
     1},
    {"FifoAsTheTemplate",
     {"--like", "tpl.dbf", "T.txt"},
     [](CliSandbox& box) {
       makeFifo(box.data("tpl.dbf"));
       box.write("T.txt", "1\n");
     },
     2},
};

class SpecialSources : public testing::TestWithParam<SpecialSource> {};

}  // namespace

TEST_P(SpecialSources, RefusedBeforeReadingAndNothingLeft) {
  const SpecialSource& c = GetParam();
  CliSandbox box;
  c.make(box);
  std::set<std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(box.data())) before.insert(entry.path().filename());
  CliResult r = finishInTime(box, box.start(c.args));
  EXPECT_EQ(r.status, c.status) << "signal " << r.signal << ": " << r.err;
  EXPECT_TRUE(mentions(r.err, "不是普通文件")) << r.err;
  std::set<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(box.data())) after.insert(entry.path().filename());
  EXPECT_EQ(after, before);
}

INSTANTIATE_TEST_SUITE_P(Files, SpecialSources, testing::ValuesIn(kSpecialSources),
                         [](const testing::TestParamInfo<SpecialSource>& p) { return std::string(p.param.name); });

// A writer holds the pipe open and never writes: reading would wait for ever.
TEST(SpecialSources, FifoWithASilentWriterIsRefused) {
  CliSandbox box;
  makeFifo(box.data("T.txt"));
  const int writer = ::open(box.data("T.txt").c_str(), O_RDWR | O_CLOEXEC);  // opens without waiting for a reader
  ASSERT_GE(writer, 0);
  CliResult r = finishInTime(box, box.start({"T.txt"}));
  ::close(writer);
  EXPECT_EQ(r.status, 1) << "signal " << r.signal << ": " << r.err;
  EXPECT_TRUE(mentions(r.err, "不是普通文件")) << r.err;
}

// The window's import opens its source through the Text driver.
TEST(SpecialSources, WindowImportRefusesAFifo) {
  TempDir program, source;
  makeFifo(source.file("T.txt"));
  ChildOutcome out = runInChild({.timeoutSeconds = 10}, [&] {
    return std::to_string(importInto(program.folder(), "T", source.folder(), "T.txt"));
  });
  ASSERT_EQ(out.kind, ChildOutcome::Kind::EngineError) << kindName(out.kind) << " signal " << out.signal;
  EXPECT_TRUE(mentions(out.text, "不是普通文件")) << out.text;
}

namespace {

class EndingSignals : public testing::TestWithParam<int> {};

}  // namespace

// SIGTERM (a system shutting down, `kill`) and SIGHUP (a closed terminal)
// end a run as Ctrl-C does: at once, the working folder removed, no output.
TEST_P(EndingSignals, EndTheRunAsCtrlCDoes) {
  const int signal = GetParam();
  CliSandbox box;
  std::string big;
  for (int i = 0; i < 1000000; ++i) big += std::to_string(i) + ",abc,1.5\n";
  box.write("big.txt", big);
  pid_t pid = box.start({"--via-working-database", "big.txt"});
  while (std::filesystem::is_empty(box.tmp())) {  // the working folder appears as the conversion begins
    int raw = 0;
    ASSERT_EQ(::waitpid(pid, &raw, WNOHANG), 0) << "the converter ended before it began converting";
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  ::kill(pid, signal);
  CliResult r = finishInTime(box, pid);
  EXPECT_EQ(r.signal, signal);
  EXPECT_NE(r.err.find("已中断"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(box.data("big.dbf")));
}

INSTANTIATE_TEST_SUITE_P(Signals, EndingSignals, testing::Values(SIGTERM, SIGHUP),
                         [](const testing::TestParamInfo<int>& p) { return p.param == SIGTERM ? "Term" : "Hangup"; });

// 100 000 ColN entries: refused at once on both routes, the window's naming
// the Schema.ini and the working table's limit (the dBASE table's 255 fields
// stop the direct route first).
TEST(HostileSchema, HundredThousandColumnEntriesAreRefusedInTime) {
  CliSandbox box;
  std::string schema = "[T.txt]\nFormat=CSVDelimited\n";
  for (int i = 1; i <= 100000; ++i) schema += "Col" + std::to_string(i) + "=c" + std::to_string(i) + " Text\n";
  box.write("Schema.ini", schema);
  box.write("T.txt", "1,2\n");
  CliResult direct = finishInTime(box, box.start({"T.txt"}));
  EXPECT_EQ(direct.status, 1) << direct.err;
  EXPECT_TRUE(mentions(direct.err, "255")) << direct.err;
  CliResult routed = finishInTime(box, box.start({"--via-working-database", "T.txt"}));
  EXPECT_EQ(routed.status, 1) << routed.err;
  EXPECT_TRUE(mentions(routed.err, "Schema.ini") && mentions(routed.err, "超过了工作表最多 2000 列")) << routed.err;
}
