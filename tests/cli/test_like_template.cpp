// Fixed layouts for receiving systems, run as a user runs the converter:
// --like TEMPLATE.dbf against files that fit and files that miss in each
// way, --describe on the type rules' cases, and the notes a conversion
// prints (and -q silences).

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"
#include "dbf_template.h"
#include "export_workspace.h"

using testing_support::CliSandbox;
using testing_support::descriptorsOf;
using testing_support::readDbf;
using testing_support::readFile;
using testing_support::TemplateField;
using testing_support::templateBytes;

namespace {

// A payroll upload: names of 10 GB18030 bytes, N with 0, 2 and 4 decimals, D, L and M.
const std::vector<TemplateField> kPayroll = {
    {"工号", 'C', 6},          {"职工姓名", 'C', 8},     {"身份证号码", 'C', 18},
    {"应发工资", 'N', 12, 2},  {"人数", 'N', 5, 0},      {"社保比例", 'N', 10, 4},
    {"发放日期", 'D', 8},      {"在职", 'L', 1},         {"备注说明", 'M', 10}};
// N(8,2) keeps one byte for the point and two for decimals, leaving 8 - 1 - 2 = 5 for the integer
// part. A minus sign takes one of those, so 99999.99 and -9999.99 are the widest values that fit.
const std::vector<TemplateField> kPlain = {{"编号", 'C', 4}, {"金额", 'N', 8, 2}};
// N(3,0) stores no point, so all three bytes can hold digits: 999 would fit, and 1234 is one digit
// too long.
const std::vector<TemplateField> kDated = {{"编号", 'C', 4}, {"日期", 'D', 8}, {"在职", 'L', 1}, {"人数", 'N', 3, 0}};
const std::vector<TemplateField> kFloat = {{"RATE", 'F', 10, 3}};

struct FitCase {
  std::string name;
  std::vector<TemplateField> fields;
  std::string text;     // UTF-8 source
  // Numbers appear as Python prints them: in a field with decimals 100.00 comes back as 100.0, in
  // one without them 3 stays 3. Blank fields are empty between the bars.
  std::string records;  // as dbfread reads them, "v1|v2|..." per line
  bool memo;            // a .dbt is written beside the table
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on failure,
// instead of a dump of the struct's bytes.
void PrintTo(const FitCase& c, std::ostream* os) { *os << c.name; }

class LikeFits : public testing::TestWithParam<FitCase> {};

TEST_P(LikeFits, TakesTheTemplatesLayoutAndEveryValue) {
  const FitCase& c = GetParam();
  CliSandbox box;
  // The version byte has to agree with the fields: 0x8B marks a dBASE IV table with a memo file,
  // 0x03 a table without one.
  const std::string tpl = templateBytes(c.fields, c.memo ? 0x8B : 0x03);
  box.write("tpl.dbf", tpl);
  box.write("gz.txt", c.text);
  auto r = box.run({"--like", "tpl.dbf", "gz.txt"});
  // Stops the case on failure, because the checks below index into the header of a table that must
  // exist.
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string dbf = readFile(box.data("gz.dbf"));
  // The descriptors are the template's, byte for byte.
  EXPECT_EQ(descriptorsOf(dbf, c.fields.size()), descriptorsOf(tpl, c.fields.size()));
  EXPECT_EQ(static_cast<unsigned char>(dbf[0]), c.memo ? 0x8B : 0x03);
  // Byte 29 of a .dbf header is the code page mark; 0x7A stands for code page 936, which readers
  // use to decode the text.
  EXPECT_EQ(static_cast<unsigned char>(dbf[29]), 0x7A);
  EXPECT_EQ(std::filesystem::exists(box.data("gz.dbt")), c.memo);
  EXPECT_EQ(readDbf(box.data("gz.dbf")), c.records);
  // The expected record count is the number of newlines in c.records, so a new case must end each
  // record with one and keep newlines out of its values.
  testing_support::expectOgrReads(box.data("gz.dbf"), std::count(c.records.begin(), c.records.end(), '\n'));
  EXPECT_EQ(readFile(box.data("tpl.dbf")), tpl) << "the template was changed";
}

// Surplus values are accepted while they are empty: in TrailingDelimiters the line "A2,,F,2,,\"\""
// has six values for four fields, the last two empty. Zeros at the end of a fraction do not count
// as decimals either, so 12.340 fits two decimals. LikeMisses holds the counterparts that must
// fail.
INSTANTIATE_TEST_SUITE_P(
    Cli, LikeFits,
    testing::Values(
        FitCase{"WholePayroll", kPayroll,
                "000123,张三,110101199003078888,12.5,3,0.1234,2024-01-31,是,补发一月\n",
                "000123|张三|110101199003078888|12.5|3|0.1234|2024-01-31|True|补发一月\n", true},
        FitCase{"ShortRecordLeavesTheRestBlank", kPayroll, "000124,李四\n", "000124|李四|||||||\n", true},
        FitCase{"SpacesAroundNumbersAndDates", kPayroll, "000125,王五,, -12 , 0 , 1 , 2024/2/5 , N ,\n",
                "000125|王五||-12.0|0|1.0|2024-02-05|False|\n", true},
        FitCase{"LogicalWords", kDated, "A1,,T,1\nA2,,F,2\nA3,,Y,3\nA4,,N,4\nA5,,1,5\nA6,,0,6\nA7,,是,7\nA8,,否,8\n",
                "A1||True|1\nA2||False|2\nA3||True|3\nA4||False|4\nA5||True|5\nA6||False|6\nA7||True|7\nA8||False|8\n",
                false},
        FitCase{"WidestValues", kPlain, "张三,99999.99\nAB,-9999.99\n\"\",\n", "张三|99999.99\nAB|-9999.99\n|\n", false},
        FitCase{"FloatField", kFloat, "1.5\n-0.125\n", "1.5\n-0.125\n", false},
        // As banks', tax and social insurance systems' exports write them.
        FitCase{"EightDigitDates", kDated, "A1,20241220\nA2,20240229\nA3, 20000101 \n",
                "A1|2024-12-20||\nA2|2024-02-29||\nA3|2000-01-01||\n", false},
        FitCase{"TrailingDelimiters", kDated, "A1,20241220,T,1,\nA2,,F,2,,\"\"\nA3\n",
                "A1|2024-12-20|True|1\nA2||False|2\nA3|||\n", false},
        FitCase{"TrailingFractionZeros", kPlain, "A1,12.340\nA2,100.00\nA3,-0.500\n", "A1|12.34\nA2|100.0\nA3|-0.5\n",
                false},
        FitCase{"LogicalWordsInAnyCase", kDated, "A1,,t\nA2,,f\nA3,,y\nA4,,n\nA5,,true\nA6,,FALSE\nA7,,Yes\nA8,,no\n",
                "A1||True|\nA2||False|\nA3||True|\nA4||False|\nA5||True|\nA6||False|\nA7||True|\nA8||False|\n", false}),
    [](const testing::TestParamInfo<FitCase>& p) { return p.param.name; });

TEST(Like, PadsFractionsAndAlignsNumbersRight) {
  CliSandbox box;
  box.write("tpl.dbf", templateBytes(kPlain));
  box.write("gz.txt", "A001,12.5\n");
  ASSERT_EQ(box.run({"--like", "tpl.dbf", "gz.txt"}).status, 0);
  const std::string dbf = readFile(box.data("gz.dbf"));
  // The fixed header has 32 bytes, each field descriptor 32 more, and one terminator byte follows:
  // 32 + 64 + 1 = 97 for the two fields of kPlain. The first record starts there.
  const std::size_t header = 32 + 32 * kPlain.size() + 1;
  // One record of 1 + 4 + 8 = 13 bytes: a space as the deletion flag, "A001", then 12.5 padded to
  // "12.50" behind three spaces. The substring runs to the end of the file, so this also proves
  // that nothing follows the 0x1A end mark.
  EXPECT_EQ(dbf.substr(header), std::string(" A001   12.50") + '\x1A');
}

struct MissCase {
  std::string name;
  std::vector<TemplateField> fields;
  std::string text;
  // Starts right after the closing quotation mark of the file name, so it opens with the line and
  // column or, when there are too many values, with the line alone.
  std::string message;  // the whole error line on stderr
};

void PrintTo(const MissCase& c, std::ostream* os) { *os << c.name; }

class LikeMisses : public testing::TestWithParam<MissCase> {};

TEST_P(LikeMisses, NamesTheValueAndWritesNothing) {
  const MissCase& c = GetParam();
  CliSandbox box;
  box.write("tpl.dbf", templateBytes(c.fields));
  box.write("gz.txt", c.text);
  auto r = box.run({"--like", "tpl.dbf", "gz.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  // The error names the source by its resolved absolute path, which differs from box.data() where
  // the temporary folder is reached through a link. canonical() needs an existing file, so it
  // comes after the write.
  const std::string source = std::filesystem::canonical(box.data("gz.txt")).string();
  EXPECT_EQ(r.err, "转换“gz.txt”失败：文件“" + source + "”" + c.message + "\n");
  EXPECT_FALSE(std::filesystem::exists(box.data("gz.dbf")));
  EXPECT_FALSE(std::filesystem::exists(box.data("gz.dbt")));
  // The two entries are tpl.dbf and gz.txt. Counting everything also catches a leftover temporary
  // file whose name the checks above would not know.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(box.data()), std::filesystem::directory_iterator()), 2)
      << "something was left beside the source";
}

// Widths count GB18030 bytes, so three Chinese characters make 6 and miss C(4). Zeros at the end
// are dropped before decimals are counted: 1.2340 has three and is refused, 100.50 has one and
// misses N(3,0). MisfitAfterGoodLines fails on its third line, which shows that two good records
// before it leave no partial table.
INSTANTIATE_TEST_SUITE_P(
    Cli, LikeMisses,
    testing::Values(
        MissCase{"TextLongerThanC", kPlain, "A0012,1\n",
                 "第 1 行，第 1 列：长 5 字节（GB18030），超过了模板字段“编号”C(4)的宽度 4 字节（不做截断）（值：“A0012”）"},
        MissCase{"ChineseCountsGb18030Bytes", kPlain, "张三李,1\n",
                 "第 1 行，第 1 列：长 6 字节（GB18030），超过了模板字段“编号”C(4)的宽度 4 字节（不做截断）（值：“张三李”）"},
        MissCase{"TooManyIntegerDigits", kPlain, "A1,123456\n",
                 "第 1 行，第 2 列：整数部分有 6 位，模板字段“金额”N(8,2)最多容纳 5 位（值：“123456”）"},
        MissCase{"SignTakesADigit", kPlain, "A1,-12345\n",
                 "第 1 行，第 2 列：整数部分有 5 位，模板字段“金额”N(8,2)最多容纳 4 位（负号占 1 位）（值：“-12345”）"},
        MissCase{"TooManyFractionDigits", kPlain, "A1,1.234\n",
                 "第 1 行，第 2 列：有 3 位小数，模板字段“金额”N(8,2)只有 2 位小数（不做舍入）（值：“1.234”）"},
        MissCase{"FractionInNZero", kDated, "A1,,T,1.5\n",
                 "第 1 行，第 4 列：有 1 位小数，模板字段“人数”N(3,0)只有 0 位小数（不做舍入）（值：“1.5”）"},
        MissCase{"TextInN", kPlain, "A1,12元\n", "第 1 行，第 2 列：不是数字，不能写入模板字段“金额”N(8,2)（值：“12元”）"},
        MissCase{"ThousandsSeparator", kPlain, "A1,\"1,234\"\n",
                 "第 1 行，第 2 列：不是数字，不能写入模板字段“金额”N(8,2)（值：“1,234”）"},
        MissCase{"LeadingZeroInN", kPlain, "A1,007\n",
                 "第 1 行，第 2 列：有前导零，写入模板字段“金额”N(8,2)会丢失（要保留前导零，模板的这个字段应为 C）（值：“007”）"},
        MissCase{"TextInD", kDated, "A1,2024-02-30\n", "第 1 行，第 2 列：不是日期，不能写入模板字段“日期”D（值：“2024-02-30”）"},
        MissCase{"NotALogical", kDated, "A1,,X\n",
                 "第 1 行，第 3 列：不是逻辑值（T、F、Y、N、TRUE、FALSE、YES、NO、1、0、是、否，字母不分大小写），不能写入模板字段“在职”L（值：“X”）"},
        MissCase{"MoreValuesThanFields", kDated, "A1,,T,1,多\n", "第 1 行：有 5 个值，多于模板的 4 个字段"},
        MissCase{"ValueAfterEmptyOnesBeyondTheFields", kDated, "A1,,T,1,,,多\n", "第 1 行：有 7 个值，多于模板的 4 个字段"},
        MissCase{"EightDigitsThatAreNoDay", kDated, "A1,20240230\n",
                 "第 1 行，第 2 列：不是日期，不能写入模板字段“日期”D（值：“20240230”）"},
        MissCase{"NonZeroDigitPastTheDecimals", kPlain, "A1,1.2340\n",
                 "第 1 行，第 2 列：有 3 位小数，模板字段“金额”N(8,2)只有 2 位小数（不做舍入）（值：“1.2340”）"},
        MissCase{"FractionOfNZeroAfterZeros", kDated, "A1,,T,100.50\n",
                 "第 1 行，第 4 列：有 1 位小数，模板字段“人数”N(3,0)只有 0 位小数（不做舍入）（值：“100.50”）"},
        MissCase{"MisfitAfterGoodLines", kDated, "A1,,T,1\nA2,,F,2\nA3,,T,1234\n",
                 "第 3 行，第 4 列：整数部分有 4 位，模板字段“人数”N(3,0)最多容纳 3 位（值：“1234”）"}),
    [](const testing::TestParamInfo<MissCase>& p) { return p.param.name; });

struct TemplateCase {
  std::string name;
  // The complete content of tpl.dbf, which may be cut short, empty or no table at all.
  std::string bytes;
  std::string message;  // after "txt2dbf-cli：文件“tpl.dbf”："
};

void PrintTo(const TemplateCase& c, std::ostream* os) { *os << c.name; }

// Names are the type letter and a number from 1, so they are unique and an error can be predicted.
// With 17 fields of C(250) the record is 1 + 17 * 250 = 4251 bytes, and the limit of 4000 is
// passed at C16, where 1 + 16 * 250 = 4001.
std::vector<TemplateField> manyFields(int count, char type, int width) {
  std::vector<TemplateField> fields;
  for (int i = 1; i <= count; ++i) fields.push_back({std::string(1, type) + std::to_string(i), type, width});
  return fields;
}

// Changes the version byte alone, so that a refusal can be put down to it. The argument must not
// be empty, since byte 0 is written without a check.
std::string withVersion(std::string bytes, unsigned char version) {
  bytes[0] = static_cast<char>(version);
  return bytes;
}

class BadTemplates : public testing::TestWithParam<TemplateCase> {};

TEST_P(BadTemplates, RefusedBeforeAnyFileIsRead) {
  const TemplateCase& c = GetParam();
  CliSandbox box;
  box.write("tpl.dbf", c.bytes);
  // The source does not exist on purpose: had the converter turned to it first, the error would
  // name missing.txt.
  auto r = box.run({"--like", "tpl.dbf", "missing.txt"});
  // Status 2 means the command as a whole was refused; a run in which a single file fails ends
  // with 1.
  EXPECT_EQ(r.status, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "txt2dbf-cli：文件“tpl.dbf”：" + c.message + "\n");
}

// Expected for anything that does not hold up as a table header: plain text, an empty file, a
// version byte not accepted, or a field list without its terminator.
const std::string kNotTable = "不是 dBASE 表（dBASE III/IV 或 FoxPro 格式的 .dbf），不能用作模板";

// For a C field the decimals byte is the high byte of the width, so CharacterTooWide gives 300 -
// 256 = 44 and 1, which reads as 44 + 256 = 300. NoTerminator keeps 32 + 64 bytes, ending just
// before the byte that closes the two descriptors. SameNameTwice shows that names are compared
// without regard to case.
INSTANTIATE_TEST_SUITE_P(
    Cli, BadTemplates,
    testing::Values(
        TemplateCase{"TextFile", "编号,金额\n1,2\n", kNotTable}, TemplateCase{"Empty", "", kNotTable},
        TemplateCase{"DbaseSeven", withVersion(templateBytes(kPlain), 0x04), kNotTable},
        TemplateCase{"NoTerminator", templateBytes(kPlain).substr(0, 32 + 64), kNotTable},
        TemplateCase{"TooManyFields", templateBytes(manyFields(256, 'N', 1)),
                     "模板表有 256 个字段，超过了 dBASE IV 每表最多 255 个字段的上限"},
        TemplateCase{"RecordTooLong", templateBytes(manyFields(17, 'C', 250)),
                     "模板的记录长度 4251 字节，超过了 dBASE IV 每条记录最多 4000 字节的上限（在第 16 个字段“C16”处超出）"},
        TemplateCase{"CharacterTooWide", templateBytes({{"备注", 'C', 300 - 256, 1}}),
                     "第 1 个字段“备注”宽 300 字节，超过了 dBASE IV 字符字段最多 254 字节的上限"},
        TemplateCase{"UnsupportedType", templateBytes({{"编号", 'C', 4}, {"序号", 'I', 4}}),
                     "第 2 个字段“序号”的类型“I”不受支持，模板只能有 C、N、F、D、L、M 字段"},
        TemplateCase{"NumberTooWide", templateBytes({{"金额", 'N', 21, 2}}),
                     "第 1 个字段“金额”的宽度 21、小数位数 2 不是有效的数值字段"},
        TemplateCase{"CharacterOfWidthZero", templateBytes({{"账号", 'C', 4}, {"户名", 'C', 0}}),
                     "第 2 个字段“户名”的宽度为 0，不是有效的字符字段（C 字段宽 1 到 254 字节）"},
        TemplateCase{"NumberOfWidthZero", templateBytes({{"金额", 'N', 0}}),
                     "第 1 个字段“金额”的宽度 0、小数位数 0 不是有效的数值字段"},
        TemplateCase{"LogicalOfWidthTwo", templateBytes({{"在职", 'L', 2}}),
                     "第 1 个字段“在职”的宽度 2 不是 L 字段的宽度 1"},
        TemplateCase{"MemoOfNoKnownWidth", templateBytes({{"备注", 'M', 8}}),
                     "第 1 个字段“备注”的宽度 8 不是 M 字段的宽度 10（FoxPro 为 4）"},
        TemplateCase{"SameNameTwice", templateBytes({{"code", 'C', 4}, {"CODE", 'C', 4}}),
                     "第 2 个字段“CODE”与前面的字段同名"}),
    [](const testing::TestParamInfo<TemplateCase>& p) { return p.param.name; });

TEST(Like, MissingTemplateIsAnErrorNamingIt) {
  CliSandbox box;
  box.write("gz.txt", "1\n");
  auto r = box.run({"--like", "nothere.dbf", "gz.txt"});
  // A missing template ends the run with 2, whereas a missing source is a failure of that file and
  // gives 1.
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("nothere.dbf"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(box.data("gz.dbf")));
}

// The delimiter, header row, character set, date format and decimal symbol still come from
// Schema.ini: "12,5" is read as 12.5 and 20240131 as a date. Only the type and width given for
// Col1 are set aside, and a note on stderr says so while the run still succeeds.
TEST(Like, ReadsBySchemaIniButTakesNoColumnTypes) {
  CliSandbox box;
  box.write("tpl.dbf", templateBytes({{"编号", 'C', 4}, {"金额", 'N', 8, 2}, {"日期", 'D', 8}}));
  box.write("Schema.ini",
            "[gz.txt]\nFormat=TabDelimited\nColNameHeader=True\nCharacterSet=ANSI\nDateTimeFormat=yyyymmdd\n"
            "DecimalSymbol=,\nCol1=编号 Text Width 10\n");
  // GB18030 (code page 936), as CharacterSet=ANSI says.
  box.write("gz.txt", "\xB1\xE0\xBA\xC5\t\xBD\xF0\xB6\xEE\t\xC8\xD5\xC6\xDA\n\xD5\xC5\t12,5\t20240131\n");
  auto r = box.run({"--like", "tpl.dbf", "gz.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readDbf(box.data("gz.dbf")), "张|12.5|2024-01-31\n");
  EXPECT_NE(r.err.find("为这个文件声明的列类型不使用：字段按模板“tpl.dbf”"), std::string::npos) << r.err;
}

TEST(Like, ADateTimeFormatStillRulesOverEightDigits) {
  CliSandbox box;
  box.write("tpl.dbf", templateBytes(kDated));
  box.write("Schema.ini", "[gz.txt]\nDateTimeFormat=dd/mm/yyyy\n");
  box.write("gz.txt", "A1,20/12/2024\nA2,20241220\n");
  auto r = box.run({"--like", "tpl.dbf", "gz.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("第 2 行，第 2 列：不是日期"), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(box.data("gz.dbf")));
}

// The payroll text beside the bank's template of the same name: the output
// would be the template, under its own name or another, so the run stops
// before it reads any file, --force or not.
TEST(Like, TheTemplateIsNeverTheOutput) {
  struct Way {
    std::string name;
    std::vector<std::string> args;  // after --like TEMPLATE
    std::string output;             // the output the error names, in data/
  };
  // Each way makes the output land on the template's file: by the same path, through a link in the
  // output folder, or as a later file of the run.
  const std::vector<Way> ways = {
      {"SameName", {"代发工资.txt"}, "代发工资.dbf"},
      {"SymbolicLink", {"-o", "out", "代发工资.txt"}, "out/代发工资.dbf"},
      {"HardLink", {"-o", "hard", "代发工资.txt"}, "hard/代发工资.dbf"},
      {"SecondFileOfTheRun", {"ok.txt", "代发工资.txt"}, "代发工资.dbf"},
  };
  for (const Way& way : ways) {
    for (bool force : {false, true}) {
      // A new sandbox for each combination, so that files left by one run cannot affect the next.
      CliSandbox box;
      const std::string tpl = templateBytes(kPlain);
      box.write("代发工资.dbf", tpl);
      box.write("代发工资.txt", "A1,1\n");
      box.write("ok.txt", "A2,2\n");
      std::filesystem::create_directory(box.data("out"));
      // A relative link target is resolved from the folder that holds the link, so "../" leads
      // from out/ back to data/.
      std::filesystem::create_symlink("../代发工资.dbf", box.data("out/代发工资.dbf"));
      std::filesystem::create_directory(box.data("hard"));
      // A hard link is a second name with a path of its own, and resolving links does not lead
      // back to the first. Comparing paths cannot reveal this case; the identity of the file has
      // to be compared.
      std::filesystem::create_hard_link(box.data("代发工资.dbf"), box.data("hard/代发工资.dbf"));
      // Spelled with "./" so that it differs as text from the output's path. The error must repeat
      // the template as the user typed it.
      std::vector<std::string> args = {"--like", "./代发工资.dbf"};
      if (force) args.push_back("--force");
      args.insert(args.end(), way.args.begin(), way.args.end());
      auto r = box.run(args);
      // Normalized as text only: canonical() would follow the link in out/ to the template itself
      // and lose the output path that the error names.
      const std::string output = std::filesystem::absolute(box.data(way.output)).lexically_normal().string();
      EXPECT_EQ(r.status, 2) << way.name << force << r.err;
      EXPECT_EQ(r.out, "") << way.name;
      EXPECT_EQ(r.err, "txt2dbf-cli：文件“" + output +
                           "”：就是模板“./代发工资.dbf”，模板不能被输出覆盖（请换一个输出文件夹或文本文件名）\n")
          << way.name << force;
      EXPECT_EQ(readFile(box.data("代发工资.dbf")), tpl) << way.name << force;
      // Matters most for SecondFileOfTheRun, where ok.txt comes first: every output has to be
      // checked against the template before the first conversion starts.
      EXPECT_FALSE(std::filesystem::exists(box.data("ok.dbf"))) << "a file was read before the refusal";
    }
  }
}

TEST(Like, ExistingTargetIsRefusedUntouched) {
  CliSandbox box;
  box.write("tpl.dbf", templateBytes(kPlain));
  box.write("gz.txt", "A1,1\n");
  // Content that is no table, so that both an untouched file and a replaced one are easy to
  // recognize.
  box.write("gz.dbf", "old");
  auto r = box.run({"--like", "tpl.dbf", "gz.txt"});
  // An existing target is a failure of that one file, hence 1, unlike the clash with the template
  // above, which stops the run with 2.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(readFile(box.data("gz.dbf")), "old");
  r = box.run({"--like", "tpl.dbf", "--force", "gz.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readDbf(box.data("gz.dbf")), "A1|1.0\n");
}

struct DescribeCase {
  std::string name;
  std::string schema;  // Schema.ini, empty for none
  std::string text;
  // The tab-separated columns are name, type, width, decimals, remark and first value. For 2.5 and
  // 3.75 the line reads N, 4, 2: one integer digit, the point and two decimals; the remark stays
  // empty when there is nothing to explain.
  std::string out;     // the fields' lines after "d.txt\tN 条记录", each ending in its first value
  int records;
};

void PrintTo(const DescribeCase& c, std::ostream* os) { *os << c.name; }

class Describe : public testing::TestWithParam<DescribeCase> {};

TEST_P(Describe, SaysWhatTheFileWouldBecomeAndWritesNothing) {
  const DescribeCase& c = GetParam();
  CliSandbox box;
  if (!c.schema.empty()) box.write("Schema.ini", c.schema);
  box.write("d.txt", c.text);
  // Both routes decide alike.
  for (std::vector<std::string> args : {std::vector<std::string>{"--describe", "d.txt"},
                                        std::vector<std::string>{"--describe", "--via-working-database", "d.txt"}}) {
    auto r = box.run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // args[1] is "d.txt" on the direct route and the option's name on the other, so a failure
    // tells which route differed.
    EXPECT_EQ(r.out, "d.txt\t" + std::to_string(c.records) + " 条记录\n" + c.out) << args[1];
    EXPECT_FALSE(std::filesystem::exists(box.data("d.dbf")));
    EXPECT_FALSE(std::filesystem::exists(box.data("d.dbt")));
  }
}

// The remark names the value that kept a column from being numeric or a date; a column that is
// mostly text, such as abc, 1, xyz, gets none. Names are cut to 10 bytes of whole characters: two
// names of 14 bytes both become the same five characters, so the second is shortened once more and
// ends in 1. Case does not make names differ, so "name" after "NAME" becomes "name2".
INSTANTIATE_TEST_SUITE_P(
    Cli, Describe,
    testing::Values(
        DescribeCase{"NumbersDatesText", "", "1,2.5,2024-01-05,abc\n22,3.75,2024/1/6,de\n",
                     "F1\tN\t2\t0\t\t1\nF2\tN\t4\t2\t\t2.5\nF3\tD\t8\t0\t\t2024-01-05\nF4\tC\t3\t0\t\tabc\n", 2},
        DescribeCase{"LeadingZeroKeepsText", "", "456\n789\n00123\n", "F1\tC\t5\t0\t第 3 行“00123”有前导零\t456\n", 3},
        DescribeCase{"SixteenDigitsKeepText", "", "1234567890123456\n1\n2\n",
                     "F1\tC\t16\t0\t第 1 行“1234567890123456”超过 15 位有效数字\t1234567890123456\n", 3},
        DescribeCase{"WordInNumbers", "", "1\n2\n无\n", "F1\tC\t2\t0\t第 3 行“无”不是数字\t1\n", 3},
        DescribeCase{"ImpossibleDate", "", "2024-01-05\n2024-02-30\n2024-03-01\n",
                     "F1\tC\t10\t0\t第 2 行“2024-02-30”不是日期\t2024-01-05\n", 3},
        DescribeCase{"MostlyTextNeedsNoWord", "", "abc\n1\nxyz\n", "F1\tC\t3\t0\t\tabc\n", 3},
        DescribeCase{"LongTextGoesToMemo", "", "a\n" + std::string(300, 'x') + "\n",
                     "F1\tM\t10\t0\t第 2 条记录的文本有 300 字节，超过 C 字段的 254 字节，写入备注文件（.dbt）\ta\n", 2},
        DescribeCase{"NamesMadeUniqueOnly", "[d.txt]\nColNameHeader=True\n", "姓名,姓名,NAME,name\na,b,c,d\n",
                     "姓名\tC\t1\t0\t\ta\n姓名2\tC\t1\t0\t列名“姓名”与其他字段重名，写成“姓名2”\tb\n"
                     "NAME\tC\t1\t0\t\tc\nname2\tC\t1\t0\t列名“name”与其他字段重名，写成“name2”\td\n",
                     1},
        DescribeCase{"NamesCutOrMadeUnique", "[d.txt]\nColNameHeader=True\n",
                     "客户名称编号甲,客户名称编号乙,ok\n1,2,3\n",
                     "客户名称编\tN\t1\t0\t列名“客户名称编号甲”超过 10 字节，写成“客户名称编”\t1\n"
                     "客户名称1\tN\t1\t0\t列名“客户名称编号乙”超过 10 字节，截短后又与其他字段重名，写成“客户名称1”\t2\n"
                     "ok\tN\t1\t0\t\t3\n",
                     1}),
    [](const testing::TestParamInfo<DescribeCase>& p) { return p.param.name; });

TEST(Describe, WithATemplateShowsItsLayoutAndTheFirstMisfit) {
  CliSandbox box;
  box.write("tpl.dbf", templateBytes(kDated));
  box.write("ok.txt", "A1,2024-01-05,T,1\nA2,,F,2\n");
  box.write("bad.txt", "A1,,T,1\nA2,,F,1000\nA3,,X,1\n");
  // Each field's line ends in the file's first value that is not empty: a column swapped shows.
  auto r = box.run({"--describe", "--like", "tpl.dbf", "ok.txt", "bad.txt"});
  // One file that does not fit is enough for status 1, although the other is described in full.
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "ok.txt\t2 条记录\n编号\tC\t4\t0\t\tA1\n日期\tD\t8\t0\t\t2024-01-05\n在职\tL\t1\t0\t\tT\n人数\tN\t3\t0\t\t1\n"
                   "bad.txt\t3 条记录\n编号\tC\t4\t0\t\tA1\n日期\tD\t8\t0\t\t\n在职\tL\t1\t0\t\tT\n人数\tN\t3\t0\t\t1\n");
  const std::string bad = std::filesystem::canonical(box.data("bad.txt")).string();
  EXPECT_EQ(r.err, "“bad.txt”不能按模板转换：文件“" + bad +
                       "”第 2 行，第 4 列：整数部分有 4 位，模板字段“人数”N(3,0)最多容纳 3 位（值：“1000”）\n");
  EXPECT_FALSE(std::filesystem::exists(box.data("ok.dbf")));
  EXPECT_FALSE(std::filesystem::exists(box.data("bad.dbf")));
}

TEST(Describe, AFoxProMemoIsWrittenAsDbaseIvs) {
  CliSandbox box;
  // A FoxPro memo field is 4 bytes wide, a dBASE IV one 10. The template is accepted, but its
  // width cannot be copied into the output, which is why the description carries a remark.
  box.write("tpl.dbf", templateBytes({{"备注", 'M', 4}}, 0x30));
  box.write("m.txt", "很长的说明\n");
  auto r = box.run({"--describe", "--like", "tpl.dbf", "m.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "m.txt\t1 条记录\n备注\tM\t10\t0\t模板的备注字段宽 4 字节（FoxPro 格式），输出按 dBASE IV 写成 10 字节\t很长的说明\n");
  // Needs no --force, since describing the file has written no m.dbf.
  r = box.run({"--like", "tpl.dbf", "m.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readDbf(box.data("m.dbf")), "很长的说明\n");
  EXPECT_EQ(static_cast<unsigned char>(readFile(box.data("m.dbf"))[0]), 0x8B);
}

// Only the bytes that are no GB18030 are escaped; the Chinese beside them reads as it is.
TEST(Describe, ATemplateNameNotGb18030ShowsItsUndecodableBytesOnly) {
  CliSandbox box;
  std::string tpl = templateBytes({{"姓名", 'C', 4}, {"AB", 'C', 2}});
  // The first descriptor starts at byte 32 with its name, and 姓名 takes four bytes, so this lands
  // right after it. The next line does the same in the second descriptor, at 64, after the two
  // bytes of AB.
  tpl[32 + 4] = '\xFF';              // 姓名 then 0xFF
  tpl[32 + 32 + 2] = '\x81';         // AB then a lead byte with no trail
  box.write("tpl.dbf", tpl);
  box.write("d.txt", "x,y\n");
  auto r = box.run({"--describe", "--like", "tpl.dbf", "d.txt"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "d.txt\t1 条记录\n姓名\\xFF\tC\t4\t0\t\tx\nAB\\x81\tC\t2\t0\t\ty\n");
}

TEST(Describe, StatusAsForAConversion) {
  CliSandbox box;
  box.write("a.txt", "1\n");
  auto r = box.run({"--describe", "a.txt", "missing.txt"});
  EXPECT_EQ(r.status, 1);
  // The missing file does not suppress the description of the good one; it shows in the status and
  // on stderr.
  EXPECT_EQ(r.out, "a.txt\t1 条记录\nF1\tN\t1\t0\t\t1\n");
  EXPECT_NE(r.err.find("missing.txt"), std::string::npos);
}

const std::string kRareName = "𠮷";  // U+20BB7, four bytes in GB18030
// The shared tail of the notes, without a newline: tests put the quoted value before it and the
// line end after it.
const std::string kOutsideCp936 =
    "含有代码页 936 以外的字符（GB18030 的四字节字符，或欧元符号 € 等 GB18030 新增的字符）：文件中按 GB18030 "
    "原样保存，但按代码页标记（0x7A，代码页 936）读取的程序可能显示为乱码或读不出";

TEST(Notes, NamesAndRareCharactersAreToldAndQuietSilencesThem) {
  CliSandbox box;
  box.write("Schema.ini", "[n.txt]\nColNameHeader=True\n");
  box.write("n.txt", "编号,职工姓名全称甲\n1,张三\n2,李" + kRareName + "\n3,王" + kRareName + "\n");
  auto r = box.run({"--via-working-database", "n.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::string viaWorkingDatabase = r.err;
  // The table of the first run would make the second one refuse, as there is no --force.
  std::filesystem::remove(box.data("n.dbf"));
  r = box.run({"n.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, viaWorkingDatabase);
  EXPECT_EQ(r.err,
            "注意：“n.txt”：列名“职工姓名全称甲”超过 10 字节，写成“职工姓名全”\n"
            "注意：“n.txt”：第 2 条记录第 2 列（字段“职工姓名全”）的“李" + kRareName +
                "”等 2 个值" + kOutsideCp936 + "\n");
  EXPECT_EQ(readDbf(box.data("n.dbf")), "1|张三\n2|李" + kRareName + "\n3|王" + kRareName + "\n");

  // --force is needed because n.dbf now exists; without it the run would fail and print an error.
  r = box.run({"-q", "--force", "n.txt"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST(Notes, NamesMadeUniqueAreToldOnBothRoutes) {
  CliSandbox box;
  box.write("Schema.ini", "[n.txt]\nColNameHeader=True\n");
  box.write("n.txt", "身份证号码号码,姓名,姓名,NAME,name\n1,a,b,c,d\n");
  // Notes follow the order of the columns. The first name is cut from 14 bytes to 10 and stays
  // unique, so it gets the length note alone; "NAME" comes before "name" and keeps its spelling.
  const std::string told =
      "注意：“n.txt”：列名“身份证号码号码”超过 10 字节，写成“身份证号码”\n"
      "注意：“n.txt”：列名“姓名”与其他字段重名，写成“姓名2”\n"
      "注意：“n.txt”：列名“name”与其他字段重名，写成“name2”\n";
  auto r = box.run({"n.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, told);
  r = box.run({"--via-working-database", "--force", "n.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, told);
}

// The euro sign has no place in code page 936's pairs: GB18030 writes it
// A2 E3, which readers going by the 0x7A mark cannot read. Noted alike
// whether the file writes it as code page 936's 0x80, as GB18030's A2 E3
// (a file read as it stands) or in UTF-8, on every route.
TEST(Notes, TheEuroSignIsToldAsOutsideCodePage936) {
  // The literals are split before the 5 because a hex escape takes every hex digit that follows:
  // "\x805" would be one escape, not a byte and a digit.
  for (const std::string& text : {std::string("1,\x80" "5\n2,\xD5\xC5\n"), std::string("1,\xA2\xE3" "5\n2,\xD5\xC5\n"),
                                   std::string("1,€5\n2,张\n")}) {
    CliSandbox box;
    // In GB18030 the euro sign takes two bytes and the digit one, so the value fits C(4) on the
    // template route.
    box.write("tpl.dbf", templateBytes({{"编号", 'N', 2}, {"说明", 'C', 4}}));
    box.write("e.txt", text);
    // The first run finds an empty target; the other two replace its table and need --force.
    for (std::vector<std::string> args : {std::vector<std::string>{"e.txt"},
                                          std::vector<std::string>{"--force", "--via-working-database", "e.txt"},
                                          std::vector<std::string>{"--force", "--like", "tpl.dbf", "e.txt"}}) {
      auto r = box.run(args);
      ASSERT_EQ(r.status, 0) << r.err;
      // The number of arguments, 1, 3 or 4, tells which route failed.
      EXPECT_NE(r.err.find("的“€5”" + kOutsideCp936 + "\n"), std::string::npos) << args.size() << r.err;
      EXPECT_NE(readFile(box.data("e.dbf")).find("\xA2\xE3" "5"), std::string::npos);
      EXPECT_EQ(readDbf(box.data("e.dbf")), "1|€5\n2|张\n");
    }
  }
}

TEST(Notes, RareCharactersThroughATemplateNameTheLine) {
  CliSandbox box;
  box.write("tpl.dbf", templateBytes(kPlain));
  // The rare character takes four bytes and just fills C(4), so it is noted and not refused as too
  // long.
  box.write("n.txt", "A1,1\n" + kRareName + ",2\n");
  auto r = box.run({"--like", "tpl.dbf", "n.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  // On this route the note gives the line of the source where the other routes give the record
  // number. With a single such value no count is added.
  EXPECT_EQ(r.err, "注意：“n.txt”：第 2 行第 1 列（字段“编号”）的“" + kRareName +
                       "”" + kOutsideCp936 + "\n");
  EXPECT_EQ(box.run({"-q", "--force", "--like", "tpl.dbf", "n.txt"}).err, "");
}

}  // namespace
