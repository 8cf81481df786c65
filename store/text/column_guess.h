#pragma once
// Column types decided from every value of a text file, and the typed value
// each field is stored as.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "column_type.h"
#include "error.h"
#include "text/record_source.h"

namespace store::text {

// Longest decimal a double prints back exactly at one scale.
inline constexpr int kMaxDecimalDigits = 15;

// The shape of one value, spaces around it ignored.
struct NumberShape {
  enum class Kind { None, Integer, Decimal } kind = Kind::None;
  int integerDigits = 0;   // a lone "0" before the point counts none
  int fractionDigits = 0;
};

// A plain integer or decimal: optional "-", no leading zero (a lone "0" is
// fine), digits "." digits, at most 15 significant digits.
NumberShape numberShape(std::string_view trimmed) noexcept;
// The same into out, for a loop over millions of values: GCC hands a shape
// back in registers through a store and a wider load, which stalls.
void numberShape(std::string_view trimmed, NumberShape& out) noexcept;
// A real calendar date YYYY-MM-DD or YYYY/MM/DD (month and day of one or two
// digits), written into out as 'YYYY-MM-DD'. False otherwise.
bool normaliseDate(std::string_view trimmed, char (&out)[10]) noexcept;

// What the guess found in one value, spaces around it ignored, for whoever
// would look for the same again.
struct ValueShape {
  NumberShape number;
  // Digits with an optional "-" and fraction (of any length, leading zeros
  // too) or a date, so ASCII only, as are the spaces around it.
  bool plain = false;
  bool date = false;
  char isoDate[10] = {};  // normaliseDate's, when date
};

// A value kept for a message: as shownValue shows it, or, in GB18030 as it
// stands, a prefix cut at a character that decodes to more than what
// shownValue looks at (81 bytes of UTF-8: each byte gives at least one),
// for shownValue once it is decoded.
std::string keptValue(std::string_view value, bool gb18030);

// What the non-null values of one column seen so far allow.
class ColumnGuess {
 public:
  void observe(const FieldView& field) noexcept;
  // The same for each field of one record (guesses[i] and found[i] for
  // field i, both at least as many as the fields), remembering the line of
  // the first value that kept a column from being a number or a date, so a
  // user can be told why it is text; what it found in a value that is not
  // null goes into found[i]. One call a record: this is the first pass's
  // innermost loop.
  // gb18030: the fields are GB18030 as it stands (handOutGb18030AsIs), whose
  // values kept for the reasons showValuesDecoded must turn into UTF-8.
  static void observeEach(ColumnGuess* guesses, std::span<const FieldView> fields, std::int64_t line,
                          ValueShape* found, bool gb18030 = false);
  // After observeEach with gb18030: the values kept, as decode gives them in
  // UTF-8 (it may throw, for a value it cannot decode).
  template <typename Decode>
  void showValuesDecoded(Decode&& decode) {
    if (notNumberLine_ != 0) notNumber_ = shownValue(decode(notNumber_));
    if (notDateLine_ != 0) notDate_ = shownValue(decode(notDate_));
    if (formattedLine_ != 0) formattedValue_ = shownValue(decode(formattedValue_));
    if (firstLine_ != 0) first_ = shownValue(decode(first_));
  }
  // What both this and another part of the same column's values allow; the
  // other part's lines are lineOffset after this one's.
  void merge(const ColumnGuess& other, std::int64_t lineOffset = 0);
  // For a column decided Text whose values are mostly numbers or dates: the
  // value that kept it text ("第 1203 行“00123”有前导零"); empty otherwise.
  std::string whyText() const;
  // Whether more than half the values are written like numbers (leading
  // zeros and long ones too) or are dates, and the line of the first value
  // that is no number or no date (0: none).
  bool mostlyNumbers() const noexcept { return numberLike_ * 2 > values_; }
  bool mostlyDates() const noexcept { return dateLike_ * 2 > values_; }
  std::int64_t firstNotNumberLine() const noexcept { return notNumberLine_; }
  std::int64_t firstNotDateLine() const noexcept { return notDateLine_; }
  // For a column kept text only by numbers written with thousands
  // separators, percent signs or currency marks ("12,255.92", "5%", "¥30"),
  // every other value being a number: the first such value and its line
  // ("第 3 行“12,255.92”"); empty otherwise.
  std::string formattedNumber() const;
  // The first value that is not empty once its spaces are cut, as a message
  // shows it; empty when there is none.
  const std::string& firstValue() const noexcept { return first_; }
  // Integer, Decimal(p,s), Date, or Text; a column with no value is Text.
  // A Decimal of more than 15 digits in all (integer digits + scale) is
  // Text, since a double cannot print all its values exactly at one scale.
  ColumnType decide() const noexcept;

 private:
  void observe(const FieldView& field, std::int64_t line, ValueShape& found, bool gb18030);
  void take(const NumberShape& shape, bool date) noexcept;
  bool seen_ = false;
  bool integer_ = true;
  bool decimal_ = true;
  bool date_ = true;
  int integerDigits_ = 0;  // most seen
  int scale_ = 0;          // most fraction digits seen
  // Only with lines:
  std::int64_t values_ = 0;        // not null
  std::int64_t numberLike_ = 0;    // written like a number, leading zeros and long ones too
  std::int64_t dateLike_ = 0;      // real dates
  std::int64_t notNumberLine_ = 0;  // the first value that is no number
  std::string notNumber_;
  std::int64_t notDateLine_ = 0;    // the first value that is no date
  std::string notDate_;
  bool formattedOnly_ = true;       // every value no number so far is such a number
  std::int64_t formatted_ = 0;      // numbers with separators, percent or currency marks
  std::int64_t formattedLine_ = 0;  // the first of them
  std::string formattedValue_;
  std::int64_t firstLine_ = 0;  // of the first value not empty
  std::string first_;
};

// A field as the value to store in a column of a given type.
struct StoredValue {
  enum class Kind { Null, Integer, Real, Text } kind = Kind::Null;
  std::int64_t integer = 0;
  double real = 0;
  std::string_view text;  // the field itself, or date below
  char date[10] = {};
};

// The rule of value_rule.h for callers that hold no sink. Whether a trimmed
// value is one of an Integer or Decimal column of `type` (fitsShape).
bool fitsNumber(const ColumnType& type, std::string_view trimmed) noexcept;
// When the value fits, its text in an N field of `scale` decimals into out
// (numberText); false when it does not fit, out then unchanged.
bool decidedNumberText(const ColumnType& type, std::string_view trimmed, int scale, std::string& out);
// Fills out with the field's value in a column of `type` before affinity
// (tellValue into StoreInto); false when the value does not fit the type.
// Text views stay valid while the field and out live.
bool convertValue(const ColumnType& type, const FieldView& field, StoredValue& out) noexcept;

}  // namespace store::text
