/*
 * Gathers, column by column, what the dBASE layout needs to know of the values: widest digits and
 * bytes, scale, whether all are dates or logical, and the first rows with long or four-byte text.
 * SurveyBuilder takes one value at a time into its ColumnSurvey entries, and throws a FileError
 * with row and column for values that cannot be stored. Surveys of separate parts are then joined
 * by mergeParts, which relies on the parts being in table order.
 */
#include "dbase/column_survey.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "support/calendar.h"
#include "dbase/dbase_format.h"
#include "error.h"
#include "dbase/value_text.h"

namespace store::dbase {
namespace {

// A number's digits before and after the point, from its fixed text.
void noteDigits(ColumnSurvey& s, std::string_view fixed) noexcept {
  // The sign counts as a character before the point: "-12.345" gives 3 whole characters and 3 of
  // fraction, "40" gives 2 and 0. Both maxima are kept separately, so they may come from different
  // values.
  auto point = fixed.find('.');
  int whole = static_cast<int>(point == std::string_view::npos ? fixed.size() : point);
  int fraction = point == std::string_view::npos ? 0 : static_cast<int>(fixed.size() - point - 1);
  s.integerChars = std::max(s.integerChars, whole);
  s.scale = std::max(s.scale, fraction);
}

}  // namespace

// Row 0 stands for "none seen", so a first row, once set, is never replaced. Counts and memo
// blocks add up, widths take the larger, anyText needs one part to hold and the two all-flags need
// both.
void merge(ColumnSurvey& into, const ColumnSurvey& part) {
  // Parts come in table order: the first part with a row has the first row.
  if (into.firstLongRow == 0 && part.firstLongRow != 0) {
    into.firstLongRow = part.firstLongRow;
    into.firstLongBytes = part.firstLongBytes;
  }
  if (into.firstFourByteRow == 0 && part.firstFourByteRow != 0) {
    into.firstFourByteRow = part.firstFourByteRow;
    into.firstFourByteValue = part.firstFourByteValue;
  }
  into.fourByteValues += part.fourByteValues;
  into.anyText = into.anyText || part.anyText;
  into.allDates = into.allDates && part.allDates;
  into.allLogical = into.allLogical && part.allLogical;
  into.integerChars = std::max(into.integerChars, part.integerChars);
  into.scale = std::max(into.scale, part.scale);
  into.textBytes = std::max(into.textBytes, part.textBytes);
  into.memoBlocks += part.memoBlocks;
}

// Needs at least one part, and in each part as many columns as the first has, since neither is
// checked. The first part is copied, so the input stays as it was.
std::vector<ColumnSurvey> mergeParts(const std::vector<std::vector<ColumnSurvey>>& parts) {
  std::vector<ColumnSurvey> whole = parts.front();
  for (std::size_t p = 1; p < parts.size(); ++p)
    for (std::size_t c = 0; c < whole.size(); ++c) merge(whole[c], parts[p][c]);
  return whole;
}

SurveyBuilder::SurveyBuilder(std::vector<ColumnType> declared, std::string file) : file_(std::move(file)) {
  surveys_.resize(declared.size());
  for (std::size_t i = 0; i < declared.size(); ++i) surveys_[i].declared = declared[i];
}

void SurveyBuilder::addColumn(const ColumnType& declared) {
  surveys_.emplace_back();
  surveys_.back().declared = declared;
}

// A null leaves the survey untouched: it rules out neither dates nor logical values and adds no
// width.
void SurveyBuilder::addNull(int) noexcept {}

void SurveyBuilder::tooWide(std::int64_t row, int column, std::size_t bytes, std::string_view shown) const {
  throw FileError(file_,
                  "文本长度 " + std::to_string(bytes) + " 字节，超过了字段宽度 " +
                      std::to_string(surveys_[static_cast<std::size_t>(column)].declared.width) + " 字节",
                  row, column + 1, std::string(shown));
}

// The declared width is checked before anything is recorded, and a width of 0 or less sets no
// limit. Byte counts are capped at 1 << 30 so that they fit an int.
void SurveyBuilder::noteLonger(std::int64_t row, int column, std::size_t bytes, std::string_view shown) {
  ColumnSurvey& s = surveys_[static_cast<std::size_t>(column)];
  if (s.declared.kind == ColumnKind::Text && s.declared.width > 0 &&
      bytes > static_cast<std::size_t>(s.declared.width))
    tooWide(row, column, bytes, shown);
  // Testing for 0 keeps the earliest long row; later, even longer values only raise textBytes.
  if (bytes > static_cast<std::size_t>(kMaxCharacterWidth) && s.firstLongRow == 0) {
    s.firstLongRow = row;
    s.firstLongBytes = static_cast<int>(std::min<std::size_t>(bytes, 1 << 30));
  }
  s.textBytes = std::max(s.textBytes, static_cast<int>(std::min<std::size_t>(bytes, 1 << 30)));
}

void SurveyBuilder::addInteger(std::int64_t row, int column, std::int64_t value) {
  addIntegerText(row, column, valueText(surveys_[static_cast<std::size_t>(column)].declared, value, scratch_),
                 value == 0 || value == 1);
}

// Any real clears allLogical, even 1.0, whereas addInteger lets 0 and 1 pass as logical.
// Infinities and NaN have no digits to note, so they count as text and only their text's length is
// measured.
void SurveyBuilder::addReal(std::int64_t row, int column, double value) {
  ColumnSurvey& s = surveys_[static_cast<std::size_t>(column)];
  if (!std::isfinite(value)) {
    s.anyText = true;
  } else {
    std::string_view fixed = formatDecimal(value, 0, scratch_);
    // Under a scale of 0 that is the value's text too.
    if (s.declared.kind == ColumnKind::Decimal && s.declared.scale == 0) return addDecimal(row, column, fixed);
    // The digits are read before valueText below is given the same scratch_ buffer.
    noteDigits(s, fixed);
  }
  s.allDates = false;
  s.allLogical = false;
  std::string_view text = valueText(s.declared, value, scratch_);
  noteTextBytes(row, column, text.size(), text);
}

void SurveyBuilder::addDecimal(std::int64_t row, int column, std::string_view fixed) {
  ColumnSurvey& s = surveys_[static_cast<std::size_t>(column)];
  s.allDates = false;
  s.allLogical = false;
  noteDigits(s, fixed);
  noteTextBytes(row, column, fixed.size(), fixed);
}

void SurveyBuilder::addText(std::int64_t row, int column, std::string_view utf8) {
  ColumnSurvey& s = surveys_[static_cast<std::size_t>(column)];
  s.anyText = true;
  s.allLogical = false;
  // Once one value fails, the date check is skipped for the rest of the column.
  if (s.allDates && !isIsoDate(utf8)) s.allDates = false;
  Gb18030::Measure gb;
  if (!gb_.measure(utf8, gb))
    throw FileError(file_, "文本不是有效的 UTF-8，无法转换为 GB18030", row, column + 1);
  // The width is that of the GB18030 form, not of the UTF-8 given: "中" counts 2 bytes, not 3.
  noteTextBytes(row, column, gb.bytes, utf8);
  // The count rises only for values outside code page 936, and the old count of 0 marks the first,
  // whose row and shown text are kept.
  if (gb.outsideCp936 && s.fourByteValues++ == 0) {
    s.firstFourByteRow = row;
    s.firstFourByteValue = shownValue(utf8);
  }
}

// Rows are passed on as given, but columns count from 0 here and from 1 in the error.
void SurveyBuilder::rejectBlob(std::int64_t row, int column) const {
  throw FileError(file_, "二进制数据无法写入 dBASE 文件", row, column + 1);
}

}  // namespace store::dbase
