// Column types: their declarations, and values as the grid shows them.

#include <gtest/gtest.h>

#include <charconv>

#include "text/column_guess.h"
#include "column_type.h"

using namespace store;

TEST(ColumnType, DeclarationsRoundTrip) {
  for (ColumnType t : {ColumnType{ColumnKind::Integer}, ColumnType{ColumnKind::Decimal, 12, 2},
                       ColumnType{ColumnKind::Date}, ColumnType{ColumnKind::Text},
                       ColumnType{ColumnKind::Text, 0, 0, 8}, ColumnType{ColumnKind::Memo},
                       ColumnType{ColumnKind::Logical}, ColumnType{ColumnKind::Double}}) {
    EXPECT_EQ(parseDeclaredType(declaredTypeName(t)), t) << declaredTypeName(t);
  }
  // The grid shows a decimal as the file gets it: at least its scale, never
  // rounded, and a negative zero is zero.
  struct Case {
    double value;
    int scale;
    const char* text;
  };
  for (const Case& c : {Case{-0.0, 2, "0.00"}, Case{-0.001, 2, "-0.001"}, Case{-1.5, 2, "-1.50"},
                        Case{1234.5678, 2, "1234.5678"}, Case{1e-7, 0, "0.0000001"}, Case{20, 0, "20"}})
    EXPECT_EQ(formatDecimal(c.value, c.scale), c.text) << c.value;
  EXPECT_EQ(formatValue({ColumnKind::Decimal, 9, 2}, Value{-0.001}), "-0.001");
  EXPECT_EQ(formatValue({ColumnKind::Decimal, 5, 2}, Value{std::int64_t{3}}), "3.00");
}

// The direct route writes a decided number's N field from the text itself:
// it must be what formatDecimal makes of the double the text reads as, and
// for a whole number what formatInteger makes of the integer.
TEST(ColumnType, DecimalTextsWriteWhatTheirDoublesWrite) {
  struct Case {
    const char* number;
    int scale;
    const char* text;
  };
  for (const Case& c : {Case{"0", 2, "0.00"}, Case{"-0", 2, "0.00"}, Case{"0.0", 0, "0"}, Case{"-0.00", 3, "0.000"},
                        Case{"0.50", 2, "0.50"}, Case{"-0.50", 3, "-0.500"}, Case{"-0.001", 2, "-0.001"},
                        Case{"12", 0, "12"}, Case{"-12", 2, "-12.00"}, Case{"12.000", 0, "12"},
                        Case{"12.000", 4, "12.0000"}, Case{"100.0100", 2, "100.01"}, Case{"1.10", 1, "1.1"},
                        Case{"123456789012345", 0, "123456789012345"},
                        Case{"-99999999999999.9", 1, "-99999999999999.9"},
                        Case{"0.000000000000001", 15, "0.000000000000001"},
                        Case{"-0.100000000000000", 2, "-0.10"}, Case{"9.99999999999999", 14, "9.99999999999999"}}) {
    std::string out;
    double value = 0;
    std::from_chars(c.number, c.number + std::char_traits<char>::length(c.number), value);
    const ColumnType wide{ColumnKind::Decimal, 30, 15};  // takes every case
    ASSERT_TRUE(text::decidedNumberText(wide, c.number, c.scale, out)) << c.number;
    EXPECT_EQ(out, c.text) << c.number;
    EXPECT_EQ(formatDecimal(value, c.scale), c.text) << c.number;
    std::int64_t whole = 0;
    const std::string_view number(c.number);
    if (number.find('.') == std::string_view::npos &&
        std::from_chars(number.data(), number.data() + number.size(), whole).ec == std::errc()) {
      EXPECT_EQ(formatInteger(whole, c.scale, out), c.text) << c.number;
    }
  }
  // Only numbers of a Decimal column's shape are written so; these never reach it.
  const ColumnType decimal{ColumnKind::Decimal, 15, 2};
  for (const char* number : {"007.50", "00", "-", "1.", ".5", "+1", "1e5", "1.5E-3", "1,5", "12345678901234.5", "0.001",
                             "1234567890123456", "--1", " 1"}) {
    EXPECT_FALSE(text::fitsNumber(decimal, number)) << number;
    std::string out = "kept";
    EXPECT_FALSE(text::decidedNumberText(decimal, number, 2, out)) << number;
    EXPECT_EQ(out, "kept");
  }
  for (const char* number : {"1234567890123.45", "-0.01", "0", "-0"}) EXPECT_TRUE(text::fitsNumber(decimal, number)) << number;
  const ColumnType integer{ColumnKind::Integer};
  for (const char* number : {"007", "1.5", "0.0", "1234567890123456", "1e5", "+1"})
    EXPECT_FALSE(text::fitsNumber(integer, number)) << number;
  for (const char* number : {"123456789012345", "-0", "0", "-12"}) EXPECT_TRUE(text::fitsNumber(integer, number)) << number;
}
