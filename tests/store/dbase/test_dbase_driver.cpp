// The dBASE IV driver: fields from declared types and data, the bytes of the
// .dbf and .dbt, the format's limits, and a round trip from a text file.
// Every output is read back by dbfread and ogrinfo as well.

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "engine.h"
#include "error.h"
#include "export_workspace.h"

namespace {

using namespace store;
using namespace testing_support;

// Builds a table T from SQL in a fresh Workspace, exports it, and compares the output folder with
// results written out by hand. One parameterised suite checks successful exports against raw bytes
// and two outside readers; the other checks that a refused table raises Error and leaves no file.
// Their cases come from functions returning vectors, so wide tables can be generated in loops. The
// remaining tests spell out a whole .dbf and .dbt, then start from a text file instead of SQL.
struct ExportCase {
  std::string name;
  std::string sql;                   // makes the table T
  // Space-separated name:type:width:scale. The test looks for :M: in this string to decide whether
  // a .dbt and the memo form of the first byte are expected.
  std::string fields;                // as dbfread sees them
  std::vector<std::string> records;  // raw bytes; empty when the values say enough
  // End each record with a newline: the newlines are counted to get the row count the export must
  // return.
  std::string values;                // dbfread's records, one JSON line each
};
void PrintTo(const ExportCase& c, std::ostream* os) { *os << c.name; }


// Where the declaration gives no width, the data does: 1, -20 and 300 need three characters, hence
// N:3:0. In the long texts, hex(zeroblob(254)) gives 254 pairs of 00 and replace turns each pair
// into one x, so the value is exactly 254 long and its 255-long neighbour is the first size to
// become a memo.
std::vector<ExportCase> exportCases() {
  std::vector<ExportCase> cases = {
      {"IntegerRightAligned", "CREATE TABLE T(a INTEGER); INSERT INTO T VALUES(1),(-20),(NULL),(300);",
       "a:N:3:0", {"  1", "-20", "   ", "300"}, "[1]\n[-20]\n[null]\n[300]\n"},
      {"DecimalKeepsItsScale", "CREATE TABLE T(m DECIMAL(8,2)); INSERT INTO T VALUES(1.5),(-0.25),(12345.6),(3),(NULL);",
       "m:N:8:2", {"    1.50", "   -0.25", "12345.60", "    3.00", "        "},
       "[1.5]\n[-0.25]\n[12345.6]\n[3.0]\n[null]\n"},
      {"DoubleInShortestForms", "CREATE TABLE T(d DOUBLE); INSERT INTO T VALUES(0.1),(2.5),(-3);",
       "d:N:4:1", {" 0.1", " 2.5", "-3.0"}, "[0.1]\n[2.5]\n[-3.0]\n"},
      {"DoubleTooWideIsText", "CREATE TABLE T(d DOUBLE); INSERT INTO T VALUES(1e25),(0.5);",
       "d:C:5:0", {"1e+25", "0.5  "}, "[\"1e+25\"]\n[\"0.5\"]\n"},
      // A fraction in an INTEGER column stays a number: N with the scale it needs.
      {"FractionInIntegerColumn", "CREATE TABLE T(i INTEGER); INSERT INTO T VALUES(2),(2.5);",
       "i:N:3:1", {"2.0", "2.5"}, "[2.0]\n[2.5]\n"},
      {"TextInNumberColumn", "CREATE TABLE T(i INTEGER); INSERT INTO T VALUES(1),('abc');",
       "i:C:3:0", {"1  ", "abc"}, "[\"1\"]\n[\"abc\"]\n"},
      {"Date", "CREATE TABLE T(d DATE); INSERT INTO T VALUES('2024-01-02'),(NULL);",
       "d:D:8:0", {"20240102", "        "}, "[\"2024-01-02\"]\n[null]\n"},
      {"ImpossibleDateIsText", "CREATE TABLE T(d DATE); INSERT INTO T VALUES('2023-02-30'),('2024-02-29');",
       "d:C:10:0", {}, "[\"2023-02-30\"]\n[\"2024-02-29\"]\n"},
      {"TextWidthInGb18030Bytes",
       "CREATE TABLE T(s TEXT); INSERT INTO T VALUES('ab'),('工资'),(''),(NULL),('€'),('𠀀');",
       "s:C:4:0", {"ab  ", "\xB9\xA4\xD7\xCA", "    ", "    ", "\xA2\xE3  ", "\x95\x32\x82\x36"},
       "[\"ab\"]\n[\"工资\"]\n[\"\"]\n[\"\"]\n[\"€\"]\n[\"𠀀\"]\n"},
      {"EmptyTextColumnIsOneWide", "CREATE TABLE T(s TEXT); INSERT INTO T VALUES(NULL),('');",
       "s:C:1:0", {" ", " "}, "[\"\"]\n[\"\"]\n"},
      {"DeclaredTextWidth", "CREATE TABLE T(s TEXT(6)); INSERT INTO T VALUES('ab');", "s:C:6:0", {"ab    "},
       "[\"ab\"]\n"},
      {"TextOver254IsMemo",
       "CREATE TABLE T(a TEXT, b TEXT); INSERT INTO T VALUES(replace(hex(zeroblob(254)),'00','x'),"
       " replace(hex(zeroblob(255)),'00','y'));",
       "a:C:254:0 b:M:10:0", {repeated('x', 254) + "         1"},
       "[\"" + repeated('x', 254) + "\", \"" + repeated('y', 255) + "\"]\n"},
      {"Memo", "CREATE TABLE T(m MEMO); INSERT INTO T VALUES('short'),(NULL),(''),('第二条');",
       "m:M:10:0", {"         1", "          ", "          ", "         2"},
       "[\"short\"]\n[null]\n[null]\n[\"第二条\"]\n"},
      {"Logical", "CREATE TABLE T(b LOGICAL); INSERT INTO T VALUES(1),(0),(NULL);", "b:L:1:0", {"T", "F", " "},
       "[true]\n[false]\n[null]\n"},
      {"OtherLogicalIsText", "CREATE TABLE T(b LOGICAL); INSERT INTO T VALUES(1),(2);", "b:C:1:0", {"1", "2"},
       "[\"1\"]\n[\"2\"]\n"},
      {"NamesCutAndMadeUnique",
       "CREATE TABLE T(\"客户名称编号A\" INTEGER, \"客户名称编号B\" INTEGER, abcdefghijkl INTEGER,"
       " \"ABCDEFGHIJxx\" INTEGER, \"a工资表格式化\" INTEGER, \"\" INTEGER); INSERT INTO T VALUES(1,2,3,4,5,6);",
       "客户名称编:N:1:0 客户名称1:N:1:0 abcdefghij:N:1:0 ABCDEFGHI1:N:1:0 a工资表格:N:1:0 F6:N:1:0",
       {}, "[1, 2, 3, 4, 5, 6]\n"},
      // A name that fits is never given to another column, whether cut or made up before it.
      {"WholeNamesKeptBeforeCutOnes",
       "CREATE TABLE T(abcdefghij1 INTEGER, abcdefghij INTEGER, \"\" INTEGER, F3 INTEGER); INSERT INTO T VALUES(1,2,3,4);",
       "abcdefghi1:N:1:0 abcdefghij:N:1:0 F31:N:1:0 F3:N:1:0", {}, "[1, 2, 3, 4]\n"},
  };

  // Twenty texts of 250 bytes make a 5001-byte record: the five leftmost of
  // the widest fields move to the memo file, and the record is 3801 bytes.
  ExportCase wide{"RecordOver4000MovesWidestToMemo", "CREATE TABLE T(", "", {}, "["};
  std::string insert = "INSERT INTO T VALUES(";
  for (int i = 1; i <= 20; ++i) {
    // Letters run from b to u, a different one per column, so a memo number pointing at the wrong
    // text shows in the values read back.
    std::string value = repeated(static_cast<char>('a' + i), 250);
    wide.sql += (i > 1 ? ", c" : "c") + std::to_string(i) + " TEXT";
    insert += (i > 1 ? ", '" : "'") + value + "'";
    // Moving a field to the memo file swaps 250 bytes for a 10-byte block number and saves 240.
    // Four moves would leave 5001 - 960 = 4041, still over 4000, so a fifth is needed.
    wide.fields += (i > 1 ? " c" : "c") + std::to_string(i) + (i <= 5 ? ":M:10:0" : ":C:250:0");
    wide.values += (i > 1 ? ", \"" : "\"") + value + "\"";
  }
  wide.sql += "); " + insert + ");";
  wide.values += "]\n";
  cases.push_back(wide);
  return cases;
}

class ExportCases : public testing::TestWithParam<ExportCase> {};

TEST_P(ExportCases, FieldsRecordsAndIndependentReaders) {
  const ExportCase& c = GetParam();
  Workspace ws;
  ws.sql(c.sql);
  const auto rows = static_cast<std::int64_t>(std::count(c.values.begin(), c.values.end(), '\n'));
  EXPECT_EQ(ws.exportTable(), rows);

  const std::string dbf = ws.path("T.dbf");
  const std::string bytes = readFile(dbf);
  const bool memo = c.fields.find(":M:") != std::string::npos;
  // The cast matters where char is signed: 0x8B would otherwise compare as a negative number.
  EXPECT_EQ(static_cast<unsigned char>(bytes[0]), memo ? 0x8B : 0x03);
  EXPECT_EQ(static_cast<unsigned char>(bytes[29]), 0x7A);
  EXPECT_EQ(bytes.back(), '\x1A');
  if (!c.records.empty()) {
    EXPECT_EQ(rawRecords(bytes), c.records);
  }
  EXPECT_EQ(dbfread(dbf), c.fields + "\n" + c.values);
  expectOgrReads(dbf, rows);
  // The whole folder listing is compared, so a .dbt without a memo field, or a leftover working
  // file, fails the case too.
  std::vector<std::string> expected{"T.dbf"};
  if (memo) expected.push_back("T.dbt");
  EXPECT_EQ(ws.outFiles(), expected);
}

INSTANTIATE_TEST_SUITE_P(Driver, ExportCases, testing::ValuesIn(exportCases()),
                         [](const auto& param) { return param.param.name; });

struct RefusedCase {
  std::string name;
  std::string sql;
  std::vector<std::string> said;  // parts of the message besides the file
};
void PrintTo(const RefusedCase& c, std::ostream* os) { *os << c.name; }


std::vector<RefusedCase> refusedCases() {
  std::string many = "CREATE TABLE T(", wide = "CREATE TABLE T(", values = "INSERT INTO T VALUES(";
  for (int i = 1; i <= 256; ++i) many += (i > 1 ? ", c" : "c") + std::to_string(i) + " INTEGER";
  // 255 columns stay within the field limit, so the record length is what gets refused. A value is
  // a minus sign and 19 digits; with the deletion flag, 199 columns take 3981 bytes and 200 take
  // 4001.
  for (int i = 1; i <= 255; ++i) {
    wide += (i > 1 ? ", c" : "c") + std::to_string(i) + " INTEGER";
    values += i > 1 ? ", -1000000000000000000" : "-1000000000000000000";
  }
  return {
      {"MoreThan255Fields", many + ");", {"255", "c256"}},
      // 199 twenty-character numbers fit in 4000 bytes; the 200th does not.
      {"NumbersOver4000Bytes", wide + "); " + values + ");", {"4000", "c200"}},
      {"TextLongerThanDeclared", "CREATE TABLE T(a INTEGER, s TEXT(3)); INSERT INTO T VALUES(1,'abc'),(2,'abcd');",
       {"第 2 行", "第 2 列", "abcd", "3 字节"}},
      {"Blob", "CREATE TABLE T(b); INSERT INTO T VALUES(x'00ff');", {"二进制"}},
      {"NotUtf8", "CREATE TABLE T(s TEXT); INSERT INTO T VALUES(CAST(x'ff41' AS TEXT));", {"UTF-8", "第 1 行"}},
  };
}

class RefusedCases : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedCases, NameTheFileAndLeaveNothing) {
  const RefusedCase& c = GetParam();
  Workspace ws;
  ws.sql(c.sql);
  try {
    ws.exportTable();
    // FAIL returns from the test body at once, so the folder check below is reached only after an
    // Error was caught.
    FAIL() << "export must fail";
  } catch (const Error& e) {
    std::string message = e.what();
    EXPECT_NE(message.find(ws.path("T.dbf")), std::string::npos) << message;
    for (const auto& part : c.said) EXPECT_NE(message.find(part), std::string::npos) << part << " / " << message;
  }
  // TextLongerThanDeclared fails on its second row, after a good first one; nothing of that good
  // row may remain.
  EXPECT_TRUE(ws.outFiles().empty());
}

INSTANTIATE_TEST_SUITE_P(Driver, RefusedCases, testing::ValuesIn(refusedCases()),
                         [](const auto& param) { return param.param.name; });

// The header date is three binary bytes: years since 1900, month, day. 5 March 2024 gives 124, 3,
// 5; tm_mon counts from 0, hence the + 1.
std::string todayBytes() {
  std::time_t now = std::time(nullptr);
  std::tm t{};
#ifdef _WIN32
  localtime_s(&t, &now);
#else
  localtime_r(&now, &t);
#endif
  return {static_cast<char>(t.tm_year), static_cast<char>(t.tm_mon + 1), static_cast<char>(t.tm_mday)};
}

// One 32-byte field descriptor laid over zeros, so the bytes not set here are expected to be zero
// in the file. Keep names to 10 bytes, or the zero that ends them before the type byte is lost.
std::string descriptor(const std::string& name, char type, int width, int scale) {
  std::string d(32, '\0');
  d.replace(0, name.size(), name);
  d[11] = type;
  d[16] = static_cast<char>(width);
  d[17] = static_cast<char>(scale);
  return d;
}

TEST(DbfBytes, HeaderDescriptorsRecordsAndEndByte) {
  Workspace ws;
  ws.sql("CREATE TABLE T(n DECIMAL(3,1), s TEXT, d DATE, b LOGICAL);"
         "INSERT INTO T VALUES(7.5,'工','2024-03-05',1),(NULL,NULL,NULL,NULL);");
  EXPECT_EQ(ws.exportTable(), 2);
  // After the date come little-endian numbers: 2 records, a header of 0xA1 = 161 bytes (32 + 4 *
  // 32 + the 0x0D), records of 0x0F = 15 (deletion flag + 3 + 2 + 8 + 1). The explicit string
  // lengths keep zero bytes that would otherwise end the literal. The literal is split before the
  // date because a hex escape would swallow its digits. The row of NULLs is 15 spaces, flag
  // included.
  std::string expected = std::string("\x03", 1) + todayBytes() + std::string("\x02\0\0\0\xA1\0\x0F\0", 8) +
                         std::string(17, '\0') + std::string("\x7A\0\0", 3) + descriptor("n", 'N', 3, 1) +
                         descriptor("s", 'C', 2, 0) + descriptor("d", 'D', 8, 0) + descriptor("b", 'L', 1, 0) +
                         "\x0D" + " 7.5\xB9\xA4" "20240305T" + std::string(15, ' ') + "\x1A";
  EXPECT_EQ(readFile(ws.path("T.dbf")), expected);
}

TEST(DbtBytes, EntriesInWholeBlocks) {
  Workspace ws;
  ws.sql("CREATE TABLE T(m MEMO); INSERT INTO T VALUES('ab'),(NULL),(replace(hex(zeroblob(510)),'00','x')),('c');");
  EXPECT_EQ(ws.exportTable(), 4);
  // The length counts the 8 bytes before the text but not the two 0x1F after it: 510 characters
  // give 518, stored as 06 02 00 00. With the end bytes that entry is 520 long, past 512, so it
  // takes two blocks, while ab needs 12 bytes and takes one.
  auto block = [](const std::string& text, std::size_t blocks) {
    std::string b = std::string("\xFF\xFF\x08\x00", 4);
    std::uint32_t length = static_cast<std::uint32_t>(text.size() + 8);
    for (int i = 0; i < 4; ++i) b += static_cast<char>((length >> (8 * i)) & 0xFF);
    b += text + "\x1F\x1F";
    b.resize(512 * blocks, '\0');
    return b;
  };
  std::string header(512, '\0');
  // Block 0 is this header; the entries occupy block 1, blocks 2 and 3, and block 4.
  header[0] = 5;  // next free block
  header[8] = 'T';
  header[21] = 2;  // 512-byte blocks
  EXPECT_EQ(readFile(ws.path("T.dbt")), header + block("ab", 1) + block(repeated('x', 510), 2) + block("c", 1));
  // A record holds the first block of its entry, right-aligned in 10 characters. The NULL stays
  // blank and uses no block.
  EXPECT_EQ(rawRecords(readFile(ws.path("T.dbf"))),
            (std::vector<std::string>{"         1", "          ", "         2", "         4"}));
  EXPECT_EQ(dbfread(ws.path("T.dbf")), "m:M:10:0\n[\"ab\"]\n[null]\n[\"" + repeated('x', 510) + "\"]\n[\"c\"]\n");
}


// A varied file through the import statement and the export statement comes
// back value for value, memo texts included.
TEST(RoundTrip, TextFileToDbfKeepsEveryValue) {
  Workspace ws;
  const std::string source = std::string(TXT2DBF_FIXTURES) + "/dbase/roundtrip.txt";
  ws.connection().execute("Select * Into T From [Text;HDR=No;FMT=Delimited;Database=" + std::string(TXT2DBF_FIXTURES) +
                          "/dbase/].roundtrip.txt");
  EXPECT_EQ(ws.exportTable(), 6);
  // Starts as a failure, so a run that sets no status cannot pass for success.
  int status = -1;
  std::string output = run(std::string(TXT2DBF_PYTHON) + " " + TXT2DBF_TOOLS + "/compare_roundtrip.py " + source +
                               " " + ws.path("T.dbf") + " utf-8",
                           status);
  EXPECT_EQ(status, 0) << output;
  // The exact line also pins the types the import and export reached from the text, and the names
  // F1 to F8 given to columns without a header.
  EXPECT_EQ(output, "rows 6 fields F1:N F2:C F3:C F4:N F5:D F6:C F7:C F8:M\n");
  expectOgrReads(ws.path("T.dbf"), 6, "欧阳娜娜");
}


}  // namespace
