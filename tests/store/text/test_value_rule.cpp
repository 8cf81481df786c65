// The value rule's fast paths against the rule itself: what a sink makes of a
// number as written, or of a date, must be what it makes of the value the
// working table stores for it; and the first pass's shapes, which the
// converter's survey takes in place of a scan of its own, must be the scan's.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "convert/value_sinks.h"
#include "dbase/column_survey.h"
#include "dbase/dbase_writer.h"
#include "file_system.h"
#include "support/buffered_output.h"
#include "support/gb18030.h"
#include "temp_dir.h"
#include "text/column_guess.h"
#include "text/value_rule.h"

namespace {

using namespace store;

// Decided numbers with every shape the fast paths cut: zeros, signs, the
// fraction's trailing zeros, the most digits a decided number has.
const char* const kNumbers[] = {"0",     "-0",     "1",       "-1",     "10",    "100",    "123456789012345",
                                "-123456789012345", "0.5",    "-0.5",   "0.50",  "2.00",   "-0.0",
                                "0.000", "1.10",    "-1.10",  "99999999999.9999", "0.000000000000001",
                                "-0.000000000000001", "12345678901234.5",  "1.5",   "7.25",  "-300.000"};

text::DecidedNumber decided(std::string_view written, bool decimal) {
  return {written, text::numberShape(written), decimal};
}

// The one record a sink's calls make, as the .dbf holds it.
template <typename Tell>
std::string recordOf(const dbase::FieldDescriptor& field, Tell&& tell) {
  testing_support::TempDir dir;
  fs::TemporaryFile file(dir.folder(), "t.dbf");
  const std::vector<dbase::FieldDescriptor> fields{field};
  {
    BufferedOutput out(file.file(), 0);
    dbase::RecordWriter writer(fields, out, nullptr, "t.dbf");
    std::string scratch;
    convert::RecordSink sink{writer, fields.data(), 1, false, scratch};
    tell(sink);
    writer.endRecord();
    out.flush();
  }
  std::string bytes(static_cast<std::size_t>(file.file().size()), '\0');
  file.file().readAt(bytes.data(), bytes.size(), 0);
  return bytes;
}

dbase::FieldDescriptor fieldOf(dbase::FieldType type, int width, int scale, ColumnType declared) {
  dbase::FieldDescriptor f;
  f.name = "F";
  f.column = "f";
  f.type = type;
  f.width = width;
  f.scale = scale;
  f.declared = declared;
  return f;
}

struct Column {
  const char* name;
  ColumnType type;
};
const Column kNumberColumns[] = {
    {"Integer", ColumnType{ColumnKind::Integer}},
    {"Decimal15_0", ColumnType{ColumnKind::Decimal, 15, 0}},
    {"Decimal15_2", ColumnType{ColumnKind::Decimal, 15, 2}},
    {"Decimal16_15", ColumnType{ColumnKind::Decimal, 16, 15}},
};

class NumberFastPaths : public testing::TestWithParam<Column> {};

// An N field of the column's scale (and of a wider one, as a --like template
// may give) takes the digits as written: the same bytes as the stored value.
TEST_P(NumberFastPaths, NumericFieldTakesWhatTheStoredValueWrites) {
  const ColumnType type = GetParam().type;
  for (int scale : {type.scale, type.scale + 3}) {
    const auto field = fieldOf(dbase::FieldType::Numeric, 30, scale, type);
    for (const char* written : kNumbers) {
      const text::DecidedNumber number = decided(written, type.kind == ColumnKind::Decimal);
      if (!text::fitsShape(type, number.shape)) continue;
      const std::string fast = recordOf(field, [&](convert::RecordSink& s) { s.number(number); });
      const std::string rule = recordOf(field, [&](convert::RecordSink& s) { text::tellStoredNumber(number, s); });
      EXPECT_EQ(fast, rule) << written << " at scale " << scale;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Columns, NumberFastPaths, testing::ValuesIn(kNumberColumns),
                         [](const testing::TestParamInfo<Column>& column) { return std::string(column.param.name); });

// Under an Integer column or a Decimal of scale 0, as the converter's first
// pass surveys every number, the survey of a number's digits is the survey
// of its stored value.
TEST(ValueRuleFastPaths, SurveyOfTheDigitsIsTheSurveyOfTheStoredValue) {
  for (const ColumnType& type : {ColumnType{ColumnKind::Integer}, ColumnType{ColumnKind::Decimal, 15, 0}}) {
    for (const char* written : kNumbers) {
      const text::DecidedNumber number = decided(written, type.kind == ColumnKind::Decimal);
      if (!text::fitsShape(type, number.shape)) continue;
      // A survey of its own for each: a width one value raises, a wider one before it would hide.
      dbase::SurveyBuilder fast({type}, "t.dbf"), rule({type}, "t.dbf");
      convert::SurveySink toFast{fast, 1, 0}, toRule{rule, 1, 0};
      toFast.number(number);
      text::tellStoredNumber(number, toRule);
      const dbase::ColumnSurvey& a = fast.surveys()[0];
      const dbase::ColumnSurvey& b = rule.surveys()[0];
      EXPECT_EQ(a.integerChars, b.integerChars) << written;
      EXPECT_EQ(a.scale, b.scale) << written;
      EXPECT_EQ(a.textBytes, b.textBytes) << written;
      EXPECT_EQ(a.memoBlocks, b.memoBlocks) << written;
      EXPECT_EQ(a.allLogical, b.allLogical) << written;
      EXPECT_EQ(a.allDates, b.allDates) << written;
      EXPECT_EQ(a.anyText, b.anyText) << written;
    }
  }
}

// In a character field a decided number, and in a date's character field
// a decided date, take the stored value's text, as no fast path applies.
TEST(ValueRuleFallback, OtherFieldsTakeTheStoredValue) {
  const ColumnType decimal{ColumnKind::Decimal, 15, 2};
  const auto character = fieldOf(dbase::FieldType::Character, 20, 0, decimal);
  const text::DecidedNumber number = decided("-0.50", true);
  EXPECT_EQ(recordOf(character, [&](convert::RecordSink& s) { s.number(number); }),
            recordOf(character, [&](convert::RecordSink& s) { s.real(-0.5); }));
  const auto dateText = fieldOf(dbase::FieldType::Character, 10, 0, ColumnType{ColumnKind::Date});
  EXPECT_EQ(recordOf(dateText, [](convert::RecordSink& s) { s.date("2024-02-29"); }),
            recordOf(dateText, [](convert::RecordSink& s) { s.text("2024-02-29"); }));
}

// A D field takes a decided date's digits, as setText writes its ISO text.
TEST(ValueRuleFastPaths, DateFieldTakesTheDatesDigits) {
  const auto field = fieldOf(dbase::FieldType::Date, 8, 0, ColumnType{ColumnKind::Date});
  for (const char* written : {"2024-02-29", "2024/2/9", "1900-01-01", "9999/12/31"}) {
    char iso[10];
    ASSERT_TRUE(text::normaliseDate(written, iso)) << written;
    const std::string_view date(iso, sizeof iso);
    EXPECT_EQ(recordOf(field, [&](convert::RecordSink& s) { s.date(date); }),
              recordOf(field, [&](convert::RecordSink& s) { s.text(date); }))
        << written;
  }
}

// A text the reader hands out as GB18030 as it stands, or one known to be
// ASCII, takes the same survey and the same field as its UTF-8 form.
TEST(ValueRuleFastPaths, TextsAsTheyStandAreTheirUtf8) {
  const char* const texts[] = {"", " ", "OK", "2024-02-29", "2024-2-9", " 2024-02-29", "12,255.92",
                               "已付款", "北京,海淀区", "客户说\"明天到\"", "王 伟", "€", "x\xC2\xB7y"};
  Gb18030 gb;
  for (const ColumnType& type : {ColumnType{ColumnKind::Text}, ColumnType{ColumnKind::Text, 0, 0, 20}}) {
    const auto character = fieldOf(dbase::FieldType::Character, 20, 0, type);
    for (const char* text : texts) {
      std::string own;
      ASSERT_TRUE(gb.encode(text, own)) << text;
      // A survey of its own for each: what one value finds stays found.
      dbase::SurveyBuilder fast({type}, "t.dbf"), rule({type}, "t.dbf");
      if (own == text) fast.addAsciiText(1, 0, own, isIsoDate(own));
      else fast.addGb18030Text(1, 0, own);
      rule.addText(1, 0, text);
      const dbase::ColumnSurvey& a = fast.surveys()[0];
      const dbase::ColumnSurvey& b = rule.surveys()[0];
      EXPECT_EQ(a.textBytes, b.textBytes) << text;
      EXPECT_EQ(a.memoBlocks, b.memoBlocks) << text;
      EXPECT_EQ(a.allDates, b.allDates) << text;
      EXPECT_EQ(a.anyText, b.anyText) << text;
      EXPECT_EQ(a.allLogical, b.allLogical) << text;
      const std::string asIs = recordOf(character, [&](convert::RecordSink& s) {
        s.gb18030 = true;
        s.text(own);
      });
      EXPECT_EQ(asIs, recordOf(character, [&](convert::RecordSink& s) { s.text(text); })) << text;
    }
  }
}

// formOf names the member tellValue tells a column's values to, for a
// caller that decides once for the column which of them it can take.
TEST(ValueRule, FormOfIsWhatTellValueTells) {
  struct Recorder {
    text::ValueForm told = text::ValueForm::None;
    void null() {}
    void integer(std::int64_t) { told = text::ValueForm::None; }
    void real(double) { told = text::ValueForm::Real; }
    void text(std::string_view) { told = text::ValueForm::Text; }
    void number(const text::DecidedNumber&) { told = text::ValueForm::Number; }
    void date(std::string_view) { told = text::ValueForm::Date; }
  };
  const struct {
    ColumnType type;
    const char* value;
  } cases[] = {{ColumnType{ColumnKind::Text}, " a "},           {ColumnType{ColumnKind::Memo}, "a"},
               {ColumnType{ColumnKind::Integer}, "12"},          {ColumnType{ColumnKind::Decimal, 15, 2}, "1.5"},
               {ColumnType{ColumnKind::Double}, "1e5"},          {ColumnType{ColumnKind::Date}, "2024/1/2"},
               {ColumnType{ColumnKind::Logical}, "1"}};
  for (const auto& c : cases) {
    Recorder sink;
    text::tellValue(c.type, text::FieldView{c.value}, sink);
    EXPECT_EQ(sink.told, text::formOf(c.type.kind)) << static_cast<int>(c.type.kind);
  }
}

// What the first pass found in a value, which the converter's survey takes
// in place of its own look: the shape and the date the rule finds.
TEST(ValueRuleFastPaths, FirstPassShapesAreTheRulesShapes) {
  const char* const values[] = {"0",        " 12 ",     "-0.50",     "007",         "1.2.3", "12345678901234567",
                                "2024-2-9", "2024/02/29", "2023-02-29", " 2024-01-31", "abc",  "",
                                "-",        "1e5",       "0.000000000000001", "٣"};
  for (const char* value : values) {
    std::vector<text::FieldView> fields{text::FieldView{value}};
    text::ColumnGuess guess;
    text::ValueShape found;
    text::ColumnGuess::observeEach(&guess, fields, 1, &found);
    const std::string_view trimmed = trimSpaces(value);
    const text::NumberShape shape = text::numberShape(trimmed);
    EXPECT_EQ(found.number.kind, shape.kind) << value;
    EXPECT_EQ(found.number.integerDigits, shape.integerDigits) << value;
    EXPECT_EQ(found.number.fractionDigits, shape.fractionDigits) << value;
    char iso[10];
    const bool date = text::normaliseDate(trimmed, iso);
    EXPECT_EQ(found.date, date) << value;
    if (date) {
      EXPECT_EQ(std::string_view(found.isoDate, 10), std::string_view(iso, 10)) << value;
    }
  }
}

}  // namespace
