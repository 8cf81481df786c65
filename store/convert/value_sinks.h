#pragma once
// The dBASE side of the value rule (text/value_rule.h): what each kind of
// value does to the export's survey and to a record's field. The survey and
// the record writer take the working table's values; the forms a decided
// type finds a value in (a number as written, a date) reach them straight,
// in what their stored value would give, without reading it.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dbase/column_survey.h"
#include "dbase/dbase_writer.h"
#include "dbase/field_layout.h"
#include "text/value_rule.h"

namespace store::convert {

// One value of a column into the export's survey.
struct SurveySink {
  dbase::SurveyBuilder& survey;
  std::int64_t row;
  int column;

  void null() noexcept { survey.addNull(column); }
  void integer(std::int64_t value) { survey.addInteger(row, column, value); }
  void real(double value) { survey.addReal(row, column, value); }
  void text(std::string_view utf8) { survey.addText(row, column, utf8); }
  void number(const text::DecidedNumber& number) {
    const ColumnType& declared = survey.surveys()[static_cast<std::size_t>(column)].declared;
    if (declared.scale == 0 && (declared.kind == ColumnKind::Integer || declared.kind == ColumnKind::Decimal)) {
      int fraction;
      const std::string_view kept = text::numberDigits(number, fraction);
      return digits(kept, fraction > 0);
    }
    text::tellStoredNumber(number, *this);
  }
  // Under an Integer column, or a Decimal one of scale 0, a number's text
  // is its digits (numberDigits; fraction: with digits after a point): what
  // addInteger and addReal find of its stored value, found once for every
  // survey that takes it.
  void digits(std::string_view digits, bool fraction) {
    if (fraction) return survey.addDecimal(row, column, digits);
    whole(digits, digits == "0" || digits == "1");
  }
  // The same for digits with no point, and whether they are "0" or "1".
  void whole(std::string_view digits, bool zeroOrOne) { survey.addIntegerText(row, column, digits, zeroOrOne); }
  // An ISO date is ASCII, its own GB18030 form.
  void date(std::string_view iso) { survey.addAsciiText(row, column, iso, true); }
};

// Whether an N or F field, a D field, takes a decided number's digits, a
// decided date's, as RecordSink writes them.
inline bool takesDigits(dbase::FieldType type) noexcept {
  return type == dbase::FieldType::Numeric || type == dbase::FieldType::Float;
}
inline bool takesDate(dbase::FieldType type) noexcept { return type == dbase::FieldType::Date; }

// Values of one record into their fields, column after column (set column
// before each). gb18030: texts are GB18030 as they stand (the reader's
// handOutGb18030AsIs). One sink for the record, and every member inline:
// the converter's second pass tells it a value for every field.
struct RecordSink {
  dbase::RecordWriter& writer;
  const dbase::FieldDescriptor* fields;
  std::int64_t row;
  bool gb18030;
  std::string& scratch;
  int column = 0;

  const dbase::FieldDescriptor& field() const noexcept { return fields[column]; }
  void null() noexcept { writer.setNull(column); }
  void integer(std::int64_t value) { writer.setInteger(row, column, value); }
  void real(double value) { writer.setReal(row, column, value); }
  [[gnu::always_inline]] void text(std::string_view value) {
    if (gb18030) writer.setGb18030Text(row, column, value);
    else writer.setText(row, column, value);
  }
  // In an N or F field, the number as written at the field's scale
  // (numberText): what setInteger and setReal write of its stored value.
  [[gnu::always_inline]] void number(const text::DecidedNumber& number) {
    if (!takesDigits(field().type)) return text::tellStoredNumber(number, *this);
    writer.setEncoded(row, column, text::numberText(number, field().scale, scratch));
  }
  // In a D field, the date's digits: what setText writes of it.
  [[gnu::always_inline]] void date(std::string_view iso) {
    if (!takesDate(field().type)) return writer.setText(row, column, iso);
    char digits[8];
    std::memcpy(digits, iso.data(), 4);
    std::memcpy(digits + 4, iso.data() + 5, 2);
    std::memcpy(digits + 6, iso.data() + 8, 2);
    writer.setEncoded(row, column, std::string_view(digits, sizeof digits));
  }
};

}  // namespace store::convert
