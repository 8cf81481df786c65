// One value against one field of a receiving system's layout: the bytes the
// field holds, or the misfit's words, never a value cut or rounded.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/column_guess.h"
#include "dbase/field_fit.h"

using store::dbase::FieldDescriptor;
using store::dbase::FieldFit;
using store::dbase::FieldType;

namespace {

// Runs single values through FieldFit against one fixed layout that has a field of each type under
// test. A case names a field by its index, and fit either returns true and puts the field's bytes
// in out, or returns false and puts the reason in problem. The reading passed to the constructor
// says how dates are recognised and which decimal symbol the input uses. Two further tests cover
// NULL and a comma as that symbol.
FieldDescriptor field(const char* name, FieldType type, int width, int scale = 0) {
  FieldDescriptor f;
  f.column = name;
  f.type = type;
  f.width = width;
  f.scale = scale;
  return f;
}

// Widths are chosen so the limits are easy to reach. In N(8,2) the point and two decimals leave
// five integer digits, or four after a minus sign: 99999.99 and -9999.99 both fill it exactly.
// N(3,0) has no point, so it takes 999 but only -99.
const std::vector<FieldDescriptor> kFields = {
    field("编号", FieldType::Character, 4), field("金额", FieldType::Numeric, 8, 2),
    field("人数", FieldType::Numeric, 3),   field("RATE", FieldType::Float, 10, 3),
    field("日期", FieldType::Date, 8),      field("在职", FieldType::Logical, 1),
    field("备注", FieldType::Memo, 10)};
// Used as indexes into kFields, so both lists must keep the same order.
enum Field : std::size_t { kCode, kAmount, kCount, kRate, kDate, kActive, kMemo };

// The callback fills exactly ten characters, as in 2024-02-29, with no room for a terminating
// zero.
store::dbase::ValueReading isoDates(char decimalSymbol = '.') {
  return {[](std::string_view value, char (&iso)[10]) { return store::text::normaliseDate(value, iso); },
          decimalSymbol};
}

struct FitCase {
  std::size_t field;
  std::string value;
  // Without the padding to the field's width: AB for C(4), 2.000 for a ten-wide F.
  std::string bytes;    // what the field holds when it fits
  // Empty means the value must fit; the test derives the expected result of fit from this.
  std::string problem;  // else the misfit's words
};

void PrintTo(const FitCase& c, std::ostream* os) { *os << kFields[c.field].column << " <- \"" << c.value << "\""; }

class FieldFits : public testing::TestWithParam<FitCase> {};

TEST_P(FieldFits, GiveTheFieldsBytesOrSayWhyNot) {
  const FitCase& c = GetParam();
  FieldFit fit(kFields, isoDates());
  // Filled beforehand so that a fit has to replace the old content; otherwise a blank result,
  // expected as an empty string, could not be told from an untouched one.
  std::string out = "left over", problem;
  const bool fits = fit.fit(c.field, c.value, false, out, problem);
  EXPECT_EQ(fits, c.problem.empty()) << problem;
  if (fits) {
    EXPECT_EQ(out, c.bytes);
  }
  EXPECT_EQ(problem, c.problem);
}

// States 2 decimals, so it suits the N(8,2) cases; the N(3,0) case spells out its own ending.
const std::string kTooManyDecimals = "只有 2 位小数（不做舍入）";

// Zeros ending a fraction go before decimals are counted: 12.340 becomes 12.34 and fits, while
// 1.2340 becomes 1.234 and is refused with 3 decimals. Minus zero loses its sign. Character width
// is measured after conversion, so three Chinese characters make 6 bytes and overflow C(4), though
// they are 9 bytes in UTF-8. A memo keeps the trailing spaces that a C field drops.
INSTANTIATE_TEST_SUITE_P(
    Cases, FieldFits,
    testing::Values(
        // C: GB18030 bytes against the width; trailing spaces are the field's own padding.
        FitCase{kCode, "张三", "\xD5\xC5\xC8\xFD", ""}, FitCase{kCode, "AB  ", "AB", ""},
        FitCase{kCode, "  AB", "  AB", ""}, FitCase{kCode, "", "", ""},
        FitCase{kCode, "€", "\xA2\xE3", ""},
        FitCase{kCode, "张三李", "", "长 6 字节（GB18030），超过了模板字段“编号”C(4)的宽度 4 字节（不做截断）"},
        FitCase{kCode, "\xFF", "", "不是有效的 UTF-8 文本，无法转换为 GB18030"},
        FitCase{kMemo, std::string(300, 'x') + "  ", std::string(300, 'x') + "  ", ""},
        // N: padded to its decimals, zeros that end a fraction dropped, nothing else.
        FitCase{kAmount, "12.5", "12.50", ""}, FitCase{kAmount, "12.340", "12.34", ""},
        FitCase{kAmount, "100.00", "100.00", ""}, FitCase{kAmount, "100.0000000", "100.00", ""},
        FitCase{kAmount, " -12 ", "-12.00", ""}, FitCase{kAmount, "0.5", "0.50", ""},
        FitCase{kAmount, "-0", "0.00", ""}, FitCase{kAmount, "-0.000", "0.00", ""},
        FitCase{kAmount, "99999.99", "99999.99", ""}, FitCase{kAmount, "-9999.99", "-9999.99", ""},
        FitCase{kAmount, "-99999.99", "", "整数部分有 5 位，模板字段“金额”N(8,2)最多容纳 4 位（负号占 1 位）"},
        FitCase{kAmount, "123456", "", "整数部分有 6 位，模板字段“金额”N(8,2)最多容纳 5 位"},
        FitCase{kAmount, "1.234", "", "有 3 位小数，模板字段“金额”N(8,2)" + kTooManyDecimals},
        FitCase{kAmount, "1.2340", "", "有 3 位小数，模板字段“金额”N(8,2)" + kTooManyDecimals},
        FitCase{kAmount, "1.0001", "", "有 4 位小数，模板字段“金额”N(8,2)" + kTooManyDecimals},
        FitCase{kAmount, "007", "", "有前导零，写入模板字段“金额”N(8,2)会丢失（要保留前导零，模板的这个字段应为 C）"},
        FitCase{kAmount, "12元", "", "不是数字，不能写入模板字段“金额”N(8,2)"},
        FitCase{kAmount, "1e3", "", "不是数字，不能写入模板字段“金额”N(8,2)"},
        FitCase{kAmount, "+5", "", "不是数字，不能写入模板字段“金额”N(8,2)"},
        FitCase{kAmount, "1.", "", "不是数字，不能写入模板字段“金额”N(8,2)"},
        FitCase{kAmount, ".5", "", "不是数字，不能写入模板字段“金额”N(8,2)"},
        FitCase{kAmount, "1,5", "", "不是数字，不能写入模板字段“金额”N(8,2)"},
        FitCase{kCount, "100.00", "100", ""}, FitCase{kCount, "999", "999", ""}, FitCase{kCount, "-99", "-99", ""},
        FitCase{kCount, "100.50", "", "有 1 位小数，模板字段“人数”N(3,0)只有 0 位小数（不做舍入）"},
        FitCase{kCount, "-999", "", "整数部分有 3 位，模板字段“人数”N(3,0)最多容纳 2 位（负号占 1 位）"},
        FitCase{kRate, "-0.125", "-0.125", ""}, FitCase{kRate, "2", "2.000", ""},
        // D and L: their own forms, spaces around them allowed.
        FitCase{kDate, "2024-02-29", "20240229", ""}, FitCase{kDate, " 2024/2/5 ", "20240205", ""},
        FitCase{kDate, "   ", "", ""},
        FitCase{kDate, "2024-02-30", "", "不是日期，不能写入模板字段“日期”D"},
        FitCase{kActive, "t", "T", ""}, FitCase{kActive, "TRUE", "T", ""}, FitCase{kActive, "Yes", "T", ""},
        FitCase{kActive, " y ", "T", ""}, FitCase{kActive, "1", "T", ""}, FitCase{kActive, "是", "T", ""},
        FitCase{kActive, "n", "F", ""}, FitCase{kActive, "False", "F", ""}, FitCase{kActive, "NO", "F", ""},
        FitCase{kActive, "f", "F", ""}, FitCase{kActive, "0", "F", ""}, FitCase{kActive, "否", "F", ""},
        FitCase{kActive, "-1", "",
                "不是逻辑值（T、F、Y、N、TRUE、FALSE、YES、NO、1、0、是、否，字母不分大小写），不能写入模板字段“在职”L"},
        FitCase{kActive, "真", "",
                "不是逻辑值（T、F、Y、N、TRUE、FALSE、YES、NO、1、0、是、否，字母不分大小写），不能写入模板字段“在职”L"},
        FitCase{kActive, "yes please", "",
                "不是逻辑值（T、F、Y、N、TRUE、FALSE、YES、NO、1、0、是、否，字母不分大小写），不能写入模板字段“在职”L"}));

// The null flag is what is tested here: number, date and logical fields accept it without parsing
// the empty value as their type.
TEST(FieldFit, ANullIsABlankFieldOfAnyType) {
  FieldFit fit(kFields, isoDates());
  for (std::size_t i = 0; i < kFields.size(); ++i) {
    std::string out = "left over", problem;
    EXPECT_TRUE(fit.fit(i, "", true, out, problem)) << kFields[i].column;
    EXPECT_EQ(out, "");
  }
}

// With a comma as the symbol, 12,340 reads as a fraction, not as thousands, and the field still
// gets a point. The symbol replaces the point rather than joining it, so 12.34 is then refused.
TEST(FieldFit, TheFilesDecimalSymbolIsThePoint) {
  FieldFit fit(kFields, isoDates(','));
  std::string out, problem;
  EXPECT_TRUE(fit.fit(kAmount, "12,340", false, out, problem)) << problem;
  EXPECT_EQ(out, "12.34");
  EXPECT_FALSE(fit.fit(kAmount, "12.34", false, out, problem));
}

}  // namespace
