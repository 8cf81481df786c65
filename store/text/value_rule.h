#pragma once
// What one field's text becomes in a column of a given type, told to a sink:
// the one rule behind the working table's values, the converter's survey and
// its records, so that a value takes the same bytes by every route.
//
// A sink takes the value as the working table keeps it, one member per
// storage class (StoredSink):
//   null()                          an empty field
//   integer(std::int64_t)           INTEGER storage
//   real(double)                    REAL storage
//   text(std::string_view)          TEXT storage, UTF-8 (or GB18030 as it stands, for a reader that hands that out)
// and a sink of the rule (ValueSink) two more, for the forms the decided
// types find a value in before it is stored:
//   number(const DecidedNumber&)    a decided Integer or Decimal column's value, as written
//   date(std::string_view iso)      a decided Date column's value, as 'YYYY-MM-DD'
// Views live only for the call. A sink that wants no more than the stored
// value hands these two on to tellStoredNumber and text(iso); one that takes
// them as written (an N field's digits, a survey's widths) must come to what
// the stored value would give it, which tests hold it to.

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "column_type.h"
#include "text/column_guess.h"
#include "text/record_source.h"
#include "support/text_util.h"

namespace store::text {

class DeclaredTypes;
struct ColumnPlan;

// A value of a decided Integer or Decimal column that fits it (fitsNumber).
struct DecidedNumber {
  std::string_view written;  // the field with its spaces trimmed: "-", digits, "." digits, no leading zero
  NumberShape shape;         // what the scan found in it
  bool decimal;              // of a Decimal column, which stores it as a real; else an integer
};

// Whether a value of this shape is one of an Integer or Decimal column of
// `type`: an integer's shape, or a number's with no more digits before or
// after the point than the decimal holds.
inline bool fitsShape(const ColumnType& type, const NumberShape& shape) noexcept {
  if (type.kind == ColumnKind::Integer) return shape.kind == NumberShape::Kind::Integer;
  return type.kind == ColumnKind::Decimal && shape.kind != NumberShape::Kind::None &&
         shape.fractionDigits <= type.scale && shape.integerDigits <= type.precision - type.scale;
}

template <typename S>
concept StoredSink = requires(S& s, std::int64_t i, double d, std::string_view t) {
  s.null();
  s.integer(i);
  s.real(d);
  s.text(t);
};

template <typename S>
concept ValueSink = StoredSink<S> && requires(S& s, const DecidedNumber& n, std::string_view iso) {
  s.number(n);
  s.date(iso);
};

// A stored value to its sink: the one look at its storage class. This and
// tellStoredNumber are inline whole, so that a sink in a loop over fields
// never has its address taken, and stays in registers.
template <StoredSink Sink>
[[gnu::always_inline]] inline void tellStored(const StoredValue& value, Sink& sink) {
  switch (value.kind) {
    case StoredValue::Kind::Null: sink.null(); break;
    case StoredValue::Kind::Integer: sink.integer(value.integer); break;
    case StoredValue::Kind::Real: sink.real(value.real); break;
    case StoredValue::Kind::Text: sink.text(value.text); break;
  }
}

// What SQLite's affinity for a column of this type makes of a value on
// insert: a NUMERIC or INTEGER column keeps a real that is a whole number as
// an integer.
void applyAffinity(const ColumnType& type, StoredValue& value) noexcept;

// A decided number as its column stores it before affinity: an Integer
// column's as the integer, a Decimal column's as the double it reads as.
// False only for text that does not read whole, which fitsNumber refused.
inline bool readNumber(const DecidedNumber& number, StoredValue& out) noexcept {
  const char* const first = number.written.data();
  const char* const last = first + number.written.size();
  if (number.decimal) {
    out.kind = StoredValue::Kind::Real;
    auto [end, ec] = std::from_chars(first, last, out.real);
    return ec == std::errc() && end == last;
  }
  out.kind = StoredValue::Kind::Integer;
  auto [end, ec] = std::from_chars(first, last, out.integer);
  return ec == std::errc() && end == last;
}

// A number as its stored value prints at a scale of 0 (formatDecimal's
// text of the real, formatInteger's of the integer), without reading it:
// the written text with its fraction's trailing zeros cut, and its point
// when nothing is left after it, "0" for a zero ("-0.0" too). Such a text
// (at most 15 significant digits, no leading zero) is the shortest fixed
// form of its double, since DBL_DIG is 15: no other decimal as short reads
// as that double. A view into number.written, or of "0"; fraction: the
// digits left after its point.
inline std::string_view numberDigits(const DecidedNumber& number, int& fraction) noexcept {
  const std::string_view written = number.written;
  std::size_t end = written.size();
  fraction = number.shape.fractionDigits;
  if (fraction > 0) {
    for (; written[end - 1] == '0'; --end) --fraction;
    if (fraction == 0) --end;  // the point
  }
  if (number.shape.integerDigits == 0 && fraction == 0) return "0";
  return written.substr(0, end);
}
inline std::string_view numberDigits(const DecidedNumber& number) noexcept {
  int fraction;
  return numberDigits(number, fraction);
}
// The same at `scale` decimals, zeros after the point up to it, into out:
// what an N field of that scale holds of the stored value.
inline std::string_view numberText(const DecidedNumber& number, int scale, std::string& out) {
  int fraction;
  const std::string_view kept = numberDigits(number, fraction);
  const std::size_t zeros = static_cast<std::size_t>(std::max(scale - fraction, 0));
  const bool point = zeros > 0 && fraction == 0;
  out.resize(kept.size() + point + zeros);
  char* o = std::copy(kept.begin(), kept.end(), out.data());
  if (point) *o++ = '.';
  std::fill(o, out.data() + out.size(), '0');
  return out;
}

// A decided number to a stored sink as the working table keeps it: read, then
// its column's numeric affinity (a Decimal's 2.0 is the integer 2).
template <StoredSink Sink>
[[gnu::always_inline]] inline void tellStoredNumber(const DecidedNumber& number, Sink& sink) {
  StoredValue value;
  readNumber(number, value);
  applyAffinity(ColumnType{ColumnKind::Integer}, value);
  tellStored(value, sink);
}

// The member of a sink of the rule that a column's values reach, by its
// type: what tellValue calls, for a caller that decides once for a column
// (its tests in tellValue are its own, kept equal to this by a test).
enum class ValueForm : char { Text, Number, Date, Real, None };
constexpr ValueForm formOf(ColumnKind kind) noexcept {
  switch (kind) {
    case ColumnKind::Text:
    case ColumnKind::Memo: return ValueForm::Text;
    case ColumnKind::Integer:
    case ColumnKind::Decimal: return ValueForm::Number;
    case ColumnKind::Date: return ValueForm::Date;
    case ColumnKind::Double: return ValueForm::Real;
    case ColumnKind::Logical: break;  // only ever declared
  }
  return ValueForm::None;
}

// The decided types' rule: false when the value does not fit the type.
// Text and Memo keep the field as it is, spaces too; a number or a date is
// read with its spaces trimmed; Double (never decided, only declared) is a
// finite real. Inline into each sink's loop: the converter's second pass
// tells it a value for every field, and made as a call it took a few
// percent of that pass.
template <ValueSink Sink>
[[gnu::always_inline]] inline bool tellValue(const ColumnType& type, const FieldView& field, Sink& sink) {
  if (field.isNull()) {
    sink.null();
    return true;
  }
  // Tests, text first, not a switch: a few instructions fewer a field in the
  // second pass, where most fields are text.
  const ColumnKind kind = type.kind;
  if (kind == ColumnKind::Text || kind == ColumnKind::Memo) {
    sink.text(field.text);
    return true;
  }
  if (kind == ColumnKind::Integer || kind == ColumnKind::Decimal) {
    const std::string_view trimmed = trimSpaces(field.text);
    NumberShape shape;
    numberShape(trimmed, shape);
    if (!fitsShape(type, shape)) return false;
    sink.number(DecidedNumber{trimmed, shape, kind == ColumnKind::Decimal});
    return true;
  }
  if (kind == ColumnKind::Date) {
    char iso[10];
    if (!normaliseDate(trimSpaces(field.text), iso)) return false;
    sink.date(std::string_view(iso, sizeof iso));
    return true;
  }
  if (kind == ColumnKind::Double) {
    const std::string_view trimmed = trimSpaces(field.text);
    double real = 0;
    auto [end, ec] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), real);
    if (ec != std::errc() || end != trimmed.data() + trimmed.size() || !std::isfinite(real)) return false;
    sink.real(real);
    return true;
  }
  return false;
}

// A sink of the rule that fills a StoredValue, before affinity: what the
// working table is handed. Its texts are the field's, or the date it keeps.
struct StoreInto {
  StoredValue& out;
  bool read = true;  // false: a number that did not read whole

  void null() noexcept { out.kind = StoredValue::Kind::Null; }
  void integer(std::int64_t value) noexcept {
    out.kind = StoredValue::Kind::Integer;
    out.integer = value;
  }
  void real(double value) noexcept {
    out.kind = StoredValue::Kind::Real;
    out.real = value;
  }
  void text(std::string_view value) noexcept {
    out.kind = StoredValue::Kind::Text;
    out.text = value;
  }
  void number(const DecidedNumber& number) noexcept { read = readNumber(number, out); }
  void date(std::string_view iso) noexcept {
    iso.copy(out.date, sizeof out.date);
    text(std::string_view(out.date, sizeof out.date));
  }
};

// Field i of a record as the working table gives it back: converted by the
// Schema.ini's rules (DeclaredTypes::convert) or by its column's type (tellValue), then as SQLite's affinity for
// the declared type keeps it (a DECIMAL column's 2.0 comes back as the
// integer 2). False when the value does not fit, which after the first pass
// means the file changed. `declared` is the scan's, or a copy: its
// conversions keep scratch space, so each thread needs one of its own.
bool storedValue(const DeclaredTypes& declared, const std::vector<ColumnPlan>& plan, std::size_t i,
                 const FieldView& field, StoredValue& value);

}  // namespace store::text
