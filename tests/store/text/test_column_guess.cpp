// A column's type decided from every value, the shape of a number, and the
// N field's text of a decided number, which must be what the double it
// reads as writes.

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "column_type.h"
#include "text/column_guess.h"

using namespace store;

namespace {

// Values of one column -> the declared type decided from all of them.
TEST(TypeDecision, FromEveryValue) {
  struct TypeCase {
    std::vector<const char*> values;  // nullptr: a null field; "\"\"": an empty quoted text
    const char* type;
  };
  const std::vector<TypeCase> cases{
      {{"1", "-2", "0", "-0", nullptr}, "INTEGER"},
      {{"123456789012345"}, "INTEGER"},
      {{"1234567890123456"}, "TEXT"},
      {{"01"}, "TEXT"},
      {{"1", "2.50"}, "DECIMAL(3,2)"},
      {{"0.5"}, "DECIMAL(1,1)"},
      {{"-0.25", "10"}, "DECIMAL(4,2)"},
      {{"0.000000000000001"}, "DECIMAL(15,15)"},
      {{"0.0000000000000001"}, "TEXT"},
      {{"99999999999999.9", "0.05"}, "TEXT"},
      {{"1.", "5"}, "TEXT"},
      {{".5"}, "TEXT"},
      {{"+1"}, "TEXT"},
      {{"1e5"}, "TEXT"},
      {{"-"}, "TEXT"},
      {{"00.5"}, "TEXT"},
      {{" 7 ", "\t8"}, "INTEGER"},
      {{"  "}, "TEXT"},
      {{"\"\""}, "TEXT"},
      {{nullptr, nullptr}, "TEXT"},
      {{"2024-02-29", "2024/2/9", "2000-02-29"}, "DATE"},
      {{"2023-02-29"}, "TEXT"},
      {{"1900-02-29"}, "TEXT"},
      {{"2024-1/5"}, "TEXT"},
      {{"0000-01-01"}, "TEXT"},
      {{"2024-13-01"}, "TEXT"},
      {{"2024-001-01"}, "TEXT"},
      {{"2024-04-31"}, "TEXT"},
      {{"2024/02/29", "2024-12-31", "2024-1-31"}, "DATE"},
      {{"2024-02-3a"}, "TEXT"},
      {{"2024-0a-01"}, "TEXT"},
      {{"2024-02/29"}, "TEXT"},
      {{"2024-00-10"}, "TEXT"},
      {{"2024-10-00"}, "TEXT"},
      {{"1", "2024-01-01"}, "TEXT"},
  };
  for (const TypeCase& c : cases) {
    text::ColumnGuess guess;
    std::string shown;
    for (const char* v : c.values) {
      text::FieldView field;
      if (v && std::string_view(v) == "\"\"") field = {"", true};
      else if (v) field = {v, false};
      guess.observe(field);
      shown += (v ? v : "null") + std::string(" ");
    }
    EXPECT_EQ(declaredTypeName(guess.decide()), c.type) << shown;
  }
}

// numberShape reads digits several bytes at a time: a byte that is no digit
// at any place of any length, and digits up to any length, against a plain
// reading of the same rule.
TEST(TypeDecision, NumberShapeAtEveryLengthAndPlace) {
  auto plain = [](std::string_view s) {
    text::NumberShape shape;
    const std::size_t sign = !s.empty() && s[0] == '-';
    const std::size_t point = s.find('.');
    const std::string_view whole = s.substr(sign, point == std::string_view::npos ? s.npos : point - sign);
    const std::string_view fraction = point == std::string_view::npos ? "" : s.substr(point + 1);
    auto digits = [](std::string_view d) { return d.find_first_not_of("0123456789") == d.npos; };
    if (whole.empty() || !digits(whole) || !digits(fraction) || (point != s.npos && fraction.empty())) return shape;
    if (whole.size() > 1 && whole[0] == '0') return shape;
    const bool zero = whole == "0";
    const std::size_t significant =
        zero ? fraction.size() - std::min(fraction.find_first_not_of('0'), fraction.size()) : whole.size() + fraction.size();
    if (significant > text::kMaxDecimalDigits) return shape;
    shape.kind = fraction.empty() ? text::NumberShape::Kind::Integer : text::NumberShape::Kind::Decimal;
    shape.integerDigits = zero ? 0 : static_cast<int>(whole.size());
    shape.fractionDigits = static_cast<int>(fraction.size());
    return shape;
  };
  for (std::size_t length = 1; length <= 20; ++length) {
    const std::string digits = std::string("9876543210123456789012").substr(0, length);
    for (const std::string& base : {digits, "-" + digits, digits.substr(0, 1) + "." + digits})
      for (std::size_t at = 0; at <= base.size(); ++at)
        for (const char other : {'/', ':', '.', ' ', 'a', '-', '\0', '\x80', '\xB9', '\xFF'}) {
          std::string value = base;
          if (at < value.size()) value[at] = other;
          const text::NumberShape got = text::numberShape(value), want = plain(value);
          EXPECT_TRUE(got.kind == want.kind && got.integerDigits == want.integerDigits &&
                      got.fractionDigits == want.fractionDigits)
              << "\"" << value << "\"";
        }
  }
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

}  // namespace
