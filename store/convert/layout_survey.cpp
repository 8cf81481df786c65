#include "convert/layout_survey.h"

#include "convert/value_sinks.h"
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
    if (slot == kText && declared_.typesColumn(i)) {
      type = declared_.typeOf(i);
      if (type.kind == ColumnKind::Text) type.width = 0;  // the table's width is known at the end: never less than a value
    }
    builders_[slot]->addColumn(type);
    alive_[slot].push_back(true);
  }
}

// Under the number slots' scale of 0 a number's text is its digits
// (SurveySink::digits), found once for both.
void LayoutSurvey::addNumber(std::int64_t row, int column, std::string_view written, const text::NumberShape& shape) {
  const auto i = static_cast<std::size_t>(column);
  int fraction;
  const std::string_view digits = text::numberDigits({written, shape, shape.kind == text::NumberShape::Kind::Decimal}, fraction);
  // A fraction left the integer slot dead, and only a decimal has one.
  if (fraction > 0) return SurveySink{*builders_[kDecimal], row, column}.digits(digits, true);
  const bool zeroOrOne = digits == "0" || digits == "1";
  if (alive_[kInteger][i]) SurveySink{*builders_[kInteger], row, column}.whole(digits, zeroOrOne);
  if (alive_[kDecimal][i]) SurveySink{*builders_[kDecimal], row, column}.whole(digits, zeroOrOne);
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
          SurveySink sink{asText, row, column};
          text::tellStored(value, sink);
        }
        continue;
      }
      // Under text a value is its field, spaces and all (SurveySink::text).
      // One the guess found plain is ASCII, and the ISO date it may be is its
      // normalised form; one in GB18030 as it stands is its own form.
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
        if (integerAlive[i] || decimalAlive[i]) addNumber(row, column, trimSpaces(field.text), shape);
      }
      if (dateAlive[i] && (dateAlive[i] = found.date))
        SurveySink{asDate, row, column}.date(std::string_view(found.isoDate, sizeof found.isoDate));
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
    const bool declaredHere = declared_.typesColumn(i);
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
