#pragma once
// The declared types of working tables, and how their values read as text.
// The Text driver writes these declarations; the grid and the dBASE driver
// read them back, so a column's type travels with the table itself.

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace store {

enum class ColumnKind {
  Integer,  // INTEGER: whole numbers, stored as integers
  Decimal,  // DECIMAL(p,s): exact decimals of at most 15 significant digits, stored as reals
  Double,   // DOUBLE: binary floating point, shown in its shortest round-trip form
  Date,     // DATE: 'YYYY-MM-DD' text
  Text,     // TEXT or TEXT(n): UTF-8 text; n fixes the dBASE width when given
  Memo,     // LONGTEXT (MEMO read too): text always kept in the memo file
  Logical,  // LOGICAL: 1 or 0
};

// The widest a Text column's fixed width may be, in GB18030 bytes: the
// widest dBASE character field, which longer texts leave for a memo.
inline constexpr int kMaxTextWidth = 254;
// The most digits, sign and point included, a declared number may need: the
// widest dBASE numeric field, which the Text driver checks a declaration against.
inline constexpr int kMaxNumberWidth = 20;

struct ColumnType {
  ColumnKind kind = ColumnKind::Text;
  int precision = 0;  // Decimal: total significant digits
  int scale = 0;      // Decimal: digits after the point
  int width = 0;      // Text: fixed width in bytes, 0 when decided by the data

  bool operator==(const ColumnType&) const = default;
};

// Reads a declaration back. Anything unknown (a table made elsewhere) follows
// SQLite's affinity rules: INT -> Integer, REAL/FLOA/DOUB -> Double, else Text.
ColumnType parseDeclaredType(std::string_view declared);
// The declaration for CREATE TABLE: "INTEGER", "DECIMAL(12,2)", "TEXT(8)" ...
std::string declaredTypeName(const ColumnType& type);

// A stored value: null, integer, real or UTF-8 text.
using Value = std::variant<std::monostate, std::int64_t, double, std::string>;

// A value as the user reads it: decimals with exactly their scale, dates as
// stored, nulls as empty text, a value of another storage class as itself.
std::string formatValue(const ColumnType& type, const Value& value);
// A real in fixed notation with its shortest exact digits, padded with zeros
// to at least minScale digits after the point and never rounded ("-1.50";
// a negative zero is "0.00"): the one decimal text, for the grid and the
// dBASE file alike. A non-finite value as formatShortest writes it.
std::string formatDecimal(double value, int minScale);
// The same into out, returned, for callers that format millions of values.
std::string_view formatDecimal(double value, int minScale, std::string& out);
// An integer, with `scale` zeros after the point when scale > 0 ("3.00").
std::string_view formatInteger(std::int64_t value, int scale, std::string& out);
// The shortest text that reads back as the same double.
std::string formatShortest(double value);

}  // namespace store
