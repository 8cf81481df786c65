// A folder as a power loss, or a program killed in the middle of placing a
// table, may leave it: the next placing of the name settles it from the note
// and the files alone, on either system; and the lock that note lives in.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "conversion.h"
#include "file_system.h"
#include "dbase/table_placing.h"
#include "temp_dir.h"

using namespace testing_support;

namespace {

// A folder as a power loss may leave it, when the folder's entries reached
// the disk in another order than they were made: the note, and which files
// are where. "new"/"old" stand for a table's files of the new and the old pair.
struct PowerLossCase {
  const char* name;
  const char* note;  // the lock file's content; null: no lock file
  std::vector<std::pair<const char*, const char*>> files;
  std::vector<std::pair<const char*, const char*>> settled;
};

void PrintTo(const PowerLossCase& c, std::ostream* os) { *os << c.name; }

const PowerLossCase kPowerLossCases[] = {
    // The new table's backups were removed, but not the note: the new pair stays.
    {"NoteOutlivedTheBackups", "txt2dbf placing: dbf=1 dbt=0\n",
     {{"T.dbf", "new"}, {"T.dbt", "new"}},
     {{"T.dbf", "new"}, {"T.dbt", "new"}}},
    // The note was cleared, the new table's name lost: the old pair comes back.
    {"BackupsWithoutATable", nullptr,
     {{".T.dbf.txt2dbf-old", "old"}, {".T.dbt.txt2dbf-old", "old"}, {"T.dbt", "new"}},
     {{"T.dbf", "old"}, {"T.dbt", "old"}}},
    // A note cut short says nothing; the backups beside a table go.
    {"NoteCutShort", "txt2dbf plac",
     {{"T.dbf", "new"}, {"T.dbt", "new"}, {".T.dbf.txt2dbf-old", "old"}},
     {{"T.dbf", "new"}, {"T.dbt", "new"}}},
};

class PowerLoss : public testing::TestWithParam<PowerLossCase> {};

}  // namespace

TEST_P(PowerLoss, TheNextPlacingSettlesTheFolder) {
  const PowerLossCase& c = GetParam();
  TempDir dir;
  if (c.note) dir.write(".T.txt2dbf-placing", c.note);
  for (const auto& [name, content] : c.files) dir.write(name, content);
  store::dbase::recoverTable(dir.folder(), "T", {});
  std::set<std::string> names;
  for (const auto& [name, content] : c.settled) {
    names.insert(name);
    EXPECT_EQ(readFile(dir.file(name)), content) << name;
  }
  EXPECT_EQ(namesIn(dir.folder()), names);
}

INSTANTIATE_TEST_SUITE_P(Kill, PowerLoss, testing::ValuesIn(kPowerLossCases),
                         [](const testing::TestParamInfo<PowerLossCase>& p) { return std::string(p.param.name); });

// The lock the placing takes: a second taker waits while the first holds it,
// a note outlives its holder, and the file goes with an empty note.
TEST(NameLock, ExcludesKeepsItsNoteAndGoesWhenEmpty) {
  TempDir dir;
  const std::string path = dir.file(".T.txt2dbf-placing");
  std::atomic<bool> released{false};
  std::atomic<int> waits{0};
  std::thread second;
  {
    auto first = store::fs::NameLock::take(path, {});
    first.writeNote("noted\n");
    second = std::thread([&] {
      auto lock = store::fs::NameLock::take(path, [&] { ++waits; });
      EXPECT_TRUE(released) << "taken while the first still held it";
      EXPECT_EQ(lock.note(), "noted\n");
      lock.writeNote("");
    });
    while (waits == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    released = true;
  }
  second.join();
  EXPECT_FALSE(store::fs::fileExists(path));
  EXPECT_TRUE(namesIn(dir.folder()).empty());
}
