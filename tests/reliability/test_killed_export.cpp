// A process killed with SIGKILL while it exports (a crash, a power cut, the
// task manager) leaves the target folder as it found it: no table, no memo
// file, no hidden temporary file. The child stops itself inside the export's
// progress report, with its outputs open and partly or wholly written, and
// the parent kills it there.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <set>
#include <string>

#include "conversion.h"
#include "engine.h"
#include "temp_dir.h"

using namespace testing_support;

namespace {

struct KillCase {
  const char* name;
  bool memo;     // a column of long texts, so the export writes a .dbt too
  bool written;  // killed once every byte is written, just before the files are placed
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.name; }

// The export reports its progress every 100 ms, so a kill while it writes
// needs an export that lasts longer than that: wide records, or memos, and
// more of them on a machine fast enough to write them all sooner.
constexpr int kFirstRecords = 40000;
constexpr int kMostRecords = 40000 * 64;

std::string source(bool memo, int records) {
  std::string text;
  const std::string wide = ",中华人民共和国财政部国家税务总局工资代发明细";
  const std::string longText(300, 'x');
  for (int i = 1; i <= records; ++i) {
    text += "00" + std::to_string(i) + ",张三," + std::to_string(i % 997) + ".25";
    for (int c = 0; c < 6; ++c) text += wide;
    if (memo) text += "," + longText;
    text += "\n";
  }
  return text;
}

// Forks a child that converts data/list.txt and stops inside the export's
// progress report at the chosen point; kills it there. False when the child
// ended on its own instead (the point never came).
bool killMidExport(const TempDir& program, const TempDir& data, bool written) {
  int fds[2];
  if (::pipe(fds) != 0) return false;
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    ::alarm(60);  // a child the parent never killed must not outlive the test
    try {
      importInto(program.folder(), "list", data.folder(), "list.txt");
      exportFrom(program.folder(), "list", data.folder(), [&](const store::Progress& p) {
        const bool here = p.total > 0 && (written ? p.done == p.total : p.done > 0 && p.done < p.total);
        if (!here) return;
        const char ready = 'k';
        if (::write(fds[1], &ready, 1) == 1)
          for (;;) ::pause();
      });
    } catch (...) {
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  char ready = 0;
  ssize_t n;
  while ((n = ::read(fds[0], &ready, 1)) < 0 && errno == EINTR) {
  }
  ::close(fds[0]);
  if (n == 1) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return n == 1 && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

}  // namespace

class KilledExport : public testing::TestWithParam<KillCase> {};

TEST_P(KilledExport, LeavesTheFolderAsItWas) {
  const KillCase& c = GetParam();
  TempDir program, data;
  data.write("other.dbf", "a table of the user's own");
  std::set<std::string> before = namesIn(data.folder());
  before.insert("list.txt");

  int records = kFirstRecords;
  for (;; records *= 4) {
    data.write("list.txt", source(c.memo, records));
    if (killMidExport(program, data, c.written)) break;
    ASSERT_LT(records, kMostRecords) << "the export never reached the point of the kill";
    // It ended on its own, too soon: again from the start, with more records.
    for (const char* name : {"list.dbf", "list.dbt"}) std::filesystem::remove(data.file(name));
    std::filesystem::remove_all(program.path());
    std::filesystem::create_directory(program.path());
  }
  EXPECT_EQ(namesIn(data.folder()), before);
  EXPECT_EQ(readFile(data.file("other.dbf")), "a table of the user's own");

  // Nothing the killed export did hinders the next one, here from the
  // working database the killed run left.
  EXPECT_EQ(exportFrom(program.folder(), "list", data.folder()), records);
  std::set<std::string> after = before;
  after.insert("list.dbf");
  if (c.memo) after.insert("list.dbt");
  EXPECT_EQ(namesIn(data.folder()), after);
}

INSTANTIATE_TEST_SUITE_P(Kill, KilledExport,
                         testing::Values(KillCase{"WhileWritingTheTable", false, false},
                                         KillCase{"WhenTheTableIsWritten", false, true},
                                         KillCase{"WhileWritingTheMemos", true, false},
                                         KillCase{"WhenTableAndMemosAreWritten", true, true}),
                         [](const testing::TestParamInfo<KillCase>& p) { return std::string(p.param.name); });
