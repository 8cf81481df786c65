// The converter's stages on each route: each begins, named and with its
// share, before the first report of its passes, and every route hands back
// the same outcome.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "converter.h"
#include "dbf_template.h"
#include "file_system.h"
#include "temp_dir.h"

namespace {

using testing_support::TempDir;

enum class Route { Direct, ViaWorkingDatabase, LikeTemplate };

struct StageCase {
  const char* name;
  Route route;
  bool describe;
  std::vector<std::string> events;  // "import"/"export" begins with their share, then each pass reported, in order
};

void PrintTo(const StageCase& c, std::ostream* os) { *os << c.name; }

std::string stageName(store::Stage stage) {
  switch (stage) {
    case store::Stage::Reading: return "reading";
    case store::Stage::Surveying: return "surveying";
    case store::Stage::Writing: return "writing";
  }
  // Reached by a value outside the enumerators handled above; the "?" then appears in the recorded
  // events and fails the comparison.
  return "?";
}

class ConverterStages : public testing::TestWithParam<StageCase> {};

TEST_P(ConverterStages, BeginBeforeTheirPasses) {
  const StageCase& c = GetParam();
  TempDir data, out, temporary;
  const std::string file = data.write("a.txt", "1,张三\n2,李四\n3,王五\n");
  cli::Converter converter(out.folder(), false, temporary.folder());
  // Left false for LikeTemplate as well as Direct: the template route is chosen by setTemplate
  // below, not by this switch.
  converter.setViaWorkingDatabase(c.route == Route::ViaWorkingDatabase);
  if (c.route == Route::LikeTemplate) {
    data.write("tpl.dbf", testing_support::templateBytes({{"ID", 'N', 4}, {"NAME", 'C', 10}}));
    converter.setTemplate(store::TableTemplate::read(data.file("tpl.dbf")));
  }
  // The name is appended without a separator, so folder() has to end in one.
  const std::string dbf = out.folder() + "a.dbf";
  std::vector<std::string> events;
  cli::Converter::Listener listener;
  listener.begin = [&](cli::Stage stage, const std::string& name, cli::Share share) {
    // Temporary folders differ from run to run, so the two expected full paths are shortened to
    // fixed names. An unexpected name goes in whole and shows up in the failed comparison.
    events.push_back(std::string(stage == cli::Stage::Import ? "import " : "export ") +
                     (name == file ? "a.txt" : name == dbf ? "a.dbf" : name) +
                     (share == cli::Share::OfBothPasses ? " of both" : " of each"));
  };
  listener.progress = [&](const store::Progress& p) {
    const std::string pass = stageName(p.stage);
    // A pass may report many times, so a report is kept when it differs from the last event. A
    // begin event in between starts a new entry: that is why the "Via" case lists "writing" twice,
    // once for the import and once for the export.
    if (events.empty() || events.back() != pass) events.push_back(pass);
  };
  converter.setListener(listener);

  const store::ConversionResult done = c.describe ? converter.describe(file) : converter.convert(file);
  // Compares the whole sequence, so a stage that begins after its first report, or a "surveying"
  // pass on the database route, fails here.
  EXPECT_EQ(events, c.events);
  EXPECT_EQ(done.layout.records, 3);
  EXPECT_EQ(done.layout.fields.size(), 2u);
  // A description produces no table: the returned path is empty, and the last check below makes
  // sure that no file appeared either.
  EXPECT_EQ(done.files.table, c.describe ? "" : dbf);
  EXPECT_EQ(done.files.memo, "");
  EXPECT_EQ(store::fs::fileExists(dbf), !c.describe);
}

// The import into a working database learns what the export's survey would
// find, so that export only writes.
INSTANTIATE_TEST_SUITE_P(
    Routes, ConverterStages,
    testing::Values(
        StageCase{"Direct", Route::Direct, false,
                  {"import a.txt of each", "reading", "export a.dbf of each", "writing"}},
        StageCase{"DirectDescribe", Route::Direct, true, {"import a.txt of each", "reading"}},
        StageCase{"Via", Route::ViaWorkingDatabase, false,
                  {"import a.txt of both", "reading", "writing", "export a.dbf of each", "writing"}},
        StageCase{"ViaDescribe", Route::ViaWorkingDatabase, true,
                  {"import a.txt of both", "reading", "writing", "export a.dbf of each"}},
        StageCase{"Like", Route::LikeTemplate, false, {"export a.dbf of both", "reading", "writing"}},
        StageCase{"LikeDescribe", Route::LikeTemplate, true, {"import a.txt of both", "reading"}}),
    [](const testing::TestParamInfo<StageCase>& param) { return std::string(param.param.name); });

}  // namespace
