#pragma once
// The export's first look at the data: what one pass over a column's values
// learns, enough to decide its field (field_layout.h) without a second look.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "support/calendar.h"
#include "column_type.h"
#include "dbase/dbase_format.h"
#include "support/gb18030.h"

namespace store::dbase {

struct ColumnSurvey {
  ColumnType declared;
  bool anyText = false;         // a text (or non-finite) value in a numeric column
  bool allDates = true;         // every value is a real 'YYYY-MM-DD' date text
  bool allLogical = true;       // every value is the integer 0 or 1
  int integerChars = 1;         // widest integer part of a number, sign included
  int scale = 0;                // most fraction digits a number needs, exactly
  int textBytes = 0;            // longest value as text, in GB18030 bytes
  std::int64_t memoBlocks = 0;  // blocks the values take in a memo file
  // For the notes a user reads (rows are positions in the table, 0: none).
  std::int64_t firstLongRow = 0;       // first value over a C field's 254 bytes
  int firstLongBytes = 0;              // and its length
  std::int64_t fourByteValues = 0;     // values with characters outside code page 936
  std::int64_t firstFourByteRow = 0;
  std::string firstFourByteValue;
};

// Folds the survey of a later part of the same column into `into`.
void merge(ColumnSurvey& into, const ColumnSurvey& part);
// The surveys of a table read in parts (at least one), folded column by column.
std::vector<ColumnSurvey> mergeParts(const std::vector<std::vector<ColumnSurvey>>& parts);

// Gathers a column's survey value by value. A TEXT(n) value longer than n
// bytes, a blob or a text that is not UTF-8 is an error naming the file,
// row, column and value.
class SurveyBuilder {
 public:
  SurveyBuilder(std::vector<ColumnType> declared, std::string file);

  // One more column, after the others: for a pass that learns the number of
  // columns as it reads.
  void addColumn(const ColumnType& declared);

  void addNull(int column) noexcept;
  void addInteger(std::int64_t row, int column, std::int64_t value);
  // The same, given the value's text as valueText writes it in this column
  // and whether the value is 0 or 1.
  void addIntegerText(std::int64_t row, int column, std::string_view text, bool zeroOrOne) {
    ColumnSurvey& s = surveys_[static_cast<std::size_t>(column)];
    s.allDates = false;
    if (!zeroOrOne) s.allLogical = false;
    // The value's digits and sign, before any point its scale adds.
    s.integerChars = std::max(s.integerChars, static_cast<int>(std::min(text.find('.'), text.size())));
    noteTextBytes(row, column, text.size(), text);
  }
  void addReal(std::int64_t row, int column, double value);
  // A finite real in a column declared DECIMAL with scale 0, given as
  // formatDecimal(value, 0) writes it.
  void addDecimal(std::int64_t row, int column, std::string_view fixed);
  void addText(std::int64_t row, int column, std::string_view utf8);
  // The same for a text known to be ASCII only (its own GB18030 form), and
  // whether it is an ISO date (isIsoDate): for a caller that has looked.
  void addAsciiText(std::int64_t row, int column, std::string_view text, bool isoDate) {
    ColumnSurvey& s = surveys_[static_cast<std::size_t>(column)];
    s.anyText = true;
    s.allLogical = false;
    s.allDates = s.allDates && isoDate;
    noteTextBytes(row, column, text.size(), text);
  }
  // The same for a text in GB18030 with no four-byte character, as the
  // reader hands out the file's own bytes (Gb18030ToUtf8::ownForm).
  void addGb18030Text(std::int64_t row, int column, std::string_view gb) {
    addAsciiText(row, column, gb, isIsoDate(gb));
  }
  [[noreturn]] void rejectBlob(std::int64_t row, int column) const;

  const std::vector<ColumnSurvey>& surveys() const noexcept { return surveys_; }

 private:
  // Inline for the million values no longer than one before them: every
  // check a value can fail (its declared width, a C field's limit) it passes
  // when a value at least as long passed it already.
  void noteTextBytes(std::int64_t row, int column, std::size_t bytes, std::string_view shown) {
    ColumnSurvey& s = surveys_[static_cast<std::size_t>(column)];
    if (bytes > static_cast<std::size_t>(s.textBytes)) noteLonger(row, column, bytes, shown);
    s.memoBlocks += memoBlocksFor(bytes);
  }
  void noteLonger(std::int64_t row, int column, std::size_t bytes, std::string_view shown);
  // Out of the way of the million values that fit.
  [[noreturn]] void tooWide(std::int64_t row, int column, std::size_t bytes, std::string_view shown) const;
  std::vector<ColumnSurvey> surveys_;
  std::string file_;
  Gb18030 gb_;
  std::string scratch_;
};

}  // namespace store::dbase
