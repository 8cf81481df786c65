#pragma once
// How a working table becomes dBASE IV fields: the type, width and scale of
// each field, decided from the declared types and one pass over the data,
// and the limits of the format, checked before anything is written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "column_type.h"
#include "gb18030.h"

namespace store::dbase {

inline constexpr int kMaxFields = 255;
inline constexpr int kMaxRecordBytes = 4000;  // deletion flag included
inline constexpr int kMaxCharacterWidth = 254;
inline constexpr int kMaxNumericWidth = 20;
inline constexpr int kDateWidth = 8;
inline constexpr int kLogicalWidth = 1;
inline constexpr int kMemoWidth = 10;
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 31;  // 2 GiB, exclusive
inline constexpr std::int64_t kMemoBlockBytes = 512;
inline constexpr std::int64_t kMemoEntryOverhead = 10;  // FF FF 08 00, length, two 0x1F

enum class FieldType : char { Character = 'C', Numeric = 'N', Date = 'D', Logical = 'L', Memo = 'M' };

struct Field {
  std::string name;    // GB18030, at most 10 bytes
  std::string column;  // the working table's column name, UTF-8, for messages
  FieldType type = FieldType::Character;
  int width = 0;
  int scale = 0;         // Numeric only
  ColumnType declared;   // what the working table says
};

// What the first pass learned about one column's values.
struct ColumnSurvey {
  ColumnType declared;
  bool anyText = false;         // a text (or non-finite) value in a numeric column
  bool allDates = true;         // every value is a real 'YYYY-MM-DD' date text
  bool allLogical = true;       // every value is the integer 0 or 1
  int integerChars = 1;         // widest integer part of a number, sign included
  int scale = 0;                // most fraction digits a number needs, exactly
  int textBytes = 0;            // longest value as text, in GB18030 bytes
  std::int64_t memoBlocks = 0;  // blocks the values take in a memo file
};

// The text a value takes in a C or M field, in UTF-8: numbers as the user
// reads them (decimals with their declared scale), never rounded.
std::string_view valueText(const ColumnType& declared, std::int64_t value, std::string& scratch);
std::string_view valueText(const ColumnType& declared, double value, std::string& scratch);
// A finite number in fixed notation, its shortest exact digits padded to at
// least minScale fraction digits ("-0" is "0").
std::string_view fixedText(double value, int minScale, std::string& scratch);
// Whether text is a real calendar date written YYYY-MM-DD.
bool isIsoDate(std::string_view text) noexcept;
// Memo blocks a GB18030 text of this length takes; 0 for an empty text.
std::int64_t memoBlocksFor(std::size_t gbBytes) noexcept;

// Gathers a column's survey value by value. A TEXT(n) value longer than n
// bytes, a blob or a text that is not UTF-8 is an error naming the file,
// row, column and value.
class SurveyBuilder {
 public:
  SurveyBuilder(std::vector<ColumnType> declared, std::string file);

  void addNull(int column) noexcept;
  void addInteger(std::int64_t row, int column, std::int64_t value);
  void addReal(std::int64_t row, int column, double value);
  void addText(std::int64_t row, int column, std::string_view utf8);
  [[noreturn]] void rejectBlob(std::int64_t row, int column) const;

  const std::vector<ColumnSurvey>& surveys() const noexcept { return surveys_; }

 private:
  void noteTextBytes(std::int64_t row, int column, std::size_t bytes, std::string_view shown);
  std::vector<ColumnSurvey> surveys_;
  std::string file_;
  Gb18030 gb_;
  std::string scratch_, encoded_;
};

// The fields for the surveyed columns (columns: their names in the table,
// names: the field names already made). Applies
// the 255-field, 4000-byte (moving the widest C fields to M) and 2 GiB
// limits; each limit error names the file, the field and the limit.
std::vector<Field> decideFields(const std::vector<ColumnSurvey>& surveys, const std::vector<std::string>& columns,
                                const std::vector<std::string>& names, std::int64_t records,
                                const std::string& file);

// 1 + the sum of the widths.
int recordLength(const std::vector<Field>& fields) noexcept;
bool hasMemo(const std::vector<Field>& fields) noexcept;
// Header, descriptors and terminator.
std::int64_t headerLength(const std::vector<Field>& fields) noexcept;

}  // namespace store::dbase
