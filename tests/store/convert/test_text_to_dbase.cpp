// The converter's direct route writes the bytes the window's route writes
// (import into a working database, export from it) for the same file, or
// fails with the same message: every file below, cut into parts of any size.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine.h"
#include "convert/learned_import.h"
#include "dbase/learned_layout.h"
#include "sqlite/sqlite.h"
#include "text/text_driver.h"
#include "error.h"
#include "route_cases.h"
#include "temp_dir.h"
#include "utf16_bytes.h"
#include "convert/text_to_dbase.h"
#include "working_store.h"

using namespace store;
using testing_support::RouteCase;
using testing_support::TempDir;
using testing_support::utf16le;

namespace {

struct Output {
  std::string error;  // with the output folder written as <out>
  std::string dbf;    // the header's date zeroed
  std::string dbt;
  std::string layout;  // the fields and notes a user reads
  bool learned = false;  // the export had the import's layout to use
};

std::string shown(const LayoutReport& layout) {
  std::string s = std::to_string(layout.records) + " records\n";
  for (const FieldLine& f : layout.fields)
    s += f.name + " " + f.type + std::to_string(f.width) + "." + std::to_string(f.decimals) + " " + f.note + "\n";
  for (const std::string& note : layout.notes) s += note + "\n";
  return s;
}

std::string slurp(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

Output collect(const std::string& outFolder, const std::string& error) {
  Output o;
  o.error = error;
  for (std::size_t at; !outFolder.empty() && (at = o.error.find(outFolder)) != std::string::npos;)
    o.error.replace(at, outFolder.size(), "<out>/");
  if (std::filesystem::exists(outFolder + "t.dbf")) {
    o.dbf = slurp(outFolder + "t.dbf");
    if (o.dbf.size() > 4) o.dbf[1] = o.dbf[2] = o.dbf[3] = 0;
  }
  if (std::filesystem::exists(outFolder + "t.dbt")) o.dbt = slurp(outFolder + "t.dbt");
  return o;
}

Output throughWorkingDatabase(const TempDir& data, const TempDir& out) {
  TempDir working;
  std::string error;
  LayoutReport layout;
  try {
    Catalog().create(creationString(working.folder()));
    Connection connection;
    connection.setConnectionString(workingConnectionString(working.folder()));
    connection.execute("Select * Into t From [Text;HDR=No;FMT=Delimited;Database=" + data.folder() + "].t.txt");
    connection.execute("select * into t in '" + out.folder() + "' 'DBASE IV;' from t");
    layout = connection.lastExport().layout;
  } catch (const Error& e) {
    error = e.what();
  }
  Output o = collect(out.folder(), error);
  o.layout = shown(layout);
  return o;
}

// The window's route with the import's first pass in parts of partBytes
// (the Text driver called as the engine calls it), and with what the import
// learned of the layout thrown away before the export when `forget` is set,
// so that the export surveys the table itself.
Output throughWorkingDatabase(const TempDir& data, const TempDir& out, std::int64_t partBytes, bool forget) {
  TempDir working;
  std::string error;
  LayoutReport layout;
  bool learned = false;
  try {
    Catalog().create(creationString(working.folder()));
    {
      auto db = sqlite::Database::open(workingDatabasePath(working.folder()));
      text::ImportRequest request{"t", data.folder(), "t.txt", false, partBytes};
      text::importFile(db, request, {}, nullptr, convert::layoutLearning());
      learned = dbase::learnedRows(db, "t", "rowid").has_value();
      if (forget) db.exec("DELETE FROM \"~learned_layout\"");
    }
    Connection connection;
    connection.setConnectionString(workingConnectionString(working.folder()));
    connection.execute("select * into t in '" + out.folder() + "' 'DBASE IV;' from t");
    layout = connection.lastExport().layout;
  } catch (const Error& e) {
    error = e.what();
  }
  Output o = collect(out.folder(), error);
  o.layout = shown(layout);
  o.learned = learned;
  return o;
}

Output direct(const TempDir& data, const TempDir& out, std::int64_t partBytes, bool gb18030AsIs = true) {
  std::string error;
  LayoutReport layout;
  try {
    layout = convert::convertTextFile(ConversionRequest{data.folder(), "t.txt", out.folder(), "t", false}, {},
                                      partBytes, gb18030AsIs).layout;
  } catch (const Error& e) {
    error = e.what();
  }
  Output o = collect(out.folder(), error);
  o.layout = shown(layout);
  return o;
}



class DirectRoute : public testing::TestWithParam<RouteCase> {
 protected:
  // The case's file (and Schema.ini), and what the window's route makes of it.
  void SetUp() override {
    data.write("t.txt", GetParam().text);
    if (!GetParam().schema.empty()) data.write("Schema.ini", GetParam().schema);
    want = throughWorkingDatabase(data, viaOut);
  }
  TempDir data, viaOut;
  Output want;
};

TEST_P(DirectRoute, WritesWhatTheWorkingDatabaseRouteWrites) {
  const RouteCase& c = GetParam();
  EXPECT_EQ(want.error.empty(), !c.fails) << want.error;
  for (std::int64_t partBytes : {text::kPartBytes, std::int64_t{61}, std::int64_t{7}}) {
    TempDir out;
    const Output got = direct(data, out, partBytes);
    EXPECT_EQ(got.error, want.error) << "parts of " << partBytes;
    EXPECT_TRUE(got.dbf == want.dbf) << "parts of " << partBytes << ": .dbf differs (" << got.dbf.size() << " vs "
                                     << want.dbf.size() << " bytes)";
    EXPECT_TRUE(got.dbt == want.dbt) << "parts of " << partBytes << ": .dbt differs";
    EXPECT_EQ(got.layout, want.layout) << "parts of " << partBytes;
  }
}

// GB18030 texts read as they stand, not decoded, change nothing: the same
// bytes, notes and errors, however the file is cut.
TEST_P(DirectRoute, TextsAsTheyStandChangeNothing) {
  for (std::int64_t partBytes : {text::kPartBytes, std::int64_t{61}, std::int64_t{7}}) {
    TempDir decodedOut, asIsOut;
    const Output decoded = direct(data, decodedOut, partBytes, false);
    const Output asIs = direct(data, asIsOut, partBytes, true);
    EXPECT_EQ(asIs.error, decoded.error) << "parts of " << partBytes;
    EXPECT_TRUE(asIs.dbf == decoded.dbf) << "parts of " << partBytes << ": .dbf differs";
    EXPECT_TRUE(asIs.dbt == decoded.dbt) << "parts of " << partBytes << ": .dbt differs";
    EXPECT_EQ(asIs.layout, decoded.layout) << "parts of " << partBytes;
  }
}

// The export that uses what the import learned writes what its own survey
// would have written, with the same notes, for an import in parts of any size.
TEST_P(DirectRoute, LearnedLayoutExportsWhatTheSurveyExports) {
  const RouteCase& c = GetParam();
  for (std::int64_t partBytes : {text::kPartBytes, std::int64_t{61}, std::int64_t{7}}) {
    TempDir learnedOut, surveyedOut;
    const Output learned = throughWorkingDatabase(data, learnedOut, partBytes, false);
    const Output surveyed = throughWorkingDatabase(data, surveyedOut, partBytes, true);
    if (!c.fails) {
      EXPECT_TRUE(learned.learned) << "parts of " << partBytes;
    }
    for (const Output* got : {&learned, &surveyed}) {
      const char* which = got == &learned ? "learned" : "surveyed";
      EXPECT_EQ(got->error, want.error) << which << ", parts of " << partBytes;
      EXPECT_TRUE(got->dbf == want.dbf) << which << ", parts of " << partBytes << ": .dbf differs";
      EXPECT_TRUE(got->dbt == want.dbt) << which << ", parts of " << partBytes << ": .dbt differs";
    }
    // Another connection than the import's: the notes without the import's reasons.
    EXPECT_EQ(learned.layout, surveyed.layout) << "parts of " << partBytes;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, DirectRoute, testing::ValuesIn(testing_support::routeCases()),
    [](const testing::TestParamInfo<RouteCase>& param) { return std::string(param.param.name); });

// A GB18030 file whose texts the second pass takes as they stand, changed in
// place between the passes: the error names the line, the column and the
// value as decoded text, or the bytes that are not text, as when the file is
// decoded, and no output is left.
TEST(DirectRouteChanged, AsItStandsFailsAsDecoded) {
  constexpr int kRecords = 3000;
  constexpr int kChanged = 2500;  // in a later part than the first
  struct Change {
    const char* name;
    std::size_t offset;  // in the changed record
    std::string bytes;
    std::int64_t column;
    std::string value;    // as the error names it
    std::string problem;  // part of the error's words
  };
  const Change changes[] = {
      {"number_with_a_chinese_character", 2, "\xD5\xC5", 1, "25张", "被改动"},
      {"text_that_is_not_gb18030", 5, "\xFF\xFF", 2, "", "0xFF"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    TempDir data, out;
    std::string bytes;
    std::size_t changedAt = 0;
    for (int i = 1; i <= kRecords; ++i) {
      if (i == kChanged) changedAt = bytes.size();
      bytes += std::to_string(i) + ",\xD5\xC5\xC8\xFD\n";
    }
    const std::string path = data.write("t.txt", bytes);
    const ProgressCallback progress = [&](const Progress& p) {
      if (p.stage != Stage::Reading || p.done != static_cast<std::int64_t>(bytes.size())) return;
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(static_cast<std::streamoff>(changedAt + change.offset));
      file.write(change.bytes.data(), static_cast<std::streamsize>(change.bytes.size()));
    };
    try {
      convert::convertTextFile(ConversionRequest{data.folder(), "t.txt", out.folder(), "t", false}, progress, 4096);
      ADD_FAILURE() << "a changed file must fail the conversion";
    } catch (const FileError& e) {
      EXPECT_EQ(e.line(), kChanged);
      EXPECT_EQ(e.column(), change.column);
      EXPECT_EQ(e.value(), change.value);
      EXPECT_NE(e.problem().find(change.problem), std::string::npos) << e.what();
    }
    EXPECT_TRUE(std::filesystem::is_empty(out.folder()));
  }
}

// A record holds at most as many values as the working table takes columns,
// so the routes with and without a working database read the same records.
TEST(DirectRoute, RecordsHoldAsManyValuesAsTheWorkingTableColumns) {
  EXPECT_EQ(sqlite::Database::openMemory().maxColumns(), static_cast<int>(text::kMostFields));
}

}  // namespace
