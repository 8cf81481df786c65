// Folders more than one run writes to: a USB stick's file system (no unnamed
// files, no hard links, no rename that refuses to replace), two conversions
// with --force on one table at once, and what killed runs leave for the next
// one to remove: hidden temporary files beside the output, working folders
// in TMPDIR. A live run's files are never taken.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "placing_runs.h"

using namespace testing_support;

namespace {

struct StickCase {
  Route route;
  bool memo;
};

void PrintTo(const StickCase& c, std::ostream* os) { *os << routeName(c.route) << (c.memo ? "Memo" : "Plain"); }

class OntoAStick : public testing::TestWithParam<StickCase> {};

std::set<std::string> pairNames(bool memo, std::set<std::string> others) {
  others.insert("T.dbf");
  if (memo) others.insert("T.dbt");
  return others;
}

// The hidden temporary files of a table in a folder.
std::set<std::string> temporariesOf(const std::string& table, const std::string& folder) {
  std::set<std::string> found;
  for (const std::string& n : namesIn(folder))
    if (n.rfind("." + table + ".", 0) == 0 && n.size() > 4 && n.substr(n.size() - 4) == ".tmp") found.insert(n);
  return found;
}

}  // namespace

// Converting onto the stick keeps every promise made on a local disk: the
// same bytes, an existing table refused and untouched, replaced whole with
// --force, and nothing else left in the folder.
TEST_P(OntoAStick, ConvertsRefusesAndReplacesAsOnALocalDisk) {
  const StickCase& c = GetParam();
  UsbStick stick;
  if (!stick.mounted()) GTEST_SKIP() << stick.why();
  Runs runs;
  TempDir local;
  const std::string folder = stick.newFolder();
  for (const std::string& where : {local.folder(), folder}) writeFile(where + "T.txt", sourceText(c.memo, "甲"));
  ASSERT_EQ(runs.run({Route::Direct, local.folder()}), 0);

  ASSERT_EQ(runs.run({c.route, folder}), 0) << stick.kind();
  EXPECT_EQ(pairIn(folder), pairIn(local.folder()));
  EXPECT_EQ(namesIn(folder), pairNames(c.memo, {"T.txt"}));

  const Pair first = pairIn(folder);
  writeFile(folder + "T.txt", sourceText(c.memo, "乙"));
  EXPECT_EQ(runs.run({c.route, folder}), 1);
  EXPECT_EQ(pairIn(folder), first);

  writeFile(local.folder() + "T.txt", sourceText(c.memo, "乙"));
  ASSERT_EQ(runs.run({Route::Direct, local.folder(), true}), 0);
  EXPECT_EQ(runs.run({c.route, folder, true}), 0);
  EXPECT_EQ(pairIn(folder), pairIn(local.folder()));
  EXPECT_EQ(namesIn(folder), pairNames(c.memo, {"T.txt"}));
  EXPECT_TRUE(namesIn(runs.tmp()).empty());
}

INSTANTIATE_TEST_SUITE_P(UsbStick, OntoAStick,
                         testing::Values(StickCase{Route::Direct, false}, StickCase{Route::Direct, true},
                                         StickCase{Route::ViaWorkingDatabase, true},
                                         StickCase{Route::WindowExport, false}, StickCase{Route::WindowExport, true}),
                         [](const testing::TestParamInfo<StickCase>& p) {
                           return std::string(routeName(p.param.route)) + (p.param.memo ? "Memo" : "Plain");
                         });

// On the stick the outputs are hidden named files while they are written: a
// killed run's are removed by the next run that writes in that folder, a live
// run's are left to it, and a hidden file of another program is not touched.
TEST(UsbStickTemporaries, AKilledRunsGoALiveRunsStay) {
  UsbStick stick;
  if (!stick.mounted()) GTEST_SKIP() << stick.why();
  Runs runs;
  const std::string folder = stick.newFolder();
  writeFile(folder + "T.txt", sourceText(true, "甲"));
  writeFile(folder + "U.txt", sourceText(true, "乙"));
  writeFile(folder + ".X.dbf.0123456789abcdef.tmp", "a killed run's, unheld");
  writeFile(folder + ".notes.tmp", "another program's");

  const pid_t live = runs.start({Route::Direct, folder, false, "noted"});
  ASSERT_TRUE(Runs::stopped(live));
  const std::set<std::string> held = temporariesOf("T", folder);
  EXPECT_EQ(held.size(), 2u);  // T.dbf's and T.dbt's

  RunRequest other{Route::Direct, folder};
  other.table = "U";
  EXPECT_EQ(runs.run(other), 0);
  EXPECT_FALSE(std::filesystem::exists(folder + ".X.dbf.0123456789abcdef.tmp"));
  EXPECT_EQ(readFile(folder + ".notes.tmp"), "another program's");
  EXPECT_EQ(temporariesOf("T", folder), held);

  ::kill(live, SIGKILL);
  Runs::finish(live);
  other.force = true;
  EXPECT_EQ(runs.run(other), 0);
  EXPECT_TRUE(temporariesOf("T", folder).empty());
  EXPECT_TRUE(temporariesOf("U", folder).empty());
}

namespace {

// Two sources of one table name, each converted alone into a folder of its
// own for the pair it makes, and a shared output folder.
struct TwoSources {
  TwoSources() {
    for (const char* part : {"a", "b", "refA", "refB", "out"}) std::filesystem::create_directory(root.file(part));
    writeFile(a() + "T.txt", sourceText(true, "甲"));
    writeFile(b() + "T.txt", sourceText(true, "乙"));
  }
  std::string a() const { return root.folder() + "a/"; }
  std::string b() const { return root.folder() + "b/"; }
  std::string out() const { return root.folder() + "out/"; }
  // The pairs each makes alone.
  void makeReferences(Runs& runs) {
    ASSERT_EQ(runs.run({Route::Direct, a(), false, {}, root.folder() + "refA/"}), 0);
    ASSERT_EQ(runs.run({Route::Direct, b(), false, {}, root.folder() + "refB/"}), 0);
    pairA = pairIn(root.folder() + "refA/");
    pairB = pairIn(root.folder() + "refB/");
  }
  TempDir root;
  Pair pairA, pairB;
};

}  // namespace

// The second run waits while the first places its pair, then replaces it
// whole: never the first's .dbf beside the second's .dbt.
TEST(TwoAtOnce, TheSecondWaitsWhileTheFirstPlaces) {
  Runs runs;
  TwoSources two;
  two.makeReferences(runs);
  ASSERT_EQ(runs.run({Route::Direct, two.a(), false, {}, two.out()}), 0);  // an old pair to replace

  const pid_t first = runs.start({Route::Direct, two.a(), true, "memo-placed", two.out()});
  ASSERT_TRUE(Runs::stopped(first));  // its new .dbt placed, its .dbf not yet
  const pid_t second = runs.start({Route::ViaWorkingDatabase, two.b(), true, {}, two.out()});
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_EQ(::waitpid(second, nullptr, WNOHANG), 0) << "the second run did not wait";
  EXPECT_EQ(contentOf(two.out() + "T.dbt"), two.pairA.dbt);

  ::kill(first, SIGCONT);
  EXPECT_EQ(Runs::finish(first), 0);
  EXPECT_EQ(Runs::finish(second), 0);
  EXPECT_EQ(pairIn(two.out()), two.pairB);
  EXPECT_EQ(namesIn(two.out()), (std::set<std::string>{"T.dbf", "T.dbt"}));
}

// Ctrl-C reaches a run that waits for another's placing, on every route
// the converter takes: it ends at once, and the first run's pair is whole.
class WaitingRun : public testing::TestWithParam<const char*> {};

TEST_P(WaitingRun, EndsAtCtrlC) {
  const std::string route = GetParam();
  Runs runs;
  TwoSources two;
  two.makeReferences(runs);
  ASSERT_EQ(runs.run({Route::Direct, two.a(), false, {}, two.out()}), 0);
  const std::string like = two.out() + "like.dbf";
  std::filesystem::copy_file(two.out() + "T.dbf", like);

  const pid_t first = runs.start({Route::Direct, two.a(), true, "memo-placed", two.out()});
  ASSERT_TRUE(Runs::stopped(first));
  RunRequest waiting(route == "ViaWorkingDatabase" ? Route::ViaWorkingDatabase : Route::Direct, two.b(), true, {},
                     two.out());
  if (route == "Like") waiting.like = like;
  const pid_t second = runs.start(waiting);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  ASSERT_EQ(::waitpid(second, nullptr, WNOHANG), 0) << "the second run did not wait";
  ::kill(second, SIGINT);
  const auto asked = std::chrono::steady_clock::now();
  int raw = 0;
  while (::waitpid(second, &raw, WNOHANG) == 0 && std::chrono::steady_clock::now() - asked < std::chrono::seconds(10))
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(WIFSIGNALED(raw) && WTERMSIG(raw) == SIGINT) << "the waiting run did not end at Ctrl-C";
  if (!WIFSIGNALED(raw) && !WIFEXITED(raw)) {
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
  }

  ::kill(first, SIGCONT);
  EXPECT_EQ(Runs::finish(first), 0);
  EXPECT_EQ(pairIn(two.out()), two.pairA);
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, WaitingRun, testing::Values("Direct", "ViaWorkingDatabase", "Like"),
                         [](const testing::TestParamInfo<const char*>& p) { return std::string(p.param); });

// Unprompted, started together again and again: each time one run's pair.
TEST(TwoAtOnce, EndWithOneRunsPair) {
  Runs runs;
  TwoSources two;
  two.makeReferences(runs);
  for (int round = 0; round < 10; ++round) {
    const pid_t a = runs.start({Route::Direct, two.a(), true, {}, two.out()});
    const pid_t b = runs.start({Route::Direct, two.b(), true, {}, two.out()});
    EXPECT_EQ(Runs::finish(a), 0);
    EXPECT_EQ(Runs::finish(b), 0);
    const Pair now = pairIn(two.out());
    EXPECT_TRUE(now == two.pairA || now == two.pairB) << "round " << round << ": " << shown(now);
    EXPECT_EQ(namesIn(two.out()), (std::set<std::string>{"T.dbf", "T.dbt"}));
  }
}

// The converter's working folders in TMPDIR: a killed run's goes with the
// next run's start, and so does one that never got its working database; a
// live run's stays, as do a link and another user's folder of that pattern.
TEST(WorkingFolders, AKilledRunsGoALiveRunsStay) {
  Runs runs;
  TempDir data;
  for (const char* part : {"killed", "live", "next"}) {
    std::filesystem::create_directory(data.file(part));
    writeFile(data.file(part) + "/T.txt", sourceText(false, part));
  }
  const std::string tmp = runs.tmp() + "/";
  ASSERT_TRUE(runs.killedAt({Route::ViaWorkingDatabase, data.file("killed") + "/", false, "noted"}));
  ASSERT_EQ(namesIn(tmp).size(), 1u);
  const std::set<std::string> killed = namesIn(tmp);
  const pid_t live = runs.start({Route::ViaWorkingDatabase, data.file("live") + "/", false, "noted"});
  ASSERT_TRUE(Runs::stopped(live));
  std::set<std::string> liveOne = namesIn(tmp);
  for (const std::string& n : killed) liveOne.erase(n);
  ASSERT_EQ(liveOne.size(), 1u);

  std::filesystem::create_directory(tmp + "txt2dbf-Empty1");  // killed before its database was made
  TempDir elsewhere;
  writeFile(elsewhere.file("keep"), "kept");
  std::filesystem::create_directory_symlink(elsewhere.path(), tmp + "txt2dbf-Linked");
  std::filesystem::create_directory(tmp + "txt2dbf-nobody");
  writeFile(tmp + "txt2dbf-nobody/zb.mdb", "another user's");
  ASSERT_EQ(::chown((tmp + "txt2dbf-nobody").c_str(), 65534, 65534), 0);

  ASSERT_EQ(runs.run({Route::ViaWorkingDatabase, data.file("next") + "/"}), 0);
  std::set<std::string> expected = liveOne;
  expected.insert({"txt2dbf-Linked", "txt2dbf-nobody"});
  EXPECT_EQ(namesIn(tmp), expected);
  EXPECT_EQ(readFile(elsewhere.file("keep")), "kept");

  ::kill(live, SIGKILL);
  Runs::finish(live);
  ASSERT_EQ(runs.run({Route::ViaWorkingDatabase, data.file("next") + "/", true}), 0);
  EXPECT_EQ(namesIn(tmp), (std::set<std::string>{"txt2dbf-Linked", "txt2dbf-nobody"}));
}
