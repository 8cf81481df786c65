// A receiving system's template, header byte by byte: the layouts dBASE
// III/IV, FoxPro and Visual FoxPro give out are taken field by field, and
// every field dBASE IV cannot hold is refused, naming it.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbf_template.h"
#include "error.h"
#include "dbase/template_header.h"
#include "temp_dir.h"

using store::dbase::readTemplate;
using testing_support::TemplateField;
using testing_support::templateBytes;

namespace {

// The layout as one line: "name shape [note]" per field.
std::string shapeOf(const store::dbase::TemplateLayout& layout) {
  // fields and notes run in parallel: notes[i] belongs to fields[i], and an empty note adds no
  // brackets.
  std::string shown;
  for (std::size_t i = 0; i < layout.fields.size(); ++i) {
    if (i > 0) shown += "; ";
    shown += layout.fields[i].column + " " + store::dbase::fieldShape(layout.fields[i]);
    if (!layout.notes[i].empty()) shown += " [" + layout.notes[i] + "]";
  }
  return shown;
}

// The layout read from the bytes, or the problem of the error naming the template.
std::string readBytes(const std::string& bytes) {
  testing_support::TempDir dir;
  const std::string path = dir.write("tpl.dbf", bytes);
  try {
    return shapeOf(readTemplate(path));
  } catch (const store::FileError& e) {
    // A mismatch here is recorded without leaving the function, so the caller still compares the
    // problem text. An exception other than FileError isn't caught and fails the test.
    EXPECT_EQ(e.file(), path);
    return "error: " + e.problem();
  }
}

std::string withVersion(std::string bytes, unsigned char version) {
  bytes[0] = static_cast<char>(version);
  return bytes;
}

const std::string kNotTable = "error: 不是 dBASE 表（dBASE III/IV 或 FoxPro 格式的 .dbf），不能用作模板";

TEST(TemplateHeader, EveryTableKindReceivingSystemsGiveOutIsTakenAndNoOther) {
  const std::string bytes = templateBytes({{"编号", 'C', 4}});
  for (int version : {0x02, 0x03, 0x05, 0x30, 0x31, 0x32, 0x43, 0x63, 0x7B, 0x83, 0x8B, 0x8E, 0xCB, 0xE5, 0xF5, 0xFB})
    EXPECT_EQ(readBytes(withVersion(bytes, static_cast<unsigned char>(version))), "编号 C(4)") << std::hex << version;
  // 0x04, 0x7A and 0x8C lie right beside accepted values (0x03 and 0x05, 0x7B, 0x8B), so a check
  // by range instead of by exact value would fail here.
  for (int version : {0x00, 0x01, 0x04, 0x7A, 0x8C, 0xFF})
    EXPECT_EQ(readBytes(withVersion(bytes, static_cast<unsigned char>(version))), kNotTable) << std::hex << version;
}

// name also becomes part of the test's name, so it must be unique in the table and made of
// letters, digits or underscores.
struct HeaderCase {
  std::string name;
  std::string bytes;
  std::string read;  // shapeOf the layout, or "error: " and the problem
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in HeaderCase's namespace.
// Without it a failing case would be printed as the raw bytes of the struct.
void PrintTo(const HeaderCase& c, std::ostream* os) { *os << c.name; }

class TemplateHeaders : public testing::TestWithParam<HeaderCase> {};

TEST_P(TemplateHeaders, GiveTheirFieldsOrNameTheFieldDbaseIvCannotHold) {
  EXPECT_EQ(readBytes(GetParam().bytes), GetParam().read);
}

// Names are the type letter and a number from 1, as in L1, L2, so the check for repeated names
// can't interfere with the limit under test.
std::vector<TemplateField> manyFields(int count, char type, int width) {
  std::vector<TemplateField> fields;
  for (int i = 1; i <= count; ++i) fields.push_back({std::string(1, type) + std::to_string(i), type, width});
  return fields;
}

// Visual FoxPro puts 263 bytes of a database's path after the terminator.
std::string visualFoxPro(const std::vector<TemplateField>& fields) {
  std::string bytes = templateBytes(fields, 0x30);
  // Header 32 bytes, 32 for each field, one terminator and the 263 extra bytes: two fields give 32
  // + 64 + 1 + 263 = 360.
  const std::size_t length = 32 + 32 * fields.size() + 1 + 263;
  bytes.insert(bytes.size() - 1, std::string(263, '\0'));
  // The length is stored low byte first: 360 is 0x168, so byte 8 becomes 0x68 and byte 9 becomes
  // 0x01. Without this the header would still state the length without the extra bytes.
  bytes[8] = static_cast<char>(length & 0xFF), bytes[9] = static_cast<char>(length >> 8);
  return bytes;
}

// Field entries begin at offset 32 and take 32 bytes each, name first, so 32 + 4 is the fifth byte
// of the first name and 64 + 2 the third byte of the second. Offset 10 is the low byte of the
// record length; a 9 there contradicts the 5 bytes of a C(4) field and its deletion flag.
std::string withByte(std::string bytes, std::size_t at, char value) {
  bytes[at] = value;
  return bytes;
}

// A template that holds the last month's records: only the header is read.
std::string withRecords(const std::vector<TemplateField>& fields, const std::string& records) {
  std::string bytes = templateBytes(fields);
  bytes.insert(bytes.size() - 1, records);
  // The divisor 5 is the record length of a single C(4) field with its deletion flag, so " A001
  // A002", 10 bytes, counts as 2 records. Fields of another width would need another divisor.
  bytes[4] = static_cast<char>(records.size() / 5);
  return bytes;
}

const std::string kNameOfElevenBytes = "ABCDEFGHIJK";  // fills the slot: no NUL ends it

// The number cases mark the edge of the decimals: N(20,18) leaves two places, for a digit and the
// point, and is taken, while N(5,4) and F(3,2) leave one and are refused. In the cases with 0xFF,
// that byte replaces the NUL after the name and so lengthens it; the layout shows it escaped, and
// the last bytes must agree too before two such names count as the same.
INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateHeaders,
    testing::Values(
        HeaderCase{"Payroll",
                   templateBytes({{"账号", 'C', 19}, {"户名", 'C', 20}, {"金额", 'N', 12, 2}, {"发放日期", 'D', 8},
                                  {"在职", 'L', 1}, {"备注说明", 'M', 10}, {"RATE", 'F', 10, 3}}, 0x8B),
                   "账号 C(19); 户名 C(20); 金额 N(12,2); 发放日期 D; 在职 L; 备注说明 M; RATE F(10,3)"},
        HeaderCase{"WidestOfEachKind",
                   templateBytes({{"C254", 'C', 254}, {"N20", 'N', 20, 18}, {"F20", 'F', 20, 0}, {"N1", 'N', 1}}),
                   "C254 C(254); N20 N(20,18); F20 F(20,0); N1 N(1,0)"},
        HeaderCase{"CharacterOfWidthZero", templateBytes({{"账号", 'C', 4}, {"户名", 'C', 0}}),
                   "error: 第 2 个字段“户名”的宽度为 0，不是有效的字符字段（C 字段宽 1 到 254 字节）"},
        HeaderCase{"CharacterOfTwoHundredFiftyFive", templateBytes({{"备注", 'C', 255}}),
                   "error: 第 1 个字段“备注”宽 255 字节，超过了 dBASE IV 字符字段最多 254 字节的上限"},
        HeaderCase{"NumberOfWidthZero", templateBytes({{"金额", 'N', 0}}),
                   "error: 第 1 个字段“金额”的宽度 0、小数位数 0 不是有效的数值字段"},
        HeaderCase{"NumberWiderThanTwenty", templateBytes({{"金额", 'N', 21}}),
                   "error: 第 1 个字段“金额”的宽度 21、小数位数 0 不是有效的数值字段"},
        HeaderCase{"DecimalsWithoutRoomForThePoint", templateBytes({{"比例", 'N', 5, 4}}),
                   "error: 第 1 个字段“比例”的宽度 5、小数位数 4 不是有效的数值字段"},
        HeaderCase{"FloatLikeNumber", templateBytes({{"比例", 'F', 3, 2}}),
                   "error: 第 1 个字段“比例”的宽度 3、小数位数 2 不是有效的数值字段"},
        HeaderCase{"DateNotEight", templateBytes({{"日期", 'D', 10}}),
                   "error: 第 1 个字段“日期”的宽度 10 不是 D 字段的宽度 8"},
        HeaderCase{"LogicalOfTwo", templateBytes({{"在职", 'L', 2}}),
                   "error: 第 1 个字段“在职”的宽度 2 不是 L 字段的宽度 1"},
        HeaderCase{"FoxProMemo", templateBytes({{"备注", 'M', 4}}, 0xF5),
                   "备注 M [模板的备注字段宽 4 字节（FoxPro 格式），输出按 dBASE IV 写成 10 字节]"},
        HeaderCase{"MemoOfNoKnownWidth", templateBytes({{"备注", 'M', 8}}),
                   "error: 第 1 个字段“备注”的宽度 8 不是 M 字段的宽度 10（FoxPro 为 4）"},
        HeaderCase{"MemoOfWidthZero", templateBytes({{"备注", 'M', 0}}),
                   "error: 第 1 个字段“备注”的宽度 0 不是 M 字段的宽度 10（FoxPro 为 4）"},
        HeaderCase{"VisualFoxProBacklink", visualFoxPro({{"编号", 'C', 6}, {"金额", 'N', 10, 2}}),
                   "编号 C(6); 金额 N(10,2)"},
        HeaderCase{"HoldsRecords", withRecords({{"编号", 'C', 4}}, " A001 A002"), "编号 C(4)"},
        HeaderCase{"NameNotGb18030", withByte(templateBytes({{"姓名", 'C', 4}}), 32 + 4, '\xFF'), "姓名\\xFF C(4)"},
        HeaderCase{"NameFillingItsSlot", templateBytes({{kNameOfElevenBytes, 'C', 4}}),
                   "error: 第 1 个字段“ABCDEFGHIJK”的名称超过 10 字节"},
        HeaderCase{"NameEmpty", templateBytes({{"", 'C', 4}}), "error: 模板的第 1 个字段没有名称"},
        HeaderCase{"SameNameInAnotherCase", templateBytes({{"code", 'C', 4}, {"CODE", 'C', 4}}),
                   "error: 第 2 个字段“CODE”与前面的字段同名"},
        // As the output's own names are made unique: full-width letters, as a Chinese input method types them.
        HeaderCase{"SameNameInAnotherCaseBeyondAscii", templateBytes({{"ｃｏｄｅ", 'C', 4}, {"ＣＯＤＥ", 'C', 4}}),
                   "error: 第 2 个字段“ＣＯＤＥ”与前面的字段同名"},
        // Pairs whose second bytes are letters in another case: other characters (怉 90 41, 恆 90 61).
        HeaderCase{"NamesOfCharactersWhoseBytesDifferInCase", templateBytes({{"怉生", 'C', 4}, {"恆生", 'C', 4}}),
                   "怉生 C(4); 恆生 C(4)"},
        HeaderCase{"SameNameNotGb18030", withByte(withByte(templateBytes({{"ab", 'C', 4}, {"AB", 'C', 4}}), 32 + 2, '\xFF'),
                                                  64 + 2, '\xFF'),
                   "error: 第 2 个字段“AB\\xFF”与前面的字段同名"},
        HeaderCase{"NamesNotGb18030ByOtherBytes",
                   withByte(withByte(templateBytes({{"ab", 'C', 4}, {"ab", 'C', 4}}), 32 + 2, '\xFF'), 64 + 2, '\xFE'),
                   "ab\\xFF C(4); ab\\xFE C(4)"},
        HeaderCase{"RecordLengthNotTheFields", withByte(templateBytes({{"编号", 'C', 4}}), 10, 9), kNotTable},
        HeaderCase{"NoFields", std::string("\x03\x7C\x06\x1E\0\0\0\0\x21\0\x01\0", 12) + std::string(20, '\0') + "\r",
                   "error: 模板表没有字段"},
        HeaderCase{"UnsupportedType", templateBytes({{"时间", 'T', 8}}),
                   "error: 第 1 个字段“时间”的类型“T”不受支持，模板只能有 C、N、F、D、L、M 字段"}),
    [](const testing::TestParamInfo<HeaderCase>& p) { return p.param.name; });

// dBASE IV's limits: 255 fields, 4000 bytes a record with its deletion flag.
TEST(TemplateHeader, LimitsAreTakenToTheByteAndNoFurther) {
  testing_support::TempDir dir;
  // 255 logical fields make a record of only 256 bytes, so the field count is the only limit in
  // play.
  EXPECT_EQ(readTemplate(dir.write("a.dbf", templateBytes(manyFields(255, 'L', 1)))).fields.size(), 255u);
  EXPECT_EQ(readBytes(templateBytes(manyFields(256, 'L', 1))),
            "error: 模板表有 256 个字段，超过了 dBASE IV 每表最多 255 个字段的上限");
  std::vector<TemplateField> wide = manyFields(15, 'C', 254);
  // 15 fields of 254 bytes take 3810 and the deletion flag 1, which leaves 189 for the last field
  // and fills the record to exactly 4000.
  wide.push_back({"LAST", 'C', 4000 - 1 - 15 * 254});
  EXPECT_EQ(readTemplate(dir.write("b.dbf", templateBytes(wide))).fields.size(), 16u);
  // One byte more, 190, gives 4001, and the error must name the field where the total passes the
  // limit, the 16th.
  wide.back().width += 1;
  EXPECT_EQ(readBytes(templateBytes(wide)),
            "error: 模板的记录长度 4001 字节，超过了 dBASE IV 每条记录最多 4000 字节的上限（在第 16 个字段“LAST”处超出）");
}

}  // namespace
