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
#include "learned_import.h"
#include "learned_layout.h"
#include "sqlite.h"
#include "text_driver.h"
#include "error.h"
#include "temp_dir.h"
#include "utf16_bytes.h"
#include "text_to_dbase.h"
#include "working_store.h"

using namespace store;
using testing_support::TempDir;
using testing_support::utf16le;

namespace {

struct RouteCase {
  const char* name;
  std::string text;
  std::string schema = {};  // Schema.ini beside the file; empty: none
  bool fails = false;       // both routes refuse it, with one message
};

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
    layout = connection.lastLayout();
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
    layout = connection.lastLayout();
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


std::string fixture(const char* name) { return slurp(std::string(TXT2DBF_FIXTURES) + "/" + name); }

std::string longText(int bytes) { return std::string(static_cast<std::size_t>(bytes), 'x'); }

std::string repeated(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

std::string manyColumns(int n, const std::string& value) {
  std::string line;
  for (int i = 0; i < n; ++i) line += (i ? "," : "") + value;
  return line + "\n";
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
    Files, DirectRoute,
    testing::Values(
        RouteCase{"roundtrip_fixture", fixture("dbase/roundtrip.txt")},
        RouteCase{"numbers_dates_texts",
                  "1,1.50,2024-01-05,abc\n-22,-0.25,2024/2/9,\"q,\"\"x\"\"\"\n0,3,1999-12-31,\n,,,\"\"\n7,0.0,2000-02-29,  sp  \n"},
        RouteCase{"whole_decimals_and_negative_zero", "1.0,-0.0\n2,0\n3.50,-0\n"},
        // Decimals of 15 digits, trailing zeros and all: the first pass takes their digits from their text.
        RouteCase{"decimals_of_fifteen_digits",
                  "0.10,99999999999999.9,0.000000000000001\n-0.50,-0.5,-0.100000000000000\n12.340,1.5,0.5\n"},
        RouteCase{"leading_zeros_and_wide_numbers", "007,12345678901234567890\n010,1\n"},
        RouteCase{"gbk_file", std::string("\xD5\xC5\xC8\xFD,1\n\xC0\xEE\xCB\xC4,2\n\xB1\xB1\xBE\xA9,3\n")},
        RouteCase{"utf16_file", utf16le(u"姓名,金额\r\n张三,1.5\r\n李四,22\r\n")},
        // GB18030 texts go to the .dbf as they stand, quoted or in memos too; a part that holds
        // a character written otherwise in GB18030 (code page 936's one-byte euro sign), or one
        // of four bytes, is decoded.
        // Why a column of numbers or dates is text names its value as text, a long one cut short;
        // the header names the columns.
        RouteCase{"gbk_reasons_and_names",
                  "\xB1\xE0\xBA\xC5,\xC8\xD5\xC6\xDA\n1,2024-01-05\n2,2024-01-06\n3,2024-01-07\n" +
                      repeated("\xD5\xC5", 100) + ",\xCE\xDE\n5,2024-01-09\n6,2024-01-10\n",
                  "[t.txt]\nColNameHeader=True\n"},
        RouteCase{"gbk_texts_as_they_stand_and_as_decoded",
                  "1,\xD5\xC5\xC8\xFD,2024-01-05,12.5\n"
                  "2,\"\xC0\xEE,\"\"\xCB\xC4\"\"\",2024-01-06,-3\n"
                  "3," + repeated("\xB1\xB1", 150) + ",2024-01-07,0.25\n"
                  "4,\x80\xD5\xC5,2024-01-08,7\n"
                  "5,\xD5\xC5\x81\x30\x81\x30,2024-01-09,8\n"
                  "6,\xBE\xA9,2024-01-10,9\n"},
        RouteCase{"quoted_line_breaks", "\"a\nb\",1\n\"\n\n\",2\n\"x\r\ny\",3\nplain,4\n"},
        // Notes name rows of the table, also in a later part of the file.
        RouteCase{"notes_from_later_rows", manyColumns(2, "1") + manyColumns(2, "22") + manyColumns(2, "333") + "4," +
                                               longText(300) + "\n5,\xF0\xA0\x80\x80\n6,\xF0\xA0\x80\x81\n"},
        RouteCase{"memo_texts", "1," + longText(300) + "\n2,short\n3," + longText(1000) + "\n4,\n5," + longText(502) + "\n"},
        RouteCase{"record_too_long_moves_widest_to_memo",
                  manyColumns(20, longText(200)) + manyColumns(20, "y")},
        RouteCase{"too_many_fields", manyColumns(256, "1"), {}, true},
        RouteCase{"ragged_records", "1\n1,2,3\n\n1,2\n"},
        RouteCase{"empty_file", ""},
        RouteCase{"only_blank_lines", "\n\r\n\n"},
        RouteCase{"long_names_from_header", "客户名称甲乙丙,客户名称甲乙丁,a\n1,2,3\n",
                  "[t.txt]\nColNameHeader=True\n"},
        RouteCase{"declared_types",
                  "1,255,-5,123456,12.3456,1.5,2.25,2024-01-05,短,长文本\nno,0,7,-1,0,2,-3,2024-12-31,x,y\n",
                  "[t.txt]\nCol1=a Bit\nCol2=b Byte\nCol3=c Short\nCol4=d Long\nCol5=e Currency\nCol6=f Single\n"
                  "Col7=g Double\nCol8=h DateTime\nCol9=i Text Width 4\nCol10=j Memo\n"},
        RouteCase{"declared_text_width_in_utf8", "张三丰,1\n李四,2\n", "[t.txt]\nCol1=n Text Width 7\n"},
        RouteCase{"declared_text_too_wide", "张三丰,1\n李四,2\n", "[t.txt]\nCol1=n Text Width 5\n", true},
        RouteCase{"declared_misfit", "1,a\nx,b\n", "[t.txt]\nCol1=n Long\n", true},
        RouteCase{"date_format", "20240105,1\n19991231,2\n", "[t.txt]\nDateTimeFormat=yyyymmdd\nCol1=d DateTime\n"},
        RouteCase{"fixed_width", "001张三  1200.5\n002李四丰 -3\n\n003     0\n",
                  "[t.txt]\nFormat=FixedLength\nCharacterSet=65001\nCol1=id Text Width 3\nCol2=name Text Width 3\n"
                  "Col3=pay Double Width 7\n"},
        RouteCase{"tab_delimited_with_header", "a\tb\n1\t2\n", "[t.txt]\nFormat=TabDelimited\nColNameHeader=True\n"},
        RouteCase{"unclosed_quote", "a,1\n\"b,2\nc,3\n", {}, true},
        // A file without a mark is UTF-8 only if all of it is: the misfit at its start must name
        // the value as GB18030 reads it, however the file is cut.
        RouteCase{"misfit_before_bytes_that_are_not_utf8",
                  "\xEF\xAB\xBF" "b\nc\",4 xz\nc\",4 xz\nc` -\xC6  \n",
                  "[t.txt]\nCol1=a Double\nCol2=b DateTime\nCol3=c Memo\nCol4=d Bit\n", true},
        // A four-byte GB18030 character cut by a line feed: the bytes the error shows are the
        // file's, not only those before the end of a part.
        RouteCase{"gb18030_character_cut_by_a_line_feed", "\x03\xA2\xA2\xA2\xA2\xA2" "5\n+b\nc\"\xA2\xA2", {}, true},
        RouteCase{"not_text", std::string("a,1\n\0,2\n", 8), {}, true}),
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
    ConversionProgress progress;
    progress.reading = [&](const Progress& p) {
      if (p.bytesDone != static_cast<std::int64_t>(bytes.size())) return;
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
