// Column types: their declarations, and values as the grid shows them.

#include <gtest/gtest.h>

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
