// The first pass in parts: however small the parts, the same columns, types,
// records and lines come out as from one pass in file order, and the same
// error; each part begins at a record, also where a quoted field holds line
// breaks across a part's end.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "error.h"
#include "file_system.h"
#include "text/part_reader.h"
#include "temp_dir.h"
#include "utf16_bytes.h"
#include "text/text_scan.h"

using namespace store;
using namespace store::text;
using testing_support::TempDir;
using testing_support::utf16le;

namespace {

struct ScanCase {
  const char* name;
  std::string bytes;
  bool header = false;
  Charset::Kind charset = Charset::Kind::Detect;
  char delimiter = ',';
};
void PrintTo(const ScanCase& c, std::ostream* os) { *os << c.name; }



// What a scan found, as one text: the columns, then every record read part by
// part from where the scan says each begins, with its line.
std::string summary(const std::string& path, const TextFormat& format, std::int64_t partBytes) {
  fs::File file = fs::File::openForReading(path);
  std::string out;
  try {
    Scan scan = scanFile(file, format, path, 2000, nullptr, {}, partBytes);
    out += "charset " + std::to_string(static_cast<int>(scan.charset.kind)) + " records " +
           std::to_string(scan.records) + "\n";
    for (const ColumnPlan& column : planColumns(scan)) out += column.name + " " + declaredTypeName(column.type) + "\n";
    for (const ColumnGuess& guess : scan.guesses) out += "why " + guess.whyText() + "\n";
    std::int64_t row = 1;
    for (const FilePart& part : scan.parts) {
      EXPECT_EQ(part.firstRow, row);
      PartReader reader(file, format, scan.charset, path, 2000, part.bytes, part.firstLine);
      if (part.header) reader.next();
      std::int64_t rows = 0;
      while (reader.next()) {
        ++rows;
        out += std::to_string(reader.record().line) + ":";
        for (const FieldView& field : reader.record().fields) out += "[" + std::string(field.text) + "]";
        out += "\n";
      }
      EXPECT_EQ(rows, part.rows);
      EXPECT_FALSE(reader.endedInsideQuotes());
      row += rows;
    }
  } catch (const Error& e) {
    out += std::string("error: ") + e.what();
  }
  return out;
}

class PartedScan : public testing::TestWithParam<ScanCase> {};

TEST_P(PartedScan, PartsOfAnySizeFindWhatOnePassFinds) {
  const ScanCase& c = GetParam();
  TempDir dir;
  const std::string path = dir.write("a.txt", c.bytes);
  TextFormat format;
  format.header = c.header;
  format.charset.kind = c.charset;
  format.delimiter = c.delimiter;
  const std::string whole = summary(path, format, 0);
  for (std::int64_t partBytes : {1, 2, 3, 5, 8, 13, 64})
    EXPECT_EQ(summary(path, format, partBytes), whole) << "parts of " << partBytes << " bytes";
}

INSTANTIATE_TEST_SUITE_P(
    Files, PartedScan,
    testing::Values(
        ScanCase{"plain", "1,a,2024-01-05\n22,bb,2024/2/9\n-3,ccc,2024-12-31\n0,,1999-01-01\n"},
        ScanCase{"decimals_then_text", "1.5,x\n20,y\n0.25,z\nabc,w\n7,v\n"},
        ScanCase{"quoted_line_breaks", "\"a\nb\nc\",1\n\"\n\n\",2\n\"x\"\"\ny\",3\nplain,4\n\"end\n\"\n"},
        ScanCase{"crlf_and_blank_lines", "a,1\r\n\r\n\r\nb,2\r\n\"q\r\nr\",3\r\n\n\nc,4"},
        ScanCase{"header", "\n\n名称,金额\n甲,1.50\n乙,2\n", true},
        ScanCase{"gbk", std::string("\xBC\xD7,1\n\xD2\xD2,2\n\xB1\xFB,3\n", 15)},
        ScanCase{"utf16", utf16le(u"甲,1\n乙,2\n丙,3\r\n丁,4\n")},
        ScanCase{"tabs", "a\t1\nb\t2\n", false, Charset::Kind::Detect, '\t'},
        ScanCase{"unclosed_quote", "a,1\nb,2\n\"c,3\nd,4\n"},
        ScanCase{"bad_utf8_in_utf8_file", "a,1\nb,2\n\xFF,3\n", false, Charset::Kind::Utf8},
        ScanCase{"nul_late", std::string("a,1\nb,2\nc\0,3\n", 12)},
        ScanCase{"ctrl_z_ends_the_file", "a,1\nb,2\nc,3\n\x1A"},
        ScanCase{"ctrl_z_ends_the_last_line", "a,1\n\x1A,2\nc,3\x1A"},
        ScanCase{"euro_bytes_in_gbk", "\x80" "1,1\n\xBC\xD7\x80,2\n\xA2\xE3,3\n\x80\n", false, Charset::Kind::Gb18030},
        // Why a column of numbers or dates stays text, with the line of the value that kept it.
        ScanCase{"leading_zero_late", "1,2024-01-05\n\n2,2024-01-06\n\"3\n\",2024-01-07\n007,2024-02-30\n5,2024-01-09\n6,x\n"}),
    [](const testing::TestParamInfo<ScanCase>& param) { return std::string(param.param.name); });

// The encoding comes from the whole file, however far into it the byte that
// decides lies: a UTF-8 character cut by the look at the file's start is no
// fault, and a GBK byte late in the file still makes it GB18030.
TEST(PartedScan, TheEncodingIsTheWholeFilesWhereverItShows) {
  const std::string filler(70000, 'a');  // past the first look, which is 64 KiB
  const std::string gbk = "\xBC\xD7";    // 甲 in GBK, no UTF-8
  struct EncodingCase {
    const char* name;
    std::string bytes;
    Charset::Kind found;
  };
  const std::vector<EncodingCase> cases{
      {"gbk_first", gbk + ",1\n" + filler + ",2\n", Charset::Kind::Gb18030},
      {"gbk_late", filler + ",1\n" + gbk + ",2\n", Charset::Kind::Gb18030},
      {"utf8_cut_by_the_look", std::string(65535, 'a') + "工,1\n" + filler + "\n", Charset::Kind::Utf8},
      {"utf8", "甲,1\n" + filler + "\n", Charset::Kind::Utf8},
  };
  for (const EncodingCase& c : cases) {
    TempDir dir;
    const std::string path = dir.write("a.txt", c.bytes);
    fs::File file = fs::File::openForReading(path);
    for (std::int64_t partBytes : {kPartBytes, std::int64_t{4096}})
      EXPECT_EQ(scanFile(file, TextFormat{}, path, 2000, nullptr, {}, partBytes).charset.kind, c.found)
          << c.name << ", parts of " << partBytes;
  }
}

// An error late in the file names its true line and record, not ones counted from its part's start.
TEST(PartedScan, ADeclaredTypeMisfitNamesItsLineAndRecord) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 200; ++i) text += std::to_string(i) + "\n" + (i % 7 == 0 ? "\n" : "");
  text += "x\n";
  const std::string path = dir.write("a.txt", text);
  TextFormat format;
  DeclaredColumn column;
  column.name = "n";
  column.type = ColumnType{ColumnKind::Integer};
  column.typeName = "Long";
  column.minimum = -100000;
  column.maximum = 100000;
  format.columns.push_back(column);
  fs::File file = fs::File::openForReading(path);
  for (std::int64_t partBytes : {0, 16, 100}) {
    try {
      scanFile(file, format, path, 2000, nullptr, {}, partBytes);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.line(), 200 + 200 / 7 + 1);
      EXPECT_NE(std::string(e.what()).find("第 201 条记录"), std::string::npos) << e.what();
    }
  }
}

// The numbers of a Double column that together need more than a dBASE N
// field holds name the same value however the file is cut into parts: the
// first that, with those before it, needs more.
TEST(PartedScan, ADoubleColumnTooWideTogetherNamesTheSameValue) {
  TempDir dir;
  std::string text;
  for (int i = 1; i <= 200; ++i)
    text += i == 40 ? "123456789012345\n" : i == 150 ? "0.000001\n" : i == 170 ? "0.0000001\n" : "1.5\n";
  const std::string path = dir.write("a.txt", text);
  TextFormat format;
  DeclaredColumn column;
  column.name = "x";
  column.type = ColumnType{ColumnKind::Double};
  column.typeName = "Double";
  column.largest = 1.7976931348623157e308;
  format.columns.push_back(column);
  fs::File file = fs::File::openForReading(path);
  for (std::int64_t partBytes : {0, 16, 100}) {
    try {
      scanFile(file, format, path, 2000, nullptr, {}, partBytes);
      ADD_FAILURE() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ(e.line(), 150);
      EXPECT_EQ(e.value(), "0.000001");
      EXPECT_NE(std::string(e.what()).find("第 150 条记录"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find("需要 22 位"), std::string::npos) << e.what();
    }
  }
}

}  // namespace
