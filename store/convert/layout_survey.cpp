#include "convert/layout_survey.h"

#include "error.h"
#include "support/text_util.h"

namespace store::convert {
namespace {

// The types the slots survey under. A decimal's scale is not known while the
// file is read; it only changes the text a whole number would take in a C
// field, and a decided decimal (at most 15 digits) always fits an N field.
const ColumnType kSlotTypes[] = {ColumnType{ColumnKind::Text}, ColumnType{ColumnKind::Integer},
                                 ColumnType{ColumnKind::Decimal, text::kMaxDecimalDigits, 0},
                                 ColumnType{ColumnKind::Date}};

}  // namespace

LayoutSurvey::LayoutSurvey(const text::TextFormat& format, const std::string& path, std::string file)
    : declared_(format, path), file_(std::move(file)) {
  for (int slot = 0; slot < kSlots; ++slot) builders_[slot] = std::make_unique<dbase::SurveyBuilder>(std::vector<ColumnType>{}, file_);
}

LayoutSurvey::~LayoutSurvey() = default;

void LayoutSurvey::addColumn() {
  const std::size_t i = alive_[kText].size();
  for (int slot = 0; slot < kSlots; ++slot) {
    ColumnType type = kSlotTypes[slot];
    if (slot == kText && i < declared_.size() && declared_.hasType(i)) {
      type = declared_.typeOf(i);
      if (type.kind == ColumnKind::Text) type.width = 0;  // the table's width is known at the end: never less than a value
    }
    builders_[slot]->addColumn(type);
    alive_[slot].push_back(true);
  }
}

void surveyStored(dbase::SurveyBuilder& survey, std::int64_t row, int column, const text::StoredValue& value) {
  switch (value.kind) {
    case text::StoredValue::Kind::Null: survey.addNull(column); break;
    case text::StoredValue::Kind::Integer: survey.addInteger(row, column, value.integer); break;
    case text::StoredValue::Kind::Real: survey.addReal(row, column, value.real); break;
    case text::StoredValue::Kind::Text: survey.addText(row, column, value.text); break;
  }
}

// Without reading doubles: a decimal of at most 15 digits reads as a double
// whose shortest fixed text (formatDecimal's) is its own with the fraction's
// trailing zeros cut, since no other decimal as short reads as that double;
// a whole one the decimal's affinity stores as the integer it reads as.
void LayoutSurvey::addNumber(std::int64_t row, int column, std::string_view number, text::NumberShape::Kind kind) {
  const auto i = static_cast<std::size_t>(column);
  if (kind == text::NumberShape::Kind::Decimal) {
    std::size_t end = number.size();  // a decimal's fraction has a digit that is not 0, or its point is left
    while (number[end - 1] == '0') --end;
    number = number.substr(0, end);
    if (number.back() != '.') return builders_[kDecimal]->addDecimal(row, column, number);
    number.remove_suffix(1);
  }
  // Under both slots' scale of 0 its text is its digits, which have no leading
  // zero (a lone "0" aside): so its value is 0 only when they are "0" or "-0",
  // and "-0" is written "0".
  if (number == "-0") number = "0";
  const bool zeroOrOne = number == "0" || number == "1";
  if (alive_[kInteger][i]) builders_[kInteger]->addIntegerText(row, column, number, zeroOrOne);
  if (alive_[kDecimal][i]) builders_[kDecimal]->addIntegerText(row, column, number, zeroOrOne);
}

void LayoutSurvey::observe(const text::Record& record, std::int64_t row, const std::vector<text::ValueShape>& shapes) {
  if (failure_) return;
  try {
    while (alive_[kText].size() < record.fields.size()) addColumn();
    text::StoredValue value;
    // In locals: as far as the compiler knows, each builder call may change
    // these members, which it would then load again for every field.
    dbase::SurveyBuilder& asText = *builders_[kText];
    dbase::SurveyBuilder& asDate = *builders_[kDate];
    char* const integerAlive = alive_[kInteger].data();
    char* const decimalAlive = alive_[kDecimal].data();
    char* const dateAlive = alive_[kDate].data();
    const std::size_t declaredColumns = declared_.size();
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      const text::FieldView& field = record.fields[i];
      if (field.isNull()) continue;
      const int column = static_cast<int>(i);
      if (i < declaredColumns && declared_.hasType(i)) {
        // The first pass checked this value already: it converts.
        if (declared_.convert(i, field, value)) {
          text::applyAffinity(declared_.typeOf(i), value);
          surveyStored(asText, row, column, value);
        }
        continue;
      }
      // Under text a value is its field, spaces and all. One the guess found
      // plain is ASCII, and the ISO date it may be is its normalised form.
      const text::ValueShape& found = shapes[i];
      if (found.plain)
        asText.addAsciiText(row, column, field.text,
                            found.date && field.text == std::string_view(found.isoDate, sizeof found.isoDate));
      else if (gb18030_)
        asText.addGb18030Text(row, column, field.text);
      else
        asText.addText(row, column, field.text);
      if (integerAlive[i] || decimalAlive[i]) {
        // A column is decided a number only when every value has a number's
        // shape, a decimal only when its digits before and after the point
        // come to at most 15 (column_guess.h): a value that has not ends the
        // slots, whose surveys no column can then take.
        const text::NumberShape& shape = found.number;
        if (shape.kind != text::NumberShape::Kind::Integer) integerAlive[i] = false;
        if (shape.kind == text::NumberShape::Kind::None ||
            shape.integerDigits + shape.fractionDigits > text::kMaxDecimalDigits)
          decimalAlive[i] = false;
        if (integerAlive[i] || decimalAlive[i]) addNumber(row, column, trimSpaces(field.text), shape.kind);
      }
      if (dateAlive[i] && (dateAlive[i] = found.date))
        asDate.addAsciiText(row, column, std::string_view(found.isoDate, sizeof found.isoDate), true);
    }
  } catch (...) {
    failure_ = std::current_exception();
  }
}

void LayoutSurvey::finish() {
  for (int slot = 0; slot < kSlots; ++slot) {
    surveys_[slot] = builders_[slot]->surveys();
    builders_[slot].reset();
  }
}

std::vector<dbase::ColumnSurvey> LayoutSurvey::surveysFor(const std::vector<text::ColumnPlan>& plan,
                                                          const std::vector<ColumnType>& declared,
                                                          const text::FilePart& part) const {
  if (failure_) {
    try {
      std::rethrow_exception(failure_);
    } catch (const FileError& e) {
      throw FileError(e.file(), e.problem(), e.line() + part.firstRow - 1, e.column(), e.value());
    }
  }
  std::vector<dbase::ColumnSurvey> surveys(plan.size());
  for (std::size_t i = 0; i < plan.size(); ++i) {
    Slot slot = kText;
    const bool declaredHere = i < declared_.size() && declared_.hasType(i);
    if (!declaredHere && plan[i].type.kind == ColumnKind::Integer) slot = kInteger;
    if (!declaredHere && plan[i].type.kind == ColumnKind::Decimal) slot = kDecimal;
    if (!declaredHere && plan[i].type.kind == ColumnKind::Date) slot = kDate;
    if (i < surveys_[slot].size()) surveys[i] = surveys_[slot][i];
    surveys[i].declared = declared[i];
    // Rows the survey noted, counted from the part's start, as rows of the table.
    for (std::int64_t* row : {&surveys[i].firstLongRow, &surveys[i].firstFourByteRow})
      if (*row != 0) *row += part.firstRow - 1;
  }
  return surveys;
}

}  // namespace store::convert
