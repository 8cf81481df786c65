/*
 * Turns declaration strings into ColumnType and back, and stored values into text.
 * parseDeclaredType matches a trimmed, lower-case copy against whole keywords and prefixes first,
 * then against substrings. formatValue goes by the type the value holds, then by the column's
 * kind, and passes numbers to formatInteger, formatDecimal or formatShortest. The overloads taking
 * out replace its contents and return a view that lasts only until that string changes.
 */
#include "column_type.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "support/text_util.h"

namespace store {
namespace {

// Parses "(a)" or "(a,b)" after a type keyword.
bool parseArguments(std::string_view rest, int& first, int& second) {
  rest = trimSpaces(rest);
  // "()" is too short and fails here, as does a bare keyword, whose rest is empty.
  if (rest.size() < 3 || rest.front() != '(' || rest.back() != ')') return false;
  rest = rest.substr(1, rest.size() - 2);
  auto comma = rest.find(',');
  auto number = [](std::string_view s, int& out) {
    s = trimSpaces(s);
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The number must fill its piece: "12x" stops early, an empty piece or an overflow sets ec,
    // and "(1,2,3)" fails because its second piece is "2,3".
    return ec == std::errc() && p == s.data() + s.size() && out >= 0;
  };
  if (comma == std::string_view::npos) {
    second = 0;
    return number(rest, first);
  }
  return number(rest.substr(0, comma), first) && number(rest.substr(comma + 1), second);
}

// Zeros after the point up to minScale digits, the point too when there is none.
void padScale(std::string& out, int minScale) {
  const auto point = out.find('.');
  // "1.5" has 3 - 1 - 1 = 1 digit after the point, so a minScale of 2 adds one zero; "3" has none
  // and gains ".00".
  const int fraction = point == std::string::npos ? 0 : static_cast<int>(out.size() - point - 1);
  if (fraction >= minScale) return;
  if (point == std::string::npos) out += '.';
  out.append(static_cast<std::size_t>(minScale - fraction), '0');
}

}  // namespace

ColumnType parseDeclaredType(std::string_view declared) {
  std::string decl = toLowerAscii(trimSpaces(declared));
  std::string_view d = decl;
  auto starts = [&](std::string_view word) { return d.substr(0, word.size()) == word; };
  ColumnType type;
  int a = 0, b = 0;
  if (d == "integer") {
    type.kind = ColumnKind::Integer;
  } else if (starts("decimal")) {
    type.kind = ColumnKind::Decimal;
    // "decimal(12,2)" leaves "(12,2)" to parse; a and b are copied only on success, so a half-read
    // list leaves precision and scale at 0.
    if (parseArguments(d.substr(7), a, b)) {
      type.precision = a;
      type.scale = b;
    }
  } else if (d == "double") {
    type.kind = ColumnKind::Double;
  } else if (d == "date") {
    type.kind = ColumnKind::Date;
  } else if (d == "memo" || d == "longtext") {
    type.kind = ColumnKind::Memo;
  } else if (d == "logical") {
    type.kind = ColumnKind::Logical;
  } else if (starts("text")) {
    type.kind = ColumnKind::Text;
    if (parseArguments(d.substr(4), a, b)) type.width = a;
  } else if (d.find("int") != std::string_view::npos) {
    // Tested before the floating names, as SQLite does: "floating point" holds "int" and becomes
    // Integer.
    type.kind = ColumnKind::Integer;
  } else if (d.find("real") != std::string_view::npos || d.find("floa") != std::string_view::npos ||
             d.find("doub") != std::string_view::npos) {
    type.kind = ColumnKind::Double;
  }
  return type;
}

std::string declaredTypeName(const ColumnType& type) {
  switch (type.kind) {
    case ColumnKind::Integer: return "INTEGER";
    case ColumnKind::Decimal:
      return "DECIMAL(" + std::to_string(type.precision) + "," + std::to_string(type.scale) + ")";
    case ColumnKind::Double: return "DOUBLE";
    case ColumnKind::Date: return "DATE";
    // Not "MEMO": SQLite gives that NUMERIC affinity, which would store a memo of "007" as 7.
    case ColumnKind::Memo: return "LONGTEXT";
    case ColumnKind::Logical: return "LOGICAL";
    case ColumnKind::Text: break;
  }
  return type.width > 0 ? "TEXT(" + std::to_string(type.width) + ")" : "TEXT";
}

std::string_view formatDecimal(double value, int minScale, std::string& out) {
  // Leaves before padScale, which would add a point and zeros to "inf" or "nan".
  if (!std::isfinite(value)) return out = formatShortest(value);
  // Written on the stack: growing `out` to this size would clear it on every call.
  char buffer[512];  // the longest fixed text of a double is 309 digits and a sign
  // Given no precision, to_chars writes the shortest digits that round-trip, so 0.1 stays "0.1".
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  out.assign(buffer, ec == std::errc() ? static_cast<std::size_t>(end - buffer) : 0);
  // -0.00 reads as a negative zero to some systems; the value is zero.
  if (!out.empty() && out[0] == '-' && out.find_first_not_of("-0.") == std::string::npos) out.erase(0, 1);
  padScale(out, minScale);
  return out;
}

std::string formatDecimal(double value, int minScale) {
  std::string text;
  formatDecimal(value, minScale, text);
  return text;
}

std::string_view formatInteger(std::int64_t value, int scale, std::string& out) {
  char buffer[24];
  // The longest 64-bit value takes 20 characters with its sign, so the buffer always suffices and
  // ec needs no check.
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  out.assign(buffer, static_cast<std::size_t>(end - buffer));
  if (scale > 0) out.append(1, '.').append(static_cast<std::size_t>(scale), '0');
  return out;
}

std::string formatShortest(double value) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return ec == std::errc() ? std::string(buffer, end) : std::string();
}

std::string formatValue(const ColumnType& type, const Value& value) {
  if (std::holds_alternative<std::monostate>(value)) return {};
  if (const auto* text = std::get_if<std::string>(&value)) return *text;
  if (const auto* i = std::get_if<std::int64_t>(&value)) {
    if (type.kind == ColumnKind::Logical) return *i ? "T" : "F";
    std::string text;
    // SQLite's NUMERIC affinity for DECIMAL stores a whole real as an integer, so 3.0 can arrive
    // as 3; the scale makes it "3.00" again.
    formatInteger(*i, type.kind == ColumnKind::Decimal ? type.scale : 0, text);
    return text;
  }
  double d = std::get<double>(value);
  // The scale is only a minimum: at scale 2, 1.5 reads "1.50" but 1.234 stays "1.234".
  if (type.kind == ColumnKind::Decimal) return formatDecimal(d, type.scale);
  return formatShortest(d);
}

}  // namespace store
