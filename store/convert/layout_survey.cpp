#include "layout_survey.h"

#include <charconv>

#include "error.h"
#include "text_util.h"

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

void LayoutSurvey::add(Slot slot, std::int64_t row, int column, const text::StoredValue& value) {
  dbase::SurveyBuilder& builder = *builders_[slot];
  switch (value.kind) {
    case text::StoredValue::Kind::Null: builder.addNull(column); break;
    case text::StoredValue::Kind::Integer: builder.addInteger(row, column, value.integer); break;
    case text::StoredValue::Kind::Real: builder.addReal(row, column, value.real); break;
    case text::StoredValue::Kind::Text: builder.addText(row, column, value.text); break;
  }
}

void LayoutSurvey::observe(const text::Record& record, std::int64_t row) {
  if (failure_) return;
  try {
    while (alive_[kText].size() < record.fields.size()) addColumn();
    text::StoredValue value;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      const text::FieldView& field = record.fields[i];
      if (field.isNull()) continue;
      const int column = static_cast<int>(i);
      if (i < declared_.size() && declared_.hasType(i)) {
        // The first pass checked this value already: it converts.
        if (declared_.convert(i, field, value)) {
          text::applyAffinity(declared_.typeOf(i), value);
          add(kText, row, column, value);
        }
        continue;
      }
      // Under text a value is its field, spaces and all.
      builders_[kText]->addText(row, column, field.text);
      const bool integer = alive_[kInteger][i], decimal = alive_[kDecimal][i];
      if (integer || decimal) {
        // What the column is decided as needs every value to have a number's
        // shape to be a number (column_guess.h): a value without one ends
        // both slots, whose surveys no column can then take.
        const std::string_view trimmed = trimSpaces(field.text);
        std::int64_t whole = 0;
        switch (text::numberShape(trimmed).kind) {
          case text::NumberShape::Kind::None: alive_[kInteger][i] = alive_[kDecimal][i] = false; break;
          case text::NumberShape::Kind::Integer:
            // At most 15 digits: it reads as an integer, and under a decimal's
            // affinity its double is that integer again.
            std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), whole);
            if (integer) builders_[kInteger]->addInteger(row, column, whole);
            if (decimal) builders_[kDecimal]->addInteger(row, column, whole);
            break;
          case text::NumberShape::Kind::Decimal:
            alive_[kInteger][i] = false;
            // A decided decimal's values read as the doubles these are.
            if (decimal && (alive_[kDecimal][i] = text::convertValue(ColumnType{ColumnKind::Double}, field, value))) {
              text::applyAffinity(kSlotTypes[kDecimal], value);
              add(kDecimal, row, column, value);
            }
            break;
        }
      }
      if (alive_[kDate][i] && (alive_[kDate][i] = text::convertValue(kSlotTypes[kDate], field, value)))
        add(kDate, row, column, value);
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
  }
  return surveys;
}

}  // namespace store::convert
