// A conversion killed at each moment of placing its table, by every route,
// on the local disk and on a USB stick's file system: what a reader finds
// meanwhile is the old pair, the new pair, or no table at all, never a .dbf
// beside another table's .dbt; the next placing of the name puts back the old
// pair or finishes the new one; and the next run converts as if nothing had
// happened, leaving no stray file.

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "placing_runs.h"
#include "dbase/table_placing.h"

using namespace testing_support;

namespace {

// An old table (or none) and the new one converted over it.
struct Scenario {
  const char* name;
  bool force;
  std::optional<bool> oldMemo;  // nullopt: no old table
  bool newMemo;
  std::vector<const char*> moments;  // where this placing passes, in order
};

const Scenario kScenarios[] = {
    {"MemoOverMemo", true, true, true,
     {"noted", "table-aside", "memo-aside", "memo-placed", "table-placed", "note-cleared"}},
    {"PlainOverMemo", true, true, false, {"noted", "table-aside", "memo-aside", "table-placed", "note-cleared"}},
    {"MemoOverPlain", true, false, true, {"noted", "table-aside", "memo-placed", "table-placed"}},
    {"MemoIntoAnEmptyFolder", false, std::nullopt, true, {"noted", "memo-placed", "table-placed"}},
};

struct KillCase {
  const Scenario* scenario;
  Route route;
  std::string moment;
  bool onStick;
};

void PrintTo(const KillCase& c, std::ostream* os) { *os << c.scenario->name << "/" << c.moment; }

std::vector<KillCase> killCases() {
  std::vector<KillCase> cases;
  for (const Scenario& s : kScenarios) {
    for (Route route : {Route::Direct, Route::ViaWorkingDatabase, Route::WindowExport})
      for (const char* moment : s.moments) cases.push_back({&s, route, moment, false});
    // The stick has no unnamed files nor hard links: its own moment is the
    // claim on the name that stands for a rename that cannot refuse.
    for (const char* moment : s.moments) cases.push_back({&s, Route::Direct, moment, true});
    cases.push_back({&s, Route::Direct, "claimed", true});
  }
  return cases;
}

// The names in a folder, without the hidden temporary files a killed run
// leaves on a file system that has no unnamed ones (the next run's files
// remove those).
std::set<std::string> namesBesideTemporaries(const std::string& folder) {
  std::set<std::string> names;
  for (const std::string& n : namesIn(folder))
    if (n.size() < 4 || n.substr(n.size() - 4) != ".tmp") names.insert(n);
  return names;
}

std::set<std::string> namesOf(const Pair& p) {
  std::set<std::string> names{"T.txt"};
  if (p.dbf) names.insert("T.dbf");
  if (p.dbt) names.insert("T.dbt");
  return names;
}

class KilledPlacing : public testing::TestWithParam<KillCase> {};

}  // namespace

TEST_P(KilledPlacing, LeavesAPairTheNextRunSettles) {
  const KillCase& c = GetParam();
  const Scenario& s = *c.scenario;
  std::optional<UsbStick> stick;
  if (c.onStick) {
    stick.emplace();
    if (!stick->mounted()) GTEST_SKIP() << stick->why();
  }
  Runs runs;
  TempDir local, reference;
  const std::string folder = stick ? stick->newFolder() : local.folder();

  // The pair the run makes, made first elsewhere; then the old pair in place.
  std::filesystem::create_directory(reference.file("new"));
  reference.write("new/T.txt", sourceText(s.newMemo, "新"));
  ASSERT_EQ(runs.run({Route::Direct, reference.folder() + "new/"}), 0);
  const Pair fresh = pairIn(reference.folder() + "new/");
  Pair old;
  if (s.oldMemo) {
    writeFile(folder + "T.txt", sourceText(*s.oldMemo, "旧"));
    ASSERT_EQ(runs.run({Route::Direct, folder}), 0);
    old = pairIn(folder);
  }
  writeFile(folder + "T.txt", sourceText(s.newMemo, "新"));

  ASSERT_TRUE(runs.killedAt({c.route, folder, s.force, c.moment})) << "the run never came to " << c.moment;
  const Pair left = pairIn(folder);
  const bool noTable = !left.dbf || left.dbf->empty();  // an empty claim is no table
  EXPECT_TRUE(left == old || left == fresh || noTable) << "killed at " << c.moment << ": " << shown(left);

  // The old pair comes back until the new table is in place; from then on the new pair stays.
  const bool placed = std::string_view(c.moment) == "table-placed" || std::string_view(c.moment) == "note-cleared";
  const Pair settled = placed ? fresh : old;
  store::dbase::recoverTable(folder, "T", {});
  EXPECT_EQ(pairIn(folder), settled) << shown(pairIn(folder));
  EXPECT_EQ(namesBesideTemporaries(folder), namesOf(settled));

  // The next run converts over the settled pair as it would over any.
  const int status = runs.run({c.route, folder, s.force});
  const bool refused = !s.force && settled.dbf;
  EXPECT_EQ(status, refused ? 1 : 0);
  EXPECT_EQ(pairIn(folder), refused ? settled : fresh) << shown(pairIn(folder));
  EXPECT_EQ(namesIn(folder), namesOf(fresh));
  // ... and took away the working folder the killed run left.
  if (c.route == Route::ViaWorkingDatabase && !refused) {
    EXPECT_TRUE(namesIn(runs.tmp()).empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Kill, KilledPlacing, testing::ValuesIn(killCases()),
                         [](const testing::TestParamInfo<KillCase>& p) {
                           std::string name = std::string(p.param.scenario->name) + "_" +
                                              (p.param.onStick ? "Stick" : routeName(p.param.route)) + "_";
                           for (char ch : p.param.moment) name += ch == '-' ? '_' : ch;
                           return name;
                         });
