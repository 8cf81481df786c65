// The converter's --like route reads the file in parts side by side: cut into
// parts of a few bytes, with GB18030 texts as they stand or decoded, every
// file below gives the bytes, notes and errors of one whole-file part read
// decoded, the first misfit in the file named, however the parts fall.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "conversion.h"
#include "dbf_template.h"
#include "error.h"
#include "convert/like_template.h"
#include "temp_dir.h"
#include "text/text_scan.h"

using namespace store;
using testing_support::readFile;
using testing_support::TempDir;
using testing_support::TemplateField;
using testing_support::templateBytes;

namespace {

struct PartsCase {
  const char* name;
  std::vector<TemplateField> fields;
  std::string text;
  std::string schema = {};  // Schema.ini beside the file; empty: none
};

void PrintTo(const PartsCase& c, std::ostream* os) { *os << c.name; }

struct Output {
  std::string error;   // with the output folder written as <out>/
  std::string dbf;     // the header's date zeroed
  std::string dbt;
  std::string layout;  // the fields, the record count and the notes
  std::string misfit;  // writeNothing: the first value that does not fit
};

Output like(const TempDir& data, std::int64_t partBytes, bool asIs, bool writeNothing) {
  TempDir out;
  Output o;
  try {
    const TableTemplate table = TableTemplate::read(data.file("tpl.dbf"));
    const ConversionResult r = convert::convertLikeTemplate(
        table, ConversionRequest{data.folder(), "t.txt", out.folder(), "t", false, writeNothing}, {}, partBytes,
        asIs);
    o.layout = std::to_string(r.layout.records) + " records\n";
    for (const FieldLine& f : r.layout.fields) o.layout += f.name + " " + f.type + " " + f.note + "\n";
    for (const std::string& note : r.layout.notes) o.layout += note + "\n";
    o.misfit = r.misfit;
  } catch (const Error& e) {
    o.error = e.what();
    for (std::size_t at; (at = o.error.find(out.folder())) != std::string::npos;)
      o.error.replace(at, out.folder().size(), "<out>/");
  }
  if (std::filesystem::exists(out.file("t.dbf"))) {
    o.dbf = readFile(out.file("t.dbf"));
    if (o.dbf.size() > 4) o.dbf[1] = o.dbf[2] = o.dbf[3] = 0;
  }
  if (std::filesystem::exists(out.file("t.dbt"))) o.dbt = readFile(out.file("t.dbt"));
  return o;
}

std::string repeated(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

class LikeParts : public testing::TestWithParam<PartsCase> {
 protected:
  void SetUp() override {
    data.write("tpl.dbf", templateBytes(GetParam().fields, 0x8B));
    data.write("t.txt", GetParam().text);
    if (!GetParam().schema.empty()) data.write("Schema.ini", GetParam().schema);
  }
  TempDir data;
};

TEST_P(LikeParts, WriteWhatOneWholePartWrites) {
  for (bool writeNothing : {false, true}) {
    const Output want = like(data, text::kPartBytes, false, writeNothing);
    if (writeNothing) {
      EXPECT_TRUE(want.dbf.empty() && want.dbt.empty());
    } else {
      EXPECT_TRUE(want.error.empty() || want.dbf.empty()) << "a failed conversion left a table";
    }
    for (std::int64_t partBytes : {text::kPartBytes, std::int64_t{61}, std::int64_t{7}}) {
      for (bool asIs : {true, false}) {
        SCOPED_TRACE(testing::Message() << "parts of " << partBytes << (asIs ? ", as it stands" : ", decoded")
                                        << (writeNothing ? ", writing nothing" : ""));
        const Output got = like(data, partBytes, asIs, writeNothing);
        EXPECT_EQ(got.error, want.error);
        EXPECT_EQ(got.misfit, want.misfit);
        EXPECT_EQ(got.layout, want.layout);
        EXPECT_TRUE(got.dbf == want.dbf) << ".dbf differs (" << got.dbf.size() << " vs " << want.dbf.size()
                                         << " bytes)";
        EXPECT_TRUE(got.dbt == want.dbt) << ".dbt differs";
      }
    }
  }
}

const std::vector<TemplateField> kPay = {{"工号", 'C', 6}, {"姓名", 'C', 8}, {"金额", 'N', 9, 2},
                                         {"日期", 'D', 8},  {"在职", 'L', 1}, {"备注", 'M', 10}};
const std::vector<TemplateField> kPlain = {{"编号", 'C', 4}, {"金额", 'N', 8, 2}};

// Payroll lines whose memos take one, two and three blocks.
std::string payroll(const std::string& name, const std::string& memoPiece) {
  std::string s;
  for (int i = 1; i <= 12; ++i)
    s += "00" + std::to_string(1000 + i) + "," + name + "," + std::to_string(i * 7) + ".5,2024-01-" +
         std::to_string(10 + i) + "," + (i % 2 ? "是" : "N") + "," + repeated(memoPiece, i * i * 3) + "\n";
  return s;
}

std::string gbk(const std::string& utf8);

INSTANTIATE_TEST_SUITE_P(
    Files, LikeParts,
    testing::Values(
        PartsCase{"payroll_with_memos", kPay, payroll("张三", "备注")},
        PartsCase{"payroll_in_gb18030", kPay, gbk(payroll("张三", "备注")), "[t.txt]\nCharacterSet=936\n"},
        // Each misfit stops a part of its own: the first in the file is named.
        PartsCase{"misfits_in_several_parts", kPlain,
                  "A1,1\nA2,2\nA3,3\nA4,1.234\nA5,5\nA6,123456\nA7,7\nA8,无\n"},
        PartsCase{"misfit_in_the_last_line", kPlain, repeated("A1,1.5\n", 20) + "A2,12345.678\n"},
        PartsCase{"gb18030_misfit_named_as_text", kPlain,
                  gbk(repeated("张三,1\n", 10) + "张三李四,2\n" + repeated("李四,3\n", 10))},
        PartsCase{"gb18030_logicals_and_numbers_as_text", {{"在职", 'L', 1}, {"人数", 'N', 3}},
                  gbk(repeated("是,1\n否,2\n", 8) + "对,3\n")},
        // Noted from a later part, the first named with its line, all counted.
        PartsCase{"characters_outside_code_page_936", kPlain,
                  repeated("A1,1\n", 10) + "\xF0\xA0\xAE\xB7,2\n" + repeated("A2,2\n", 10) + "\xE2\x82\xAC" "1,3\n"},
        PartsCase{"euro_signs_of_code_page_936_and_gb18030", {{"编号", 'N', 2}, {"说明", 'C', 4}},
                  repeated("1,\xD5\xC5\n", 10) + "2,\x80" "5\n3,\xA2\xE3" "6\n" + repeated("4,\xC0\xEE\n", 10)},
        // A misfit only where a reading in file order stopped counts: the notes come from before it.
        PartsCase{"notes_up_to_the_misfit", kPlain,
                  repeated("A1,1\n", 6) + "\xF0\xA0\xAE\xB7,2\n" + repeated("A1,1\n", 6) + "A2,1.234\n" +
                      repeated("A1,1\n", 6) + "\xF0\xA0\xAE\xB8,2\n"},
        PartsCase{"quoted_line_breaks_across_parts", {{"说明", 'M', 10}, {"编号", 'N', 3}},
                  "\"a\nb\",1\n\"\n\n\n\n\n\n\",2\n\"x\r\ny,\"\"z\"\"\",3\n" + repeated("plain,4\n", 5)},
        PartsCase{"header_and_declared_types", kPlain, "编号,金额\n" + repeated("A1,2.5\n", 10),
                  "[t.txt]\nColNameHeader=True\nCol1=编号 Text Width 10\nCol2=金额 Long\n"},
        PartsCase{"values_past_the_fields", kPlain, repeated("A1,1,,\n", 10) + "A2,2,,x\n" + repeated("A3,3\n", 5)},
        PartsCase{"unclosed_quote_after_good_lines", kPlain, repeated("A1,1\n", 10) + "\"A2,2\nA3,3\n"},
        PartsCase{"misfit_before_an_unclosed_quote", kPlain, repeated("A1,1\n", 10) + "A2,0.125\n\"A3,3\nA4,4\n"},
        // Not UTF-8 from a byte well after the misfit (UTF-8's "ééé", GB18030's "脙漏脙"): the file is
        // GB18030, and the value named as that reads it.
        PartsCase{"misfit_before_bytes_that_are_not_utf8", kPlain,
                  repeated("A1,1\n", 10) + "\xC3\xA9\xC3\xA9\xC3\xA9,1\n" + repeated("A2,2\n", 10) + "\xD5\xC5,3\n"},
        PartsCase{"fixed_width", {{"ID", 'C', 3}, {"NAME", 'C', 6}, {"PAY", 'N', 8, 2}},
                  "001张三  1200.5\n002李四丰 -3\n\n003     0\n",
                  "[t.txt]\nFormat=FixedLength\nCharacterSet=65001\nCol1=id Text Width 3\nCol2=name Text Width 3\n"
                  "Col3=pay Double Width 7\n"},
        PartsCase{"empty_file", kPlain, ""}),
    [](const testing::TestParamInfo<PartsCase>& param) { return std::string(param.param.name); });

// A file changed between the passes, in place or at its end: the error of
// the first part it tells in (the value no longer fitting its field, named as
// a misfit of the first pass would be, or the file's change), and no output.
TEST(LikeRouteChanged, FailsNamingTheChangeAndWritesNothing) {
  constexpr int kRecords = 3000;
  constexpr int kChanged = 2500;  // in a later part than the first
  struct Change {
    const char* name;
    bool inPlace;         // else appended
    std::string bytes;    // over the changed record's value, or after the last line
    std::int64_t line;
    std::int64_t column;
    std::string problem;  // part of the error's words
  };
  const Change changes[] = {
      {"value_no_longer_fits", true, "1.2345", kChanged, 2, "有 4 位小数"},
      {"record_added", false, "A9,9\n", 0, 0, "文件在转换过程中被改动，请重新转换"},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    TempDir data, out;
    data.write("tpl.dbf", templateBytes(kPlain));
    std::string bytes;
    std::size_t changedAt = 0;
    for (int i = 1; i <= kRecords; ++i) {
      if (i == kChanged) changedAt = bytes.size() + 3;  // "A25," then its value
      bytes += "A" + std::to_string(i % 100) + "," + std::to_string(i) + ".5\n";
    }
    const std::string path = data.write("t.txt", bytes);
    bool changed = false;
    auto progress = [&](const Progress& p) {
      if (changed || p.stage != Stage::Reading || p.done != static_cast<std::int64_t>(bytes.size())) return;
      changed = true;
      std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
      file.seekp(change.inPlace ? static_cast<std::streamoff>(changedAt) : 0, change.inPlace ? std::ios::beg : std::ios::end);
      file.write(change.bytes.data(), static_cast<std::streamsize>(change.bytes.size()));
    };
    try {
      const TableTemplate table = TableTemplate::read(data.file("tpl.dbf"));
      convert::convertLikeTemplate(table, ConversionRequest{data.folder(), "t.txt", out.folder(), "t", false}, progress,
                                   4096);
      ADD_FAILURE() << "a changed file must fail the conversion";
    } catch (const FileError& e) {
      EXPECT_EQ(e.line(), change.line);
      EXPECT_EQ(e.column(), change.column);
      EXPECT_NE(e.problem().find(change.problem), std::string::npos) << e.what();
    }
    EXPECT_TRUE(changed);
    EXPECT_TRUE(std::filesystem::is_empty(out.folder()));
  }
}

std::string gbk(const std::string& utf8) {
  Gb18030 gb;
  std::string out;
  gb.encode(utf8, out);
  return out;
}

}  // namespace
