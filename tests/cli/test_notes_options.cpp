// The converter's notes on likely mistakes and its options that stand for a
// Schema.ini section: on both routes alike, silenced by -q, and never a byte
// of the output changed by a note.

#include <gtest/gtest.h>

#include <filesystem>

#include "cli_run.h"

using testing_support::CliSandbox;
using testing_support::readDbf;
using testing_support::readFile;

namespace {

const std::vector<std::vector<std::string>> kRoutes = {{}, {"--via-working-database"}};

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
  args.insert(args.end(), more.begin(), more.end());
  return args;
}

// A bank's payroll: tab-delimited, names in the first line, GBK.
const std::string kBankPayroll =
    "\xB9\xA4\xBA\xC5\t\xD0\xD5\xC3\xFB\t\xCA\xB5\xB7\xA2\xB9\xA4\xD7\xCA\r\n"  // 工号 姓名 实发工资
    "000101\t\xD5\xC5\xC8\xFD\t7326.50\r\n"                                    // 张三
    "000102\t\xC0\xEE\xCB\xC4\t7911.20\r\n"                                    // 李四
    "000103\t\xCD\xF5\xCE\xE5\t10124.80\r\n";                                  // 王五

struct NoteCase {
  std::string name;
  std::string text;
  std::string note;  // a part of the note on stderr; empty: no note at all
};

void PrintTo(const NoteCase& c, std::ostream* os) { *os << c.name; }

class LikelyMistakes : public testing::TestWithParam<NoteCase> {};

TEST_P(LikelyMistakes, AreNotedOnBothRoutesAndChangeNoByte) {
  const NoteCase& c = GetParam();
  CliSandbox box;
  box.write("p.txt", c.text);
  std::string first;
  for (const auto& route : kRoutes) {
    auto r = box.run(with(route, {"p.txt"}));
    ASSERT_EQ(r.status, 0) << r.err;
    if (c.note.empty()) {
      EXPECT_EQ(r.err, "");
    } else {
      EXPECT_NE(r.err.find("注意：“p.txt”：" + c.note), std::string::npos) << r.err;
    }
    const std::string bytes = readFile(box.data("p.dbf"));
    std::filesystem::remove(box.data("p.dbf"));
    auto quiet = box.run(with(route, {"-q", "p.txt"}));
    ASSERT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.err, "");
    // The header's date of the day aside, as between the routes.
    EXPECT_EQ(readFile(box.data("p.dbf")).substr(4), bytes.substr(4));
    if (first.empty()) first = bytes;
    EXPECT_EQ(bytes.substr(4), first.substr(4));
    std::filesystem::remove(box.data("p.dbf"));
    // And --describe tells the same.
    auto described = box.run(with(route, {"--describe", "p.txt"}));
    if (!c.note.empty()) {
      EXPECT_NE(described.err.find(c.note), std::string::npos) << described.err;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, LikelyMistakes,
    testing::Values(
        NoteCase{"TabsInOneColumn", kBankPayroll, "看起来是制表符分隔的文件：每行都读成了一列"},
        NoteCase{"SemicolonsInOneColumn", "1;a;2\n2;b;3\n3;c;4\n", "看起来是分号（;）分隔的文件"},
        NoteCase{"BarsInOneColumn", "1|a\n2|b\n", "看起来是竖线（|）分隔的文件"},
        NoteCase{"FewRowsWithTabsAreNoMistake", "a\tb\nc\nd\ne\n", ""},
        NoteCase{"NamesInTheFirstLine", "编号,姓名,金额,日期\n1,张三,10.50,2024-01-05\n2,李四,8,2024-02-01\n",
                 "第 1 行像是列名"},
        NoteCase{"TextFirstLineOverTextIsNoMistake", "姓名,部门\n张三,财务\n李四,销售\n", ""},
        NoteCase{"FirstLineWithANumberIsData", "编号,1\n2,3\n4,5\n", ""},
        NoteCase{"ThousandsSeparators", "1,\"12,255.92\"\n2,\"1,000\"\n3,980.50\n",
                 "第 2 列（F2）的数字带有千位分隔符、百分号或货币符号（第 1 行“12,255.92”）"},
        NoteCase{"PercentSigns", "1,5%\n2,12.5%\n", "第 2 列（F2）的数字带有千位分隔符、百分号或货币符号（第 1 行“5%”）"},
        NoteCase{"CurrencyMarks", "1,¥30.00\n2,\"￥1,200.00\"\n",
                 "第 2 列（F2）的数字带有千位分隔符、百分号或货币符号（第 1 行“¥30.00”）"},
        NoteCase{"SeveralColumnsNamedOnce", "\"1,000\",\"2,000\"\n\"3,000\",\"4,000\"\n", "第 1 列（F1）等 2 列的数字"},
        NoteCase{"CommasInTextAreNoNumbers", "1,\"张,三\"\n2,\"1,2,3\"\n", ""},
        // A word among them keeps the column text whatever the separators do.
        NoteCase{"SeparatorsBesideAWordAreNoMistake", "1,\"1,000\"\n2,无\n3,\"2,000\"\n", ""},
        NoteCase{"PlainFile", "1,张三,1500.50\n2,李四,980\n", ""}),
    [](const testing::TestParamInfo<NoteCase>& p) { return p.param.name; });

// A Schema.ini that says there is no header line is taken at its word.
TEST(LikelyMistakes, NoHeaderNoteWhereTheSchemaIniSaysThereIsNone) {
  CliSandbox box;
  box.write("Schema.ini", "[p.txt]\nColNameHeader=False\n");
  box.write("p.txt", "编号,金额\n1,10.50\n2,8\n");
  auto r = box.run({"p.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
}

// The bank's file through both routes: without options one column of tabs
// and a note saying what to write; with them, its three named fields.
TEST(Options, BankPayrollWithAndWithoutTabAndHeader) {
  CliSandbox box;
  box.write("bank.txt", kBankPayroll);
  for (const auto& route : kRoutes) {
    auto plain = box.run(with(route, {"--describe", "bank.txt"}));
    ASSERT_EQ(plain.status, 0) << plain.err;
    EXPECT_EQ(plain.out.substr(0, plain.out.find('\n')), "bank.txt\t4 条记录");
    EXPECT_EQ(plain.out.find("F2\t"), std::string::npos) << plain.out;
    EXPECT_NE(plain.err.find("或在转换程序中加 --tab"), std::string::npos) << plain.err;

    auto r = box.run(with(route, {"--describe", "--tab", "--header", "bank.txt"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "bank.txt\t3 条记录\n"
                     "工号\tC\t6\t0\t第 2 行“000101”有前导零\t000101\n"
                     "姓名\tC\t4\t0\t\t张三\n"
                     "实发工资\tN\t8\t2\t\t7326.50\n");
    EXPECT_EQ(r.err, "");
    r = box.run(with(route, {"--tab", "--header", "--charset", "936", "bank.txt"}));
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(readDbf(box.data("bank.dbf")), "000101|张三|7326.5\n000102|李四|7911.2\n000103|王五|10124.8\n");
    std::filesystem::remove(box.data("bank.dbf"));
  }
}

// A Schema.ini section says otherwise: each option takes the place of its
// key, with a note; the other keys stay.
TEST(Options, OverrideTheSameKeyOfASchemaIniSectionWithANote) {
  CliSandbox box;
  box.write("Schema.ini", "[bank.txt]\nFormat=CSVDelimited\nColNameHeader=False\nCharacterSet=65001\n"
                          "Col1=工号 Text Width 8\n");
  box.write("bank.txt", kBankPayroll);
  const std::string schema = std::filesystem::canonical(box.data("Schema.ini")).string();
  for (const auto& route : kRoutes) {
    auto r = box.run(with(route, {"--tab", "--header", "--charset=936", "bank.txt"}));
    ASSERT_EQ(r.status, 0) << r.err;
    for (const std::string& key : {"选项 --tab 代替了 Schema.ini（" + schema + "）中这个文件的 Format",
                                   "选项 --header 代替了 Schema.ini（" + schema + "）中这个文件的 ColNameHeader=False",
                                   "选项 --charset 936 代替了 Schema.ini（" + schema + "）中这个文件的 CharacterSet"})
      EXPECT_NE(r.err.find(key), std::string::npos) << r.err;
    // The declared column stays: eight bytes wide, named by the section.
    auto d = box.run(with(route, {"--describe", "--tab", "--header", "--charset", "936", "bank.txt"}));
    EXPECT_EQ(d.out.substr(d.out.find('\n') + 1, d.out.find('\n', d.out.find('\n') + 1) - d.out.find('\n') - 1),
              "工号\tC\t8\t0\t\t000101");
    std::filesystem::remove(box.data("bank.dbf"));
  }
  // Options that say what the section says change nothing, and say nothing.
  box.write("Schema.ini", "[bank.txt]\nFormat=TabDelimited\nColNameHeader=True\nCharacterSet=936\n");
  auto r = box.run({"--tab", "--header", "--charset", "936", "bank.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err.find("代替了"), std::string::npos) << r.err;
}

TEST(Options, DelimiterAndCharsetOfEveryFile) {
  CliSandbox box;
  box.write("a.txt", "1;x\n2;y\n");
  box.write("b.txt", "3;z\n");
  auto r = box.run({"--delimiter", ";", "a.txt", "b.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(readDbf(box.data("a.dbf")), "1|x\n2|y\n");
  EXPECT_EQ(readDbf(box.data("b.dbf")), "3|z\n");
  EXPECT_NE(r.out.find("共 2 个文件：2 个已转换，0 个失败\n"), std::string::npos) << r.out;
  // Told to read UTF-8, a GBK file fails rather than being guessed.
  box.write("g.txt", "1,\xD5\xC5\xC8\xFD\n");
  r = box.run({"--charset", "65001", "g.txt"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("不是有效的 UTF-8 文本"), std::string::npos) << r.err;
}

struct UsageCase {
  std::vector<std::string> args;
  std::string error;  // a part of the message
};
void PrintTo(const UsageCase& c, std::ostream* os) {
  for (const std::string& a : c.args) *os << a << ' ';
}


class OptionUsage : public testing::TestWithParam<UsageCase> {};

TEST_P(OptionUsage, IsRefusedBeforeAnyFileIsRead) {
  CliSandbox box;
  box.write("a.txt", "1\n");
  auto r = box.run(GetParam().args);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(GetParam().error), std::string::npos) << r.err;
  EXPECT_FALSE(std::filesystem::exists(box.data("a.dbf")));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, OptionUsage,
    testing::Values(UsageCase{{"--charset", "utf8", "a.txt"}, "选项“--charset utf8”：不认识的字符集"},
                    UsageCase{{"--charset", "99999", "a.txt"}, "不认识的代码页"},
                    UsageCase{{"a.txt", "--charset"}, "选项“--charset”后面缺少字符集"},
                    UsageCase{{"--delimiter", "ab", "a.txt"}, "须跟一个 ASCII 字符"},
                    UsageCase{{"--delimiter", "\"", "a.txt"}, "须跟一个 ASCII 字符"},
                    UsageCase{{"--delimiter=", "a.txt"}, "须跟一个 ASCII 字符"},
                    UsageCase{{"--tab", "--delimiter", ";", "a.txt"}, "只能用一个"},
                    UsageCase{{"--delimiter", ";", "--tab", "a.txt"}, "只能用一个"},
                    UsageCase{{"--header=yes", "a.txt"}, "不带参数"}));

// The help's Schema.ini example is one that works.
TEST(Options, TheHelpsSchemaIniExampleConverts) {
  CliSandbox box;
  auto help = box.run({"--help"});
  const std::size_t begin = help.out.find("  [工资.txt]\n");
  ASSERT_NE(begin, std::string::npos) << help.out;
  const std::size_t end = help.out.find("\n\n", begin);
  std::string schema;
  for (std::size_t at = begin; at < end;) {
    const std::size_t line = help.out.find('\n', at);
    schema += help.out.substr(at + 2, std::min(line, end) - at - 2) + "\n";
    at = std::min(line, end) + 1;
  }
  box.write("Schema.ini", schema);
  box.write("工资.txt", kBankPayroll);
  auto r = box.run({"--describe", "工资.txt"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "工资.txt\t3 条记录\n工号\tC\t6\t0\t\t000101\n姓名\tC\t4\t0\t\t张三\n实发工资\tN\t8\t2\t\t7326.50\n");
}

struct EncodingCase {
  std::string name;
  std::string text;
  std::string error;   // a part of the error; empty: converts
  std::string records;  // when it converts, as dbfread reads them
};

void PrintTo(const EncodingCase& c, std::ostream* os) { *os << c.name; }

std::string utf8Lines(int lines) {
  std::string text;
  for (int i = 1; i <= lines; ++i) text += std::to_string(i) + ",张三" + std::to_string(i) + "\n";
  return text;
}

const std::string kGbkZhangSan = "\xD5\xC5\xC8\xFD";  // 张三 in GBK

class Encodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, MostlyUtf8IsNeverReadAsGbk) {
  const EncodingCase& c = GetParam();
  CliSandbox box;
  box.write("e.txt", c.text);
  for (const auto& route : kRoutes) {
    auto r = box.run(with(route, {"e.txt"}));
    if (c.error.empty()) {
      ASSERT_EQ(r.status, 0) << r.err;
      EXPECT_EQ(readDbf(box.data("e.dbf")), c.records);
      std::filesystem::remove(box.data("e.dbf"));
    } else {
      EXPECT_EQ(r.status, 1);
      EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
      EXPECT_FALSE(std::filesystem::exists(box.data("e.dbf")));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cli, Encodings,
    testing::Values(
        EncodingCase{"OneGbkLineInUtf8", utf8Lines(30) + "31," + kGbkZhangSan + "\n",
                     "：文件是 UTF-8 编码，但第 31 行不是：从字节 0xD5 0xC5 0xC8 0xFD 起不是 UTF-8", ""},
        // Past the first megabyte the line is still counted right.
        EncodingCase{"GbkLineAfterAMegabyte", utf8Lines(60000) + "x," + kGbkZhangSan + "\n",
                     "文件是 UTF-8 编码，但第 60001 行不是", ""},
        // GBK's 隆 (C2 A1) is also UTF-8: one such pair by chance is no sign.
        EncodingCase{"GbkWithAPairThatIsUtf8", "1,\xC2\xA1\n2," + kGbkZhangSan + "\n", "", "1|隆\n2|张三\n"},
        EncodingCase{"NeitherReading", "1,\xB1\n2,张三\xFF\n",
                     "第 1 行，第 2 列：含有无法按 GB18030 解码的字节 0xB1；按 UTF-8 读也不行：第 1 行的字节 0xB1", ""},
        EncodingCase{"AllUtf8", utf8Lines(2), "", "1|张三1\n2|张三2\n"}),
    [](const testing::TestParamInfo<EncodingCase>& p) { return p.param.name; });

}  // namespace
