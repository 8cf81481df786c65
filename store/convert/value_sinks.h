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
    if (declared.scale == 0 && (declared.kind == ColumnKind::Integer || declared.kind == ColumnKind::Decimal))
      return digits(text::numberDigits(number));
    text::tellStoredNumber(number, *this);
  }
  // Under an Integer column, or a Decimal one of scale 0, a number's text
  // is its digits (numberDigits): what addInteger and addReal find of its
  // stored value, found once for every survey that takes it.
  void digits(std::string_view digits) {
    if (digits.find('.') != std::string_view::npos) return survey.addDecimal(row, column, digits);
    survey.addIntegerText(row, column, digits, digits == "0" || digits == "1");
  }
  // An ISO date is ASCII, its own GB18030 form.
  void date(std::string_view iso) { survey.addAsciiText(row, column, iso, true); }
};

// Whether an N or F field, a D field, takes a decided number's digits, a
// decided date's, as RecordSink writes them.
inline bool takesDigits(dbase::FieldType type) noexcept {
  return type == dbase::FieldType::Numeric || type == dbase::FieldType::Float;
}
inline bool takesDate(dbase::FieldType type) noexcept { return type == dbase::FieldType::Date; }

// One value of a column into its field of the record being written.
// gb18030: texts are GB18030 as they stand (the reader's handOutGb18030AsIs).
struct RecordSink {
  dbase::RecordWriter& writer;
  const dbase::FieldDescriptor& field;
  std::int64_t row;
  int column;
  bool gb18030;
  std::string& scratch;

  void null() noexcept { writer.setNull(column); }
  void integer(std::int64_t value) { writer.setInteger(row, column, value); }
  void real(double value) { writer.setReal(row, column, value); }
  void text(std::string_view value) {
    if (gb18030) writer.setGb18030Text(row, column, value);
    else writer.setText(row, column, value);
  }
  // In an N or F field, the number as written at the field's scale
  // (numberText): what setInteger and setReal write of its stored value.
  void number(const text::DecidedNumber& number) {
    if (!takesDigits(field.type)) return text::tellStoredNumber(number, *this);
    writer.setEncoded(row, column, text::numberText(number, field.scale, scratch));
  }
  // In a D field, the date's digits: what setText writes of it.
  void date(std::string_view iso) {
    if (!takesDate(field.type)) return writer.setText(row, column, iso);
    char digits[8];
    std::memcpy(digits, iso.data(), 4);
    std::memcpy(digits + 4, iso.data() + 5, 2);
    std::memcpy(digits + 6, iso.data() + 8, 2);
    writer.setEncoded(row, column, std::string_view(digits, sizeof digits));
  }
};

}  // namespace store::convert
