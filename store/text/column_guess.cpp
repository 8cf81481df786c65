#include "text/column_guess.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>

#include "support/calendar.h"
#include "error.h"
#include "support/gb18030.h"
#include "support/text_util.h"
#include "text/value_rule.h"

namespace store::text {
namespace {

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Of up to eight bytes at p, as a little-endian word, the high bit of each
// byte that is no digit, and of each byte at or past n: a byte b is a digit
// when x = b ^ '0' is below 10, which is when neither x nor x + 0x76 has its
// high bit set. A carry out of a byte only reaches bytes after it, so the
// lowest bit set is always the first byte that is no digit.
[[gnu::always_inline]] inline std::uint64_t nonDigits(const char* p, std::size_t n) noexcept {
  constexpr std::uint64_t kHigh = 0x8080808080808080u;
  std::uint64_t w = 0;
  if (n >= 8) {
    std::memcpy(&w, p, 8);
  } else {
    // Two overlapping four-byte loads: the bytes they share are the same.
    std::uint32_t lo = 0, hi = 0;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + n - 4, 4);
    w = lo | (std::uint64_t{hi} << (8 * (n - 4)));
  }
  const std::uint64_t x = w ^ 0x3030303030303030u;
  std::uint64_t bad = ((x + 0x7676767676767676u) | x) & kHigh;
  if (n < 8) bad |= kHigh << (8 * n);
  return bad;
}

// Most values are short runs of digits of varying length: eight bytes at a
// time there is no branch per digit to mispredict.
[[gnu::always_inline]] inline std::size_t digitRun(std::string_view s, std::size_t from) noexcept {
  std::size_t i = from;
  if constexpr (std::endian::native == std::endian::little) {
    while (s.size() - i >= 4) {
      const std::uint64_t bad = nonDigits(s.data() + i, s.size() - i);
      if (bad) return i - from + static_cast<std::size_t>(std::countr_zero(bad)) / 8;
      i += 8;
    }
  }
  while (i < s.size() && isDigit(s[i])) ++i;
  return i - from;
}

// One or two digits as a number; 0 when the run is longer or empty.
int smallNumber(std::string_view s, std::size_t& at) noexcept {
  std::size_t n = digitRun(s, at);
  if (n < 1 || n > 2) return 0;
  int value = s[at] - '0';
  if (n == 2) value = value * 10 + (s[at + 1] - '0');
  at += n;
  return value;
}

// numberShape, and in `numeric` whether the value is digits with an optional
// "-" and fraction, whatever numberShape makes of them (leading zeros, more
// than 15 digits): one scan for both.
[[gnu::always_inline]] inline NumberShape scanNumber(std::string_view s, bool& numeric) noexcept {
  NumberShape shape;
  numeric = false;
  std::size_t i = (!s.empty() && s[0] == '-') ? 1 : 0;
  const std::size_t whole = digitRun(s, i);
  if (whole == 0) return shape;
  std::size_t fraction = 0;
  std::size_t end = i + whole;
  if (end < s.size()) {
    if (s[end] != '.') return shape;
    fraction = digitRun(s, end + 1);
    if (fraction == 0 || end + 1 + fraction != s.size()) return shape;
  }
  numeric = true;
  if (whole > 1 && s[i] == '0') return shape;
  const bool loneZero = whole == 1 && s[i] == '0';
  // Significant digits run from the first digit that is not zero.
  std::size_t significant = loneZero ? 0 : whole;
  if (loneZero) {
    std::size_t k = end + 1;
    while (k < s.size() && s[k] == '0') ++k;
    significant = s.size() - std::min(k, s.size());
  } else {
    significant += fraction;
  }
  if (significant > kMaxDecimalDigits) return shape;
  shape.kind = fraction ? NumberShape::Kind::Decimal : NumberShape::Kind::Integer;
  shape.integerDigits = loneZero ? 0 : static_cast<int>(whole);
  shape.fractionDigits = static_cast<int>(fraction);
  return shape;
}

}  // namespace

NumberShape numberShape(std::string_view s) noexcept {
  bool numeric;
  return scanNumber(s, numeric);
}

void numberShape(std::string_view s, NumberShape& out) noexcept {
  bool numeric;
  out = scanNumber(s, numeric);
}

bool normaliseDate(std::string_view s, char (&out)[10]) noexcept {
  // Four digits and a separator, or no date: most values fail here.
  if (s.size() < 8 || s.size() > 10 || (s[4] != '-' && s[4] != '/') || !isDigit(s[0]) || !isDigit(s[1]) ||
      !isDigit(s[2]) || !isDigit(s[3]))
    return false;
  const char separator = s[4];
  const int year = (s[0] - '0') * 1000 + (s[1] - '0') * 100 + (s[2] - '0') * 10 + (s[3] - '0');
  int month = 0, day = 0;
  if (s.size() == 10 && s[7] == separator && isDigit(s[5]) && isDigit(s[6]) && isDigit(s[8]) && isDigit(s[9])) {
    // Two digits each, as most dates are written: what the runs below would
    // read, and the digits are already where the normalised form has them.
    month = (s[5] - '0') * 10 + (s[6] - '0');
    day = (s[8] - '0') * 10 + (s[9] - '0');
    if (!isCalendarDate(year, month, day)) return false;
    std::memcpy(out, s.data(), 10);
    out[4] = out[7] = '-';
    return true;
  } else {
    std::size_t at = 5;
    month = smallNumber(s, at);
    if (at >= s.size() || s[at] != separator) return false;
    ++at;
    day = smallNumber(s, at);
    if (at != s.size()) return false;
  }
  if (!isCalendarDate(year, month, day)) return false;
  std::copy(s.begin(), s.begin() + 4, out);
  out[4] = out[7] = '-';
  out[5] = static_cast<char>('0' + month / 10);
  out[6] = static_cast<char>('0' + month % 10);
  out[8] = static_cast<char>('0' + day / 10);
  out[9] = static_cast<char>('0' + day % 10);
  return true;
}

namespace {
bool isDate(std::string_view value) noexcept {
  char date[10];
  return normaliseDate(value, date);
}
}  // namespace

void ColumnGuess::observe(const FieldView& field) noexcept {
  if (field.isNull()) return;
  seen_ = true;
  if (!(integer_ || decimal_ || date_)) return;
  const std::string_view value = trimSpaces(field.text);
  take(numberShape(value), date_ && isDate(value));
}

void ColumnGuess::take(const NumberShape& shape, bool date) noexcept {
  if (shape.kind == NumberShape::Kind::None) {
    integer_ = decimal_ = false;
  } else {
    if (shape.kind != NumberShape::Kind::Integer) integer_ = false;
    integerDigits_ = std::max(integerDigits_, shape.integerDigits);
    scale_ = std::max(scale_, shape.fractionDigits);
  }
  date_ = date_ && date;
}

namespace {

bool looksNumeric(std::string_view s) noexcept {
  bool numeric;
  scanNumber(s, numeric);
  return numeric;
}

// A currency mark at s[at]: "$", "¥" or the full-width "￥" in UTF-8, or
// "￥" in GB18030 as it stands. Its length, 0 for none.
std::size_t currencyMark(std::string_view s, std::size_t at) noexcept {
  const std::string_view rest = s.substr(at);
  if (rest.starts_with('$')) return 1;
  if (rest.starts_with("\xC2\xA5") || rest.starts_with("\xA3\xA4")) return 2;
  if (rest.starts_with("\xEF\xBF\xA5")) return 3;
  return 0;
}

// A digit, a sign, or the first byte of a currency mark (currencyMark).
inline bool startsLikeFormattedNumber(unsigned char c) noexcept {
  return (c >= '0' && c <= '9') || c == '-' || c == '$' || c == 0xC2 || c == 0xEF || c == 0xA3;
}

// A number a spreadsheet formats for reading: a sign, a currency mark,
// digits grouped by commas of three, a fraction, a percent sign ("%", "％"
// in UTF-8 or GB18030), with at least one of the marks. Only for a value
// numberShape refused, which most text refuses at its first byte.
bool isFormattedNumber(std::string_view s) noexcept {
  std::size_t i = 0;
  bool marked = false;
  if (i < s.size() && s[i] == '-') ++i;
  if (const std::size_t mark = currencyMark(s, i)) {
    i += mark;
    marked = true;
    if (i < s.size() && s[i] == '-') ++i;
  }
  std::size_t end = s.size();
  if (s.ends_with('%')) end -= 1;
  else if (s.ends_with("\xEF\xBC\x85") ) end -= 3;
  else if (s.ends_with("\xA3\xA5")) end -= 2;
  marked = marked || end != s.size();
  const std::string_view number = s.substr(i, end - i);
  const std::size_t point = std::min(number.find('.'), number.size());
  const std::string_view whole = number.substr(0, point);
  if (whole.empty() || (whole.size() > 1 && whole[0] == '0')) return false;
  // Groups of three after the first, of one to three.
  std::size_t group = 0, digits = 0;
  for (std::size_t k = 0; k < whole.size(); ++k) {
    if (whole[k] == ',') {
      if (digits == 0 || (group > 0 && digits != 3) || digits > 3) return false;
      ++group;
      digits = 0;
      marked = true;
    } else if (isDigit(whole[k])) {
      ++digits;
    } else {
      return false;
    }
  }
  if (digits == 0 || (group > 0 && digits != 3)) return false;
  if (point < number.size()) {
    const std::string_view fraction = number.substr(point + 1);
    if (fraction.empty() || digitRun(fraction, 0) != fraction.size()) return false;
  }
  return marked;
}

}  // namespace

std::string keptValue(std::string_view value, bool gb18030) {
  constexpr std::size_t kKeptBytes = 162;
  if (!gb18030) return shownValue(value);
  return std::string(value.substr(0, value.size() <= kKeptBytes ? value.size() : gb18030Cut(value, kKeptBytes)));
}

[[gnu::always_inline]] inline void ColumnGuess::observe(const FieldView& field, std::int64_t line, ValueShape& found,
                                                        bool gb18030) {
  if (field.isNull()) return;
  seen_ = true;
  ++values_;
  const std::string_view value = trimSpaces(field.text);
  if (firstLine_ == 0 && !value.empty()) {
    firstLine_ = line;
    first_ = keptValue(value, gb18030);
  }
  bool numeric;
  const NumberShape shape = found.number = scanNumber(value, numeric);
  const bool number = shape.kind != NumberShape::Kind::None;
  const bool date = found.date = normaliseDate(value, found.isoDate);
  found.plain = numeric || date;
  take(shape, date);
  if (numeric) ++numberLike_;
  if (!number) {
    if (notNumberLine_ == 0) {
      notNumberLine_ = line;
      notNumber_ = keptValue(value, gb18030);
    }
    // One value that is neither ends the look: a text column costs one test.
    if (formattedOnly_) {
      if (!value.empty() && startsLikeFormattedNumber(static_cast<unsigned char>(value[0])) &&
          isFormattedNumber(value)) {
        if (formatted_++ == 0) {
          formattedLine_ = line;
          formattedValue_ = keptValue(value, gb18030);
        }
      } else {
        formattedOnly_ = false;
      }
    }
  }
  if (date) {
    ++dateLike_;
  } else if (notDateLine_ == 0) {
    notDateLine_ = line;
    notDate_ = keptValue(value, gb18030);
  }
}

void ColumnGuess::observeEach(ColumnGuess* guesses, std::span<const FieldView> fields, std::int64_t line,
                              ValueShape* found, bool gb18030) {
  for (std::size_t i = 0; i < fields.size(); ++i) guesses[i].observe(fields[i], line, found[i], gb18030);
}

std::string ColumnGuess::whyText() const {
  if (decide().kind != ColumnKind::Text || values_ == 0) return {};
  if (numberLike_ * 2 > values_) {
    if (notNumberLine_ == 0)
      return "整数 " + std::to_string(integerDigits_) + " 位加小数 " + std::to_string(scale_) + " 位超过 " +
             std::to_string(kMaxDecimalDigits) + " 位有效数字，按文本保存以免舍入";
    std::string why = "不是数字";
    if (looksNumeric(notNumber_)) {
      const std::size_t digits = static_cast<std::size_t>(notNumber_[0] == '-');
      why = notNumber_.size() > digits + 1 && notNumber_[digits] == '0' && notNumber_[digits + 1] != '.'
                ? "有前导零"
                : "超过 " + std::to_string(kMaxDecimalDigits) + " 位有效数字";
    }
    return "第 " + std::to_string(notNumberLine_) + " 行“" + notNumber_ + "”" + why;
  }
  if (dateLike_ * 2 > values_) return "第 " + std::to_string(notDateLine_) + " 行“" + notDate_ + "”不是日期";
  return {};
}

void ColumnGuess::merge(const ColumnGuess& other, std::int64_t lineOffset) {
  if (!other.seen_) return;
  seen_ = true;
  integer_ = integer_ && other.integer_;
  decimal_ = decimal_ && other.decimal_;
  date_ = date_ && other.date_;
  integerDigits_ = std::max(integerDigits_, other.integerDigits_);
  scale_ = std::max(scale_, other.scale_);
  values_ += other.values_;
  numberLike_ += other.numberLike_;
  dateLike_ += other.dateLike_;
  // Parts come in file order: the first one with such a value has the first.
  if (notNumberLine_ == 0 && other.notNumberLine_ != 0) {
    notNumberLine_ = other.notNumberLine_ + lineOffset;
    notNumber_ = other.notNumber_;
  }
  if (notDateLine_ == 0 && other.notDateLine_ != 0) {
    notDateLine_ = other.notDateLine_ + lineOffset;
    notDate_ = other.notDate_;
  }
  if (formattedLine_ == 0 && other.formattedLine_ != 0) {
    formattedLine_ = other.formattedLine_ + lineOffset;
    formattedValue_ = other.formattedValue_;
  }
  formatted_ += other.formatted_;
  formattedOnly_ = formattedOnly_ && other.formattedOnly_;
  if (firstLine_ == 0 && other.firstLine_ != 0) {
    firstLine_ = other.firstLine_ + lineOffset;
    first_ = other.first_;
  }
}

std::string ColumnGuess::formattedNumber() const {
  if (formatted_ == 0 || !formattedOnly_ || decide().kind != ColumnKind::Text) return {};
  return "第 " + std::to_string(formattedLine_) + " 行“" + formattedValue_ + "”";
}

ColumnType ColumnGuess::decide() const noexcept {
  ColumnType type;  // Text
  if (!seen_) return type;
  if (integer_) {
    type.kind = ColumnKind::Integer;
  } else if (decimal_ && integerDigits_ + scale_ <= kMaxDecimalDigits) {
    type.kind = ColumnKind::Decimal;
    type.precision = integerDigits_ + scale_;
    type.scale = scale_;
  } else if (date_) {
    type.kind = ColumnKind::Date;
  }
  return type;
}

bool fitsNumber(const ColumnType& type, std::string_view trimmed) noexcept {
  return fitsShape(type, numberShape(trimmed));
}

bool decidedNumberText(const ColumnType& type, std::string_view trimmed, int scale, std::string& out) {
  const NumberShape shape = numberShape(trimmed);
  if (!fitsShape(type, shape)) return false;
  numberText(DecidedNumber{trimmed, shape, type.kind == ColumnKind::Decimal}, scale, out);
  return true;
}

bool convertValue(const ColumnType& type, const FieldView& field, StoredValue& out) noexcept {
  out.kind = StoredValue::Kind::Null;
  StoreInto sink{out};
  return tellValue(type, field, sink) && sink.read;
}

}  // namespace store::text
