/*
 * Measures each column's values one by one and then picks a field type and width that holds them
 * all. SurveyBuilder turns a value into the text it would take in a C or M field, and folds its
 * length, digits and memo blocks into that column's ColumnSurvey. decideFields reads the finished
 * surveys, so it must run after the last value has been added. It picks a type per column, moves
 * wide texts to the memo file while the record is too long, and checks the file sizes last,
 * because they depend on the final widths and types.
 */
#include "dbase_layout.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "error.h"

namespace store::dbase {
namespace {

// The count includes the minus sign, so -5 gives 2. The longest 64-bit value takes 20 characters,
// which fits the buffer.
int digitsOf(std::int64_t value) noexcept {
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return static_cast<int>(end - buffer);
}

// Month must be 1 to 12, since it indexes the table directly; isIsoDate tests the month before it
// calls this. February 1900 has 28 days and February 2000 has 29.
int daysIn(int year, int month) noexcept {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  return month == 2 && leap ? 29 : kDays[month - 1];
}

}  // namespace

// Digits are only added, never cut: with minScale 2, 2.5 becomes "2.50", 3 becomes "3.00" and
// 2.125 stays as it is. The result points into scratch and is good only until scratch changes.
std::string_view fixedText(double value, int minScale, std::string& scratch) {
  // Fixed notation can run to over 300 characters at both ends of the double range, so a small
  // buffer would fail.
  scratch.resize(512);
  auto [end, ec] = std::to_chars(scratch.data(), scratch.data() + scratch.size(), value, std::chars_format::fixed);
  scratch.resize(ec == std::errc() ? static_cast<std::size_t>(end - scratch.data()) : 0);
  // Only a text made up of nothing but minus, zeros and point loses its sign; "-0.5" keeps it.
  if (!scratch.empty() && scratch[0] == '-' && scratch.find_first_not_of("-0.") == std::string::npos)
    scratch.erase(0, 1);
  auto point = scratch.find('.');
  int fraction = point == std::string::npos ? 0 : static_cast<int>(scratch.size() - point - 1);
  if (fraction < minScale) {
    if (point == std::string::npos) scratch += '.';
    scratch.append(static_cast<std::size_t>(minScale - fraction), '0');
  }
  return scratch;
}

// A whole number in a Decimal column gets its zeros here: 7 with scale 2 becomes "7.00", so it
// measures 4 bytes.
std::string_view valueText(const ColumnType& declared, std::int64_t value, std::string& scratch) {
  scratch = std::to_string(value);
  if (declared.kind == ColumnKind::Decimal && declared.scale > 0)
    scratch += "." + std::string(static_cast<std::size_t>(declared.scale), '0');
  return scratch;
}

// Infinities and NaN have no fixed digits to pad, so they skip fixedText even in a Decimal column.
std::string_view valueText(const ColumnType& declared, double value, std::string& scratch) {
  if (declared.kind == ColumnKind::Decimal && std::isfinite(value)) return fixedText(value, declared.scale, scratch);
  scratch = formatShortest(value);
  return scratch;
}

bool isIsoDate(std::string_view t) noexcept {
  if (t.size() != 10 || t[4] != '-' || t[7] != '-') return false;
  // Every digit position is checked before number() runs, as it subtracts '0' without looking.
  for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
    if (t[i] < '0' || t[i] > '9') return false;
  auto number = [&](std::size_t at, std::size_t n) {
    int v = 0;
    for (std::size_t i = at; i < at + n; ++i) v = v * 10 + (t[i] - '0');
    return v;
  };
  int year = number(0, 4), month = number(5, 2), day = number(8, 2);
  return year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= daysIn(year, month);
}

// Rounds up after adding the entry's overhead: 502 bytes make exactly 512 and take 1 block, 503
// take 2.
std::int64_t memoBlocksFor(std::size_t gbBytes) noexcept {
  if (gbBytes == 0) return 0;
  auto bytes = static_cast<std::int64_t>(gbBytes) + kMemoEntryOverhead;
  return (bytes + kMemoBlockBytes - 1) / kMemoBlockBytes;
}

SurveyBuilder::SurveyBuilder(std::vector<ColumnType> declared, std::string file) : file_(std::move(file)) {
  surveys_.resize(declared.size());
  for (std::size_t i = 0; i < declared.size(); ++i) surveys_[i].declared = declared[i];
}

// A null leaves the survey untouched, so a column of nulls alone keeps allDates and allLogical and
// can still become a Date or Logical field.
void SurveyBuilder::addNull(int) noexcept {}

// Shared last step of the add methods. Memo blocks are summed for every column whatever its kind,
// because decideFields may turn a column into a memo only after all values have been seen.
void SurveyBuilder::noteTextBytes(std::int64_t row, int column, std::size_t bytes, std::string_view shown) {
  ColumnSurvey& s = surveys_[static_cast<std::size_t>(column)];
  if (s.declared.kind == ColumnKind::Text && s.declared.width > 0 &&
      bytes > static_cast<std::size_t>(s.declared.width))
    throw FileError(file_,
                    "文本长度 " + std::to_string(bytes) + " 字节，超过了字段宽度 " +
                        std::to_string(s.declared.width) + " 字节",
                    row, column + 1, std::string(shown));
  // The cap keeps the length within an int; anything near it is far past the C field limit anyway.
  if (bytes > static_cast<std::size_t>(s.textBytes)) s.textBytes = static_cast<int>(std::min<std::size_t>(bytes, 1 << 30));
  s.memoBlocks += memoBlocksFor(bytes);
}

void SurveyBuilder::addInteger(std::int64_t row, int column, std::int64_t value) {
  ColumnSurvey& s = surveys_[static_cast<std::size_t>(column)];
  s.allDates = false;
  // Only the integers 0 and 1 keep a column logical; addReal clears the flag even for 1.0.
  if (value != 0 && value != 1) s.allLogical = false;
  s.integerChars = std::max(s.integerChars, digitsOf(value));
  std::string_view text = valueText(s.declared, value, scratch_);
  noteTextBytes(row, column, text.size(), text);
}

void SurveyBuilder::addReal(std::int64_t row, int column, double value) {
  ColumnSurvey& s = surveys_[static_cast<std::size_t>(column)];
  s.allDates = false;
  s.allLogical = false;
  if (!std::isfinite(value)) {
    s.anyText = true;
  } else {
    // Both counts must be taken before valueText below, which reuses scratch_ and so overwrites
    // this view. For -12.5 whole is 3, sign included, and fraction is 1.
    std::string_view fixed = fixedText(value, 0, scratch_);
    auto point = fixed.find('.');
    int whole = static_cast<int>(point == std::string_view::npos ? fixed.size() : point);
    int fraction = point == std::string_view::npos ? 0 : static_cast<int>(fixed.size() - point - 1);
    s.integerChars = std::max(s.integerChars, whole);
    s.scale = std::max(s.scale, fraction);
  }
  std::string_view text = valueText(s.declared, value, scratch_);
  noteTextBytes(row, column, text.size(), text);
}

void SurveyBuilder::addText(std::int64_t row, int column, std::string_view utf8) {
  ColumnSurvey& s = surveys_[static_cast<std::size_t>(column)];
  s.anyText = true;
  s.allLogical = false;
  // An empty text is not a date either, so one of them turns a Date column into a character field.
  if (s.allDates && !isIsoDate(utf8)) s.allDates = false;
  encoded_.clear();
  if (!gb_.encode(utf8, encoded_))
    throw FileError(file_, "文本不是有效的 UTF-8，无法转换为 GB18030", row, column + 1);
  // The length counted is in GB18030 bytes, while the message shows the UTF-8 text.
  noteTextBytes(row, column, encoded_.size(), utf8);
}

void SurveyBuilder::rejectBlob(std::int64_t row, int column) const {
  throw FileError(file_, "二进制数据无法写入 dBASE 文件", row, column + 1);
}

int recordLength(const std::vector<Field>& fields) noexcept {
  int length = 1;
  for (const Field& f : fields) length += f.width;
  return length;
}

bool hasMemo(const std::vector<Field>& fields) noexcept {
  for (const Field& f : fields)
    if (f.type == FieldType::Memo) return true;
  return false;
}

std::int64_t headerLength(const std::vector<Field>& fields) noexcept {
  return 32 + 32 * static_cast<std::int64_t>(fields.size()) + 1;
}

// The three vectors run in parallel, one entry per column in the same order.
std::vector<Field> decideFields(const std::vector<ColumnSurvey>& surveys, const std::vector<std::string>& columns,
                                const std::vector<std::string>& names, std::int64_t records,
                                const std::string& file) {
  if (surveys.size() > static_cast<std::size_t>(kMaxFields))
    throw FileError(file, "表有 " + std::to_string(surveys.size()) + " 个字段，超过了 dBASE IV 每表最多 " +
                         std::to_string(kMaxFields) + " 个字段的上限（从第 " + std::to_string(kMaxFields + 1) +
                         " 个字段“" + columns[kMaxFields] + "”起）");

  std::vector<Field> fields(surveys.size());
  for (std::size_t i = 0; i < surveys.size(); ++i) {
    const ColumnSurvey& s = surveys[i];
    Field& f = fields[i];
    f.name = names[i];
    f.column = columns[i];
    f.declared = s.declared;
    // A field needs at least one byte, even when the column holds only nulls or empty texts.
    const int textWidth = std::max(1, s.textBytes);
    // Past 254 bytes a text becomes a memo, and the record then holds just kMemoWidth bytes for
    // it.
    auto character = [&](int width) {
      f.type = width > kMaxCharacterWidth ? FieldType::Memo : FieldType::Character;
      f.width = f.type == FieldType::Memo ? kMemoWidth : width;
    };
    switch (s.declared.kind) {
      case ColumnKind::Integer:
      case ColumnKind::Decimal:
      case ColumnKind::Double: {
        // The widest integer part and the longest fraction may come from different values: 1000000
        // and 0.125 together need 7 + 1 + 3 = 11 characters.
        int scale = std::max(s.scale, s.declared.kind == ColumnKind::Decimal ? s.declared.scale : 0);
        int width = s.integerChars + (scale > 0 ? scale + 1 : 0);
        // A text, or a number too wide for N, keeps every value exactly as text.
        if (s.anyText || width > kMaxNumericWidth) {
          character(textWidth);
        } else {
          f.type = FieldType::Numeric;
          f.width = width;
          f.scale = scale;
        }
        break;
      }
      case ColumnKind::Date:
        if (s.allDates) {
          f.type = FieldType::Date;
          f.width = kDateWidth;
        } else {
          character(textWidth);
        }
        break;
      case ColumnKind::Logical:
        if (s.allLogical) {
          f.type = FieldType::Logical;
          f.width = kLogicalWidth;
        } else {
          character(textWidth);
        }
        break;
      // A declared width wins over the measured one, which noteTextBytes has already held to it.
      case ColumnKind::Text: character(s.declared.width > 0 ? s.declared.width : textWidth); break;
      // One more than the C limit makes the lambda choose a memo even when every value is short.
      case ColumnKind::Memo: character(kMaxCharacterWidth + 1); break;
    }
  }

  // Too long a record: the widest texts go to the memo file until it fits.
  while (recordLength(fields) > kMaxRecordBytes) {
    Field* widest = nullptr;
    // Fields of 10 bytes or less are passed over, since a memo would save nothing; this also makes
    // the loop end. Among equal widths the first one moves.
    for (Field& f : fields)
      if (f.type == FieldType::Character && f.width > kMemoWidth && (!widest || f.width > widest->width)) widest = &f;
    if (!widest) {
      // Finds the field that crosses the limit. With 200 numbers of width 20 the record is 4001
      // bytes; 199 of them reach 3981, so the 200th is named. The index stays in range because the
      // full sum is known to be too long.
      int length = 1;
      std::size_t at = 0;
      while (length + fields[at].width <= kMaxRecordBytes) length += fields[at++].width;
      throw FileError(file, "记录长度 " + std::to_string(recordLength(fields)) + " 字节，超过了 dBASE IV 每条记录最多 " +
                           std::to_string(kMaxRecordBytes) + " 字节的上限（在第 " + std::to_string(at + 1) +
                           " 个字段“" + fields[at].column + "”处超出）");
    }
    widest->type = FieldType::Memo;
    widest->width = kMemoWidth;
  }

  std::int64_t dbfBytes = headerLength(fields) + records * recordLength(fields) + 1;
  if (dbfBytes >= kMaxFileBytes)
    throw FileError(file, "输出将有 " + std::to_string(dbfBytes) + " 字节，达到了 dBASE 文件 2 GiB（" +
                         std::to_string(kMaxFileBytes) + " 字节）的上限");
  // Starts at 1 for the memo file's header block.
  std::int64_t blocks = 1;
  std::size_t largest = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].type != FieldType::Memo) continue;
    blocks += surveys[i].memoBlocks;
    // The second test replaces the starting guess of field 0 when that field is not a memo, so the
    // message names a real memo field.
    if (surveys[i].memoBlocks > surveys[largest].memoBlocks || fields[largest].type != FieldType::Memo) largest = i;
  }
  if (blocks * kMemoBlockBytes >= kMaxFileBytes)
    throw FileError(file, "备注文件将有 " + std::to_string(blocks * kMemoBlockBytes) + " 字节，达到了 2 GiB（" +
                         std::to_string(kMaxFileBytes) + " 字节）的上限（最大的备注字段是“" +
                         fields[largest].column + "”）");
  return fields;
}

}  // namespace store::dbase
