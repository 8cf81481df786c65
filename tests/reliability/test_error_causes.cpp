// Failures of the disk and the system, met by the converter as its users run
// it: each ends with exit 1 and a message that names the file and the real
// cause in Chinese, never a changed source or the system's English, and
// leaves nothing behind; a failing call the placing does not need changes
// nothing.

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <set>
#include <stdexcept>
#include <system_error>
#include <string>
#include <vector>

#include "child.h"
#include "cli_run.h"
#include "dbf_template.h"
#include "error.h"
#include "os_error.h"
#include "temp_dir.h"

using namespace testing_support;

namespace {

constexpr std::int64_t kSmallDisk = 256 * 1024;  // far less than any source below converts to

// Records whose long texts take a memo field: about 700 KB of .dbt, a few KB of .dbf.
std::string withMemos() {
  std::string text;
  for (int i = 1; i <= 200; ++i) text += std::to_string(i) + "," + std::string(3000, static_cast<char>('a' + i % 26)) + "\n";
  return text;
}

// Records without memos: about 600 KB of .dbf.
std::string withoutMemos() {
  std::string text;
  for (int i = 1; i <= 20000; ++i) text += "00" + std::to_string(i) + ",张三李四王五\n";
  return text;
}

bool mentions(const std::string& text, const std::string& what) { return text.find(what) != std::string::npos; }

std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// A tmpfs of kSmallDisk bytes mounted for the test's life; mounted() false
// where this process may not mount.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& folder) : folder_(folder) {
    std::filesystem::create_directories(folder_);
    const std::string options = "size=" + std::to_string(kSmallDisk);
    mounted_ = ::mount("tmpfs", folder_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(folder_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }

 private:
  std::string folder_;
  bool mounted_ = false;
};

struct RouteCase {
  const char* name;
  std::vector<std::string> route;  // the converter's options choosing it
  bool memo;                       // the table has a memo file
};

void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }

const RouteCase kRoutes[] = {
    {"DirectWithMemo", {"-q"}, true},
    {"DirectWithoutMemo", {"-q"}, false},
    {"WorkingDatabaseWithMemo", {"--via-working-database"}, true},
    {"WorkingDatabaseWithoutMemo", {"--via-working-database"}, false},
    {"LikeATemplateWithMemo", {"--like", "tpl.dbf"}, true},
};

bool viaWorkingDatabase(const RouteCase& c) { return c.route.front() == "--via-working-database"; }

// The source, and the template its route takes.
void writeSource(CliSandbox& box, const RouteCase& c) {
  box.write("T.txt", c.memo ? withMemos() : withoutMemos());
  box.write("tpl.dbf", templateBytes({{"A", 'N', 5}, {"B", 'M', 10}}, 0x8B));
}

std::vector<std::string> arguments(const RouteCase& c, std::vector<std::string> more) {
  std::vector<std::string> args = c.route;
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

std::string routeCaseName(const testing::TestParamInfo<RouteCase>& p) { return p.param.name; }

// The message names the file that could not be written and the cause, and
// says nothing of a changed source.
void expectNamedCause(const CliResult& r, const std::string& file, const std::string& cause) {
  EXPECT_EQ(r.status, 1) << "signal " << r.signal << ": " << r.err;
  EXPECT_TRUE(mentions(r.err, file)) << r.err;
  EXPECT_TRUE(mentions(r.err, cause)) << r.err;
  EXPECT_FALSE(mentions(r.err, "被改动")) << r.err;
  EXPECT_EQ(r.out, "");
}

class FullDisk : public testing::TestWithParam<RouteCase> {};
class FileSizeLimit : public testing::TestWithParam<RouteCase> {};

}  // namespace

// The output folder is a disk that fills while the table is written.
TEST_P(FullDisk, NamesTheFileAndTheFullDiskAndLeavesNothing) {
  const RouteCase& c = GetParam();
  CliSandbox box;
  TempDir scratch;
  const std::string out = scratch.file("stick");
  SmallDisk disk(out);
  if (!disk.mounted()) GTEST_SKIP() << "this process may not mount a tmpfs";
  writeSource(box, c);
  CliResult r = box.run(arguments(c, {"-o", out, "T.txt"}));
  expectNamedCause(r, out + "/T." + (c.memo ? "dbt" : "dbf"), "磁盘空间不足（ENOSPC）");
  EXPECT_TRUE(namesIn(out).empty()) << "left on the disk: " << *namesIn(out).begin();
}

// ulimit -f: the write past the limit fails, the program is not killed by SIGXFSZ.
TEST_P(FileSizeLimit, NamesTheFileAndTheLimitAndLeavesNothing) {
  const RouteCase& c = GetParam();
  CliSandbox box;
  writeSource(box, c);
  CliResult r = box.finish(box.start(arguments(c, {"T.txt"}), [] {
    const rlimit limit{static_cast<rlim_t>(kSmallDisk), static_cast<rlim_t>(kSmallDisk)};
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(124);
  }));
  // The working database in TMPDIR meets the limit first on its route, and
  // SQLite does not keep the error of a write cut short.
  const bool direct = !viaWorkingDatabase(c);
  expectNamedCause(r, direct ? box.data(c.memo ? "T.dbt" : "T.dbf") : "zb.mdb",
                   direct ? "文件超过了允许的大小（EFBIG）" : "文件超过了允许的大小");
  EXPECT_EQ(namesIn(box.data()), (std::set<std::string>{"T.txt", "tpl.dbf"}));
}

INSTANTIATE_TEST_SUITE_P(Routes, FullDisk, testing::ValuesIn(kRoutes), routeCaseName);
INSTANTIATE_TEST_SUITE_P(Routes, FileSizeLimit, testing::ValuesIn(kRoutes), routeCaseName);

// Too few file descriptors: the system's refusal in Chinese, on both routes.
TEST(SystemErrors, TooManyOpenFilesIsToldInChinese) {
  if (kSanitized) GTEST_SKIP() << "the sanitizers' runtime needs descriptors of its own";
  for (const char* route : {"-q", "--via-working-database"}) {
    SCOPED_TRACE(route);
    CliSandbox box;
    box.write("T.txt", "1,abc\n");
    CliResult r = box.finish(box.start({route, "T.txt"}, [] {
      ::closefrom(3);  // what the test runner left open would take the room
      const rlimit limit{4, 4};  // stdin, stdout, stderr and one more
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(124);
    }));
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(mentions(r.err, "打开的文件过多（EMFILE）")) << r.err;
    EXPECT_FALSE(mentions(r.err, "Too many") || mentions(r.err, "unable to")) << r.err;
    EXPECT_EQ(namesIn(box.data()), std::set<std::string>{"T.txt"});
  }
}

// Every error the system may give reads as a Chinese cause with the error's
// own name in brackets, never as the system's English text.
TEST(SystemErrors, EveryErrnoIsAChineseCauseWithItsName) {
  for (int err = 1; err < 134; ++err) {
    const char* name = ::strerrorname_np(err);
    if (!name) continue;
    const std::string text = store::errnoText(err);
    SCOPED_TRACE(text);
    EXPECT_TRUE(text.ends_with(std::string("（") + name + "）"));
    EXPECT_FALSE(mentions(text, ::strerrordesc_np(err)));
    EXPECT_GT(static_cast<unsigned char>(text.front()), 0x7F) << "begins in a Chinese word";
  }
  EXPECT_EQ(store::errnoText(ENOSPC), "磁盘空间不足（ENOSPC）");
  EXPECT_EQ(store::errnoText(EFBIG), "文件超过了允许的大小（EFBIG）");
  EXPECT_EQ(store::errnoText(EMFILE), "打开的文件过多（EMFILE）");
}

// The standard library's failures reach the user as their causes in Chinese;
// the engine's own errors and any other text as they are.
TEST(SystemErrors, TheLibrarysEnglishBecomesTheCause) {
  const std::string path = "/data/工资.txt";
  EXPECT_EQ(store::userMessage(store::FileError(path, "无法打开")), "文件“/data/工资.txt”：无法打开");
  EXPECT_EQ(store::userMessage(std::bad_alloc()), "内存不足");
  EXPECT_EQ(store::userMessage(std::system_error(EAGAIN, std::generic_category(), "thread")),
            "资源暂时不可用（EAGAIN）");
  EXPECT_EQ(store::userMessage(std::system_error(EMFILE, std::system_category())), "打开的文件过多（EMFILE）");
  EXPECT_EQ(store::userMessage(std::filesystem::filesystem_error(
                "status", path, std::make_error_code(std::errc::no_such_file_or_directory))),
            "文件“/data/工资.txt”：文件或文件夹不存在（ENOENT）");
  EXPECT_EQ(store::userMessage(std::runtime_error("其他")), "其他");
}

namespace {

struct PlacingFault {
  const char* name;
  const char* fail;  // TXT2DBF_FAIL for the failing_calls preload
  bool force;        // over an existing table
  bool memo;
  const char* cause;      // the words of a failure
  bool mustFail;          // a step the placing cannot do without; else it may go another way
};

void PrintTo(const PlacingFault& c, std::ostream* os) { *os << c.name; }

const PlacingFault kPlacingFaults[] = {
    // Replacing a table needs a rename: none, and nothing may change.
    {"RenameFailsUnderForce", "rename:EIO", true, false, "输入输出错误（EIO）", true},
    {"RenameFailsUnderForceWithMemo", "rename:EIO", true, true, "输入输出错误（EIO）", true},
    // Where the file system has unnamed files, a new table is linked in, not renamed.
    {"RenameFails", "rename:EIO", false, true, "输入输出错误（EIO）", false},
    {"RenameAcrossFileSystems", "renameat2:EXDEV", false, true, "（EXDEV）", false},
    {"RenameAcrossFileSystemsUnderForce", "renameat2:EXDEV", true, true, "（EXDEV）", false},
    // Without unnamed files a hidden temporary is given the name.
    {"NoUnnamedFilesAndRenameFails", "tmpfile,rename:EIO", false, true, "输入输出错误（EIO）", false},
    {"NoUnnamedFilesAndRenameAcrossFileSystems", "tmpfile,renameat2:EXDEV", false, false, "（EXDEV）", false},
    // renameat2 unknown to the file system (EINVAL): another no-replace step serves.
    {"NoUnnamedFilesAndNoRenameat2", "tmpfile,renameat2:EINVAL", false, true, "", false},
    {"NoUnnamedFilesAndNoRenameat2UnderForce", "tmpfile,renameat2:EINVAL", true, true, "", false},
};

class PlacingFaults : public testing::TestWithParam<PlacingFault> {};

}  // namespace

// A call of the placing fails: the conversion either fails with the cause,
// leaving the folder exactly as it was, or goes another sound way and places
// the whole new table, with no temporary left. Never exit 0 with the old
// table, nor exit 1 with anything changed.
TEST_P(PlacingFaults, FailWithTheCauseOrPlaceTheWholeTable) {
  const PlacingFault& c = GetParam();
  CliSandbox box;
  box.write("T.txt", c.memo ? "1," + std::string(300, 'x') + "\n" : std::string("1,new\n"));
  std::set<std::string> before{"T.txt"};
  if (c.force) {
    box.write("T.dbf", "the old table");
    box.write("T.dbt", "the old memos");
    before = {"T.txt", "T.dbf", "T.dbt"};
  }
  ::setenv("TXT2DBF_FAIL", c.fail, 1);
  ::setenv("LD_PRELOAD", TXT2DBF_FAILING_CALLS, 1);
  ::setenv("ASAN_OPTIONS", "verify_asan_link_order=0", 1);
  CliResult r = box.run(c.force ? std::vector<std::string>{"-q", "--force", "T.txt"}
                                : std::vector<std::string>{"-q", "T.txt"});
  ::unsetenv("LD_PRELOAD");
  ::unsetenv("ASAN_OPTIONS");
  ::unsetenv("TXT2DBF_FAIL");

  if (c.mustFail) {
    EXPECT_EQ(r.status, 1) << r.err;
  }
  if (r.status == 0) {
    EXPECT_EQ(readDbf(box.data("T.dbf")), c.memo ? "1|" + std::string(300, 'x') + "\n" : "1|new\n");
    std::set<std::string> placed{"T.txt", "T.dbf"};
    if (c.memo) placed.insert("T.dbt");
    EXPECT_EQ(namesIn(box.data()), placed);
  } else {
    EXPECT_EQ(r.status, 1) << "signal " << r.signal << ": " << r.err;
    EXPECT_TRUE(mentions(r.err, "T.db")) << r.err;
    EXPECT_TRUE(mentions(r.err, c.cause)) << r.err;
    EXPECT_EQ(namesIn(box.data()), before);
    if (c.force) {
      EXPECT_EQ(readFile(box.data("T.dbf")), "the old table");
      EXPECT_EQ(readFile(box.data("T.dbt")), "the old memos");
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Calls, PlacingFaults, testing::ValuesIn(kPlacingFaults),
                         [](const testing::TestParamInfo<PlacingFault>& p) { return std::string(p.param.name); });
