/*
 * Checks text values against the types declared for their columns and turns them into the values
 * to store. check() and convert() both go through readAs(), so a value accepted in the first pass
 * is read by the same rules in the second. check() also gathers what only a whole column can tell:
 * the widest text and the places where numbers grew longer. absorb() joins these from the parts of
 * a file, after which checkTogether() judges the numbers and typeOf() uses the text widths.
 * Reading a number overwrites scratch_ and fixed_ even in const methods, so two threads must not
 * use one object at once.
 */
#include "text/schema/declared_types.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "column_type.h"
#include "error.h"
#include "support/text_util.h"

namespace store::text {
namespace {

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

struct Truth {
  std::string_view word;
  bool value;
};
// Words are compared whole and without regard to case, so any other number, such as 2, is refused.
constexpr Truth kTruths[] = {{"true", true}, {"yes", true}, {"1", true},  {"-1", true}, {"t", true}, {"y", true},
                             {"false", false}, {"no", false}, {"0", false}, {"f", false}, {"n", false}};

// "+12", "-0012" as a whole number; false for anything else or an overflow.
bool readInteger(std::string_view s, std::int64_t& out) noexcept {
  bool negative = !s.empty() && s[0] == '-';
  // from_chars takes no leading plus, so the sign comes off by hand; the digit test below then
  // refuses a second one, as in "+-5".
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  if (s.empty() || !isDigit(s[0])) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  // The digits must fill the rest of the text, so "12.0" is refused. They are read as a positive
  // number, which means the negation below cannot overflow.
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  if (negative) out = -out;
  return true;
}

// A number as its significant digits and where the point stands among them:
// the value is 0.digits x 10^exponent. "1500", "1.5e3" and "01500.0" are one
// form; zero has no digits.
struct DecimalForm {
  bool negative = false;
  std::string digits;
  std::int64_t exponent = 0;
  bool operator==(const DecimalForm&) const = default;
};

// From a number written with "." as its point and an optional exponent.
DecimalForm decimalForm(std::string_view s) {
  constexpr std::int64_t kFar = 1'000'000'000;  // beyond any double, short of overflow
  DecimalForm form;
  std::size_t i = 0;
  if (i < s.size() && (s[i] == '-' || s[i] == '+')) form.negative = s[i++] == '-';
  std::string all;
  // Where the point stands, as a count of the digits before it; without a point it counts as
  // standing after the last digit.
  std::optional<std::size_t> point;
  for (; i < s.size() && s[i] != 'e' && s[i] != 'E'; ++i) {
    if (s[i] == '.') point = all.size();
    else all += s[i];
  }
  std::int64_t shift = 0;
  if (i < s.size()) {
    ++i;
    const bool down = i < s.size() && s[i] == '-';
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) ++i;
    // Capping at every step keeps a long exponent from overflowing: "1e99999999999" stops at kFar.
    for (; i < s.size(); ++i) shift = std::min(kFar, shift * 10 + (s[i] - '0'));
    if (down) shift = -shift;
  }
  const std::size_t first = all.find_first_not_of('0');
  // Dropping sign and exponent makes "-0", "0.00" and "0e5" compare equal.
  if (first == std::string::npos) return {};
  form.digits = all.substr(first, all.find_last_not_of('0') + 1 - first);
  // For "0.0125" all is "00125", the point stands at 1 and the first significant digit at 2, so
  // digits is "125" and the exponent 1 - 2 = -1: 0.125 x 10^-1.
  form.exponent = static_cast<std::int64_t>(point.value_or(all.size())) - static_cast<std::int64_t>(first) + shift;
  return form;
}

// Characters of a number's integer part (its sign included) and of its fraction.
std::pair<int, int> numberWidths(std::string_view fixed) noexcept {
  // "-12.345" gives 3 and 3: the sign takes a place in the field, and the point is left for
  // numericWidth() to count.
  const std::size_t point = fixed.find('.');
  if (point == std::string_view::npos) return {static_cast<int>(fixed.size()), 0};
  return {static_cast<int>(point), static_cast<int>(fixed.size() - point - 1)};
}

// The point takes a place only when there is a fraction: 5 integer characters with scale 2 need 8,
// with scale 0 just 5.
int numericWidth(int integerChars, int scale) noexcept { return integerChars + (scale > 0 ? scale + 1 : 0); }

// A rise is appended only when it exceeds the last one, so the last is the greatest.
template <typename Rises>
int most(const Rises& rises) noexcept {
  return rises.empty() ? 0 : rises.back().chars;
}

}  // namespace

DeclaredTypes::DeclaredTypes(const TextFormat& format, std::string path)
    : columns_(format.columns),
      dateTimeFormat_(format.dateTimeFormat),
      decimalSymbol_(format.decimalSymbol),
      path_(std::move(path)),
      fixedWidth_(format.layout == TextFormat::Layout::FixedLength),
      widest_(format.columns.size(), 0),
      numberReach_(format.columns.size()) {
  // A layout that cannot be compiled throws here, before any value is read. Without one
  // dateFormat_ stays empty, and readValue() falls back on normaliseDate().
  if (!dateTimeFormat_.empty()) dateFormat_ = DateFormat::compile(dateTimeFormat_);
}

bool DeclaredTypes::read(const DeclaredColumn& column, const FieldView& field, StoredValue& out) const {
  return readAs(column, field, out) == Fit::Fits;
}

DeclaredTypes::Fit DeclaredTypes::readAs(const DeclaredColumn& column, const FieldView& field,
                                         StoredValue& out) const {
  const Fit fit = readValue(column, field, out);
  // Nulls and the other types are settled by now. For a Double, scratch_ still holds the text
  // readValue() has just rewritten, which the comparison below relies on.
  if (fit != Fit::Fits || column.type->kind != ColumnKind::Double || out.kind != StoredValue::Kind::Real) return fit;
  // The limit is that of the declared type: "1e39" is a valid double but too large for a Single.
  if (std::fabs(out.real) > column.largest) return Fit::OutOfRange;
  // The .dbf holds the number as its N field prints it: that must be the
  // number as written, not a neighbour the double rounded it to.
  return decimalForm(formatDecimal(out.real, 0, fixed_)) == decimalForm(scratch_) ? Fit::Fits : Fit::NotItsDigits;
}

DeclaredTypes::Fit DeclaredTypes::readValue(const DeclaredColumn& column, const FieldView& field,
                                            StoredValue& out) const {
  // On a misfit out may be left half filled, such as an Integer outside its range, so callers may
  // use it only after Fits.
  out.kind = StoredValue::Kind::Null;
  // A quoted "" or a field of blanks is not null: a Text column stores it as it stands, while a
  // number column refuses it for having no digit.
  if (field.isNull()) return Fit::Fits;
  const std::string_view value = trimSpaces(field.text);
  switch (column.type->kind) {
    case ColumnKind::Logical:
      for (const Truth& truth : kTruths)
        if (equalsIgnoreCase(value, truth.word)) {
          out.kind = StoredValue::Kind::Integer;
          out.integer = truth.value ? 1 : 0;
          return Fit::Fits;
        }
      return Fit::NotItsType;
    case ColumnKind::Integer:
      out.kind = StoredValue::Kind::Integer;
      // The range is tested only after the text was read in full. For a Short, "40000" is
      // NotItsType rather than OutOfRange, and expectation() then names the two limits.
      return readInteger(value, out.integer) && out.integer >= column.minimum && out.integer <= column.maximum
                 ? Fit::Fits
                 : Fit::NotItsType;
    case ColumnKind::Decimal:
    case ColumnKind::Double: {
      // The number is rebuilt in the form from_chars reads: with a decimal comma "1,5" becomes
      // "1.5", and a leading plus is left out.
      scratch_.clear();
      int integerDigits = 0, fractionDigits = 0;  // integer digits counted from the first that is not 0
      bool point = false, digits = false, exponent = false;
      for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == decimalSymbol_ && !point && !exponent) {
          point = true;
          scratch_ += '.';
          continue;
        }
        if (c == '.' && decimalSymbol_ != '.') return Fit::NotItsType;  // a thousands mark, or a wrong point
        if (isDigit(c)) {
          digits = true;
          if (exponent) {
          } else if (point) {
            ++fractionDigits;
          } else if (integerDigits || c != '0') {
            ++integerDigits;
          }
        } else if ((c == 'e' || c == 'E') && column.type->kind == ColumnKind::Double && digits && !exponent) {
          exponent = true;
        } else if (!((c == '-' || c == '+') && (i == 0 || exponent))) {
          return Fit::NotItsType;
        }
        if (c != '+') scratch_ += c;
      }
      if (!digits) return Fit::NotItsType;
      // Currency has precision 15 and scale 4, so at most 11 integer digits. Leading zeros do not
      // count, but zeros at the end of the fraction do: "000123.4500" fits and "1.50000" does not.
      if (column.type->kind == ColumnKind::Decimal &&
          (fractionDigits > column.type->scale || integerDigits > column.type->precision - column.type->scale))
        return Fit::NotItsType;
      auto [end, ec] = std::from_chars(scratch_.data(), scratch_.data() + scratch_.size(), out.real);
      out.kind = StoredValue::Kind::Real;
      // from_chars leaves out.real as it was in this case, so "1e999" has to be caught by the
      // error code; the comparison with column.largest would not see it.
      if (ec == std::errc::result_out_of_range) return Fit::OutOfRange;
      // The whole text must be used up: in "1e" the reading stops before the e, and the value is
      // refused.
      return ec == std::errc() && end == scratch_.data() + scratch_.size() && std::isfinite(out.real)
                 ? Fit::Fits
                 : Fit::NotItsType;
    }
    case ColumnKind::Date: {
      out.kind = StoredValue::Kind::Text;
      // The view points into out's own buffer, so it can be set before the date is written there,
      // and it lasts only as long as out does.
      out.text = std::string_view(out.date, sizeof out.date);
      if (!dateFormat_) return normaliseDate(value, out.date) ? Fit::Fits : Fit::NotItsType;
      std::optional<std::string> date = dateFormat_->read(value);
      if (date) date->copy(out.date, sizeof out.date);
      return date ? Fit::Fits : Fit::NotItsType;
    }
    case ColumnKind::Text:
    case ColumnKind::Memo:
      out.kind = StoredValue::Kind::Text;
      // The field's text is taken untrimmed, not value, and only as a view: it lasts no longer
      // than the field's own bytes.
      out.text = field.text;
      return Fit::Fits;
  }
  return Fit::NotItsType;
}

// The second half of the message for a value that is NotItsType. Text and Memo accept every value,
// so for them it is empty.
std::string DeclaredTypes::expectation(const DeclaredColumn& column) const {
  const std::string point = std::string("小数点为“") + decimalSymbol_ + "”";
  switch (column.type->kind) {
    case ColumnKind::Logical: return "须是 True/False、Yes/No 或 1/0";
    case ColumnKind::Integer:
      return "须是 " + std::to_string(column.minimum) + " 到 " + std::to_string(column.maximum) + " 之间的整数";
    case ColumnKind::Decimal:
      return "须是整数部分最多 " + std::to_string(column.type->precision - column.type->scale) + " 位、小数最多 " +
             std::to_string(column.type->scale) + " 位的金额，" + point;
    case ColumnKind::Double: return "须是数字，" + point;
    case ColumnKind::Date:
      return dateFormat_ ? "须是按 " + dateTimeFormat_ + " 书写的真实日期" : "须是写作 YYYY-MM-DD 或 YYYY/MM/DD 的真实日期";
    case ColumnKind::Text:
    case ColumnKind::Memo: break;
  }
  return {};
}

void DeclaredTypes::check(std::size_t index, const FieldView& field, std::int64_t record, std::int64_t line) {
  const DeclaredColumn& column = columns_[index];
  if (!column.type) return;
  auto misfit = [&](const std::string& why) { this->misfit(index, {record, line, std::string(field.text)}, why); };
  StoredValue value;
  const Fit fit = readAs(column, field, value);
  // misfit() throws, so the steps after these three tests see only a value that fits.
  if (fit == Fit::NotItsType) misfit(expectation(column));
  if (fit == Fit::OutOfRange)
    misfit("超出了 " + column.typeName + " 的范围（绝对值最大为 " + formatShortest(column.largest) + "）");
  // fixed_ still holds the number as readAs() printed it for the comparison, which is the form the
  // message shows.
  if (fit == Fit::NotItsDigits)
    misfit("有效数字超过了 " + column.typeName + " 能精确保存的位数，存入后会变成 " + fixed_);
  // Integer part and fraction are followed apart because their greatest lengths may come from
  // different records: "12345" and "0.001" together need 5 + 1 + 3 = 9 characters. The sum is not
  // judged here, since a part of the file does not know what the parts before it held.
  if (column.type->kind == ColumnKind::Double && value.kind == StoredValue::Kind::Real) {
    const auto [whole, fraction] = numberWidths(formatDecimal(value.real, 0, fixed_));
    NumberReach& reach = numberReach_[index];
    if (whole > most(reach.whole)) reach.whole.push_back({whole, {record, line, std::string(field.text)}});
    if (fraction > most(reach.fraction)) reach.fraction.push_back({fraction, {record, line, std::string(field.text)}});
  }
  if (column.type->kind != ColumnKind::Text || column.width == 0 || field.isNull()) return;

  // The declared width is the .dbf's, in GB18030 bytes, whatever the file's
  // encoding; in a fixed-width file it cut the value from the line, counted
  // in the file's own units, and the .dbf field grows to what that holds.
  if (!gb18030_) gb18030_.emplace("GB18030");
  // "中文ab" counts 6 here, two bytes for each Chinese character, though it takes 8 in UTF-8. In a
  // delimited file a declared width of 5 would refuse it.
  const std::int64_t gbBytes = gb18030_->ofText(field.text);
  if (!fixedWidth_ && gbBytes > column.width)
    misfit("在 dBASE 文件中占 " + std::to_string(gbBytes) + " 字节（GB18030），超过了宽度 " +
           std::to_string(column.width));
  // This limit holds for fixed-width files too, so it also bounds what typeOf() may widen a column
  // to.
  if (gbBytes > kMaxTextWidth)
    misfit("在 dBASE 文件中占 " + std::to_string(gbBytes) + " 字节，超过了字符字段最多 " +
           std::to_string(kMaxTextWidth) + " 字节（更长的文字请用 Memo）");
  widest_[index] = std::max(widest_[index], gbBytes);
}

// Parts must be taken in file order: rises are appended as coming later than those already here,
// and checkTogether() relies on their order.
void DeclaredTypes::absorb(const DeclaredTypes& other, std::int64_t firstLine, std::int64_t firstRecord) {
  for (std::size_t i = 0; i < widest_.size() && i < other.widest_.size(); ++i)
    widest_[i] = std::max(widest_[i], other.widest_[i]);
  auto append = [&](std::vector<Rise>& mine, const std::vector<Rise>& theirs) {
    for (Rise rise : theirs) {
      // A rise that does not exceed what earlier parts reached is dropped, which leaves the list a
      // single pass over the file would have made.
      if (rise.chars <= most(mine)) continue;
      // Both counts start at 1, hence the minus one: record 3 of a part that begins at record 1001
      // is record 1003 of the file.
      rise.at.record += firstRecord - 1;
      rise.at.line += firstLine - 1;
      mine.push_back(std::move(rise));
    }
  };
  for (std::size_t i = 0; i < numberReach_.size() && i < other.numberReach_.size(); ++i) {
    append(numberReach_[i].whole, other.numberReach_[i].whole);
    append(numberReach_[i].fraction, other.numberReach_[i].fraction);
  }
}

// The two rises in record order, as one pass in file order would meet them.
void DeclaredTypes::checkTogether() const {
  for (std::size_t i = 0; i < numberReach_.size(); ++i) {
    const NumberReach& reach = numberReach_[i];
    int whole = 0, fraction = 0;
    // Merges two lists, each already in record order. With integer parts rising to 3 at record 1
    // and 18 at record 9, and a fraction of 2 at record 5, the widths are 3, 6 and 21, so with a
    // limit of 20 record 9 is named.
    for (std::size_t w = 0, f = 0; w < reach.whole.size() || f < reach.fraction.size();) {
      // Testing for the end of either list first keeps both indexes in range. On a tie the integer
      // part goes first; both rises then lie in the same record, so the error names the same
      // place.
      const bool takeWhole =
          f == reach.fraction.size() || (w < reach.whole.size() && reach.whole[w].at.record <= reach.fraction[f].at.record);
      const Rise& rise = takeWhole ? reach.whole[w++] : reach.fraction[f++];
      (takeWhole ? whole : fraction) = rise.chars;
      if (const int width = numericWidth(whole, fraction); width > kMaxNumberWidth)
        misfit(i, rise.at,
               "这一列的数在 dBASE 数值字段中需要 " + std::to_string(width) + " 位，超过了最多 " +
                   std::to_string(kMaxNumberWidth) + " 位，无法按原样保存");
    }
  }
}

// index counts from 0, but the error gives the column from 1. This method always throws, and
// check() relies on that.
void DeclaredTypes::misfit(std::size_t index, const Place& at, const std::string& why) const {
  const DeclaredColumn& column = columns_[index];
  throw FileError(path_,
                  "第 " + std::to_string(at.record) + " 条记录：列“" + column.name + "”的值不符合 Schema.ini 声明的类型 " +
                      column.typeName + "，" + why,
                  at.line, static_cast<std::int64_t>(index + 1), at.value);
}

// The column must have a type, as the optional is read without a test. The result is final only
// once every part has been checked and absorbed, because widest_ grows until then.
ColumnType DeclaredTypes::typeOf(std::size_t index) const {
  ColumnType type = *columns_[index].type;
  if (type.kind == ColumnKind::Text && type.width > 0 && fixedWidth_)
    type.width = static_cast<int>(std::max<std::int64_t>(type.width, widest_[index]));
  return type;
}

// Meant for typed columns only, since readAs() uses the type without testing for it.
bool DeclaredTypes::convert(std::size_t index, const FieldView& field, StoredValue& out) const {
  return read(columns_[index], field, out);
}

}  // namespace store::text
