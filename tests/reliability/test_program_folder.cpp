// Where the working database lies for a user who may not write in the
// program's folder (an installed program's folder belongs to root): that
// user's own state folder, made private; everywhere else the program folder.
// Each case runs as nobody in a child with its own HOME and XDG_STATE_HOME.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "child.h"
#include "engine.h"
#include "file_system.h"
#include "temp_dir.h"
#include "working_store.h"

using namespace store;
using namespace testing_support;
using Kind = ChildOutcome::Kind;

namespace {

constexpr unsigned kNobody = 65534;

std::string folderIn(const TempDir& dir, const std::string& name, bool nobodysOwn) {
  std::string path = dir.file(name);
  std::filesystem::create_directory(path);
  ::chmod(path.c_str(), 0755);
  if (nobodysOwn) {
    EXPECT_EQ(::chown(path.c_str(), kNobody, kNobody), 0);
  }
  return path;
}

unsigned modeOf(const std::string& path) {
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 07777;
}

enum class Expect { ProgramFolder, StateHome, HomeState };

struct Case {
  const char* name;
  bool programWritable;  // nobody owns the program folder
  const char* stateHome;  // XDG_STATE_HOME: nullptr unset, "ABS" a fresh absolute path, else as given
  bool homeWritable;      // nobody owns HOME
  Expect expect;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"WritableProgramFolderIsKept", true, "ABS", true, Expect::ProgramFolder},
    {"RootsFolderGoesToStateHome", false, "ABS", true, Expect::StateHome},
    {"RootsFolderWithoutStateHomeGoesToHome", false, nullptr, true, Expect::HomeState},
    {"EmptyStateHomeIsIgnored", false, "", true, Expect::HomeState},
    {"RelativeStateHomeIsIgnored", false, "relative/state", true, Expect::HomeState},
    {"NoStateFolderPossibleKeepsTheProgramFolder", false, nullptr, false, Expect::ProgramFolder},
};

class ProgramFolder : public testing::TestWithParam<Case> {};

}  // namespace

TEST_P(ProgramFolder, ChosenForThisUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the case as nobody";
  const Case& c = GetParam();
  TempDir dir;  // root's, 0755
  const std::string program = folderIn(dir, "program", c.programWritable) + "/";
  const std::string home = folderIn(dir, "home", c.homeWritable);
  const std::string users = folderIn(dir, "users", true);
  const std::string stateHome = !c.stateHome ? std::string() : std::string(c.stateHome) == "ABS" ? users + "/state" : c.stateHome;

  ChildOutcome out = runInChild({.unprivileged = true}, [&] {
    ::setenv("HOME", home.c_str(), 1);
    if (c.stateHome)
      ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
    else
      ::unsetenv("XDG_STATE_HOME");
    ::chdir(users.c_str());  // a relative XDG_STATE_HOME would land here
    return programFolder(program + "txt2dbf");
  });
  ASSERT_EQ(out.kind, Kind::Done) << kindName(out.kind) << " " << out.text;

  switch (c.expect) {
    case Expect::ProgramFolder:
      EXPECT_EQ(out.text, program);
      break;
    case Expect::StateHome:
      EXPECT_EQ(out.text, stateHome + "/txt2dbf/");
      EXPECT_EQ(modeOf(stateHome), 0700u);
      EXPECT_EQ(modeOf(stateHome + "/txt2dbf"), 0700u);
      break;
    case Expect::HomeState:
      EXPECT_EQ(out.text, home + "/.local/state/txt2dbf/");
      for (const char* made : {"/.local", "/.local/state", "/.local/state/txt2dbf"})
        EXPECT_EQ(modeOf(home + made), 0700u) << made;
      break;
  }
  // Nothing is made where it was not chosen.
  if (c.expect != Expect::HomeState) {
    EXPECT_FALSE(std::filesystem::exists(home + "/.local"));
  }
  if (c.expect != Expect::StateHome) {
    EXPECT_FALSE(std::filesystem::exists(users + "/state"));
  }
  EXPECT_FALSE(std::filesystem::exists(users + "/relative"));
}

INSTANTIATE_TEST_SUITE_P(WorkingStore, ProgramFolder, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// In the state folder the working database lives as it does beside the
// program: made, refused a second time, deleted; the two separators hold.
TEST(WorkingStore, StateFolderHoldsTheWorkingDatabase) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the case as nobody";
  TempDir dir;
  const std::string program = folderIn(dir, "program", false) + "/";
  const std::string users = folderIn(dir, "users", true);
  ChildOutcome out = runInChild({.unprivileged = true}, [&] {
    ::setenv("XDG_STATE_HOME", users.c_str(), 1);
    const std::string folder = programFolder(program + "txt2dbf");
    Catalog().create(creationString(folder));
    std::string made = fs::fileExists(users + "/txt2dbf/zb.mdb") ? "made" : "absent";
    try {
      Catalog().create(creationString(folder));
      made += " twice";
    } catch (const Error&) {
      made += " refused";
    }
    fs::removeFile(workingDatabasePath(folder));
    return workingDatabasePath(folder) + " " + made + (fs::fileExists(users + "/txt2dbf/zb.mdb") ? " kept" : " gone");
  });
  ASSERT_EQ(out.kind, Kind::Done) << kindName(out.kind) << " " << out.text;
  EXPECT_EQ(out.text, users + "/txt2dbf//zb.mdb made refused gone");
  EXPECT_TRUE(std::filesystem::is_empty(program));
}

// A program folder that is missing is not redirected: the design's failure
// at the first import, naming the file, stands.
TEST(WorkingStore, MissingProgramFolderIsKept) {
  TempDir dir;
  EXPECT_EQ(programFolder(dir.file("gone/txt2dbf")), dir.file("gone/"));
}
