// The dBASE IV writer through a round trip: a working table of any declared
// types and any values is exported, the written bytes are read back with our
// own minimal reader, and every cell must give back its value: numbers the
// same number, texts the same text (less the trailing blanks dBASE cannot
// keep), dates the same day, nulls blank. The export may refuse only what
// dBASE cannot hold: bytes that are not UTF-8, a text longer than its
// declared width.

#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "dbase/dbase_driver.h"
#include "column_type.h"
#include "dbf_reader.h"
#include "error.h"
#include "support/gb18030.h"
#include "memory_file.h"
#include "sqlite/sqlite.h"
#include "support/text_util.h"
#include "support/utf8.h"

using namespace store;
using fuzzing::require;
using testing_support::DbfTable;

namespace {

using Cell = std::variant<std::monostate, std::int64_t, double, std::string>;

// declaredType draws an index from 0 to 7 into this list, so its range has to change together with
// the number of entries. VARCHAR(5) leaves textWidth at 0, so a text too long for it does not
// count as a reason for the export to refuse.
const char* const kTypes[] = {"INTEGER", "DOUBLE", "DATE", "TEXT", "MEMO", "LOGICAL", "", "VARCHAR(5)"};


// Two draws out of ten build a type with numbers in it, the others take an entry of kTypes.
// textWidth is set for TEXT(n) alone; 0 tells the caller that no width is to be checked.
std::string declaredType(FuzzedDataProvider& in, int& textWidth) {
  textWidth = 0;
  switch (in.ConsumeIntegralInRange(0, 9)) {
    case 8: {
      // The precision is drawn first because it bounds the scale: with p = 5 the scale runs from 0
      // to 5.
      int p = in.ConsumeIntegralInRange(1, 15);
      return "DECIMAL(" + std::to_string(p) + "," + std::to_string(in.ConsumeIntegralInRange(0, p)) + ")";
    }
    case 9:
      textWidth = in.ConsumeIntegralInRange(1, 12);
      return "TEXT(" + std::to_string(textWidth) + ")";
    default: return kTypes[in.ConsumeIntegralInRange(0, 7)];
  }
}

// Draws a value without regard to the column's declared type, so numbers land in text columns and
// texts in numeric ones.
Cell makeCell(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 8)) {
    case 0: return std::monostate{};
    case 1: return in.ConsumeIntegral<std::int64_t>();
    case 2: return static_cast<std::int64_t>(in.ConsumeIntegralInRange(-1, 2));
    case 3: return in.ConsumeFloatingPoint<double>();
    // Whole hundredths, from -999.99 to 999.99.
    case 4: return static_cast<double>(in.ConsumeIntegralInRange(-99999, 99999)) / 100.0;
    // The day runs to 31 in every month, so the text can look like a date and be none, such as
    // 2023-02-31.
    case 5: {
      char date[16];
      std::snprintf(date, sizeof date, "%04d-%02d-%02d", in.ConsumeIntegralInRange(1, 9999),
                    in.ConsumeIntegralInRange(1, 12), in.ConsumeIntegralInRange(1, 31));
      return std::string(date);
    }
    // Up to 400 bytes, beyond the 254 a dBASE character field holds; a run of blanks tests the
    // trailing blanks that are lost.
    case 6: return std::string(in.ConsumeIntegralInRange<std::size_t>(0, 400), in.ConsumeBool() ? ' ' : 'x');
    default: return in.ConsumeRandomLengthString(24);
  }
}

std::string rtrim(std::string s) {
  // For an all-blank text find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // string is erased.
  s.erase(s.find_last_not_of(' ') + 1);
  return s;
}

// "3.00" and "3" are the same integer; "-0" is 0.
std::string integerText(std::string s) {
  // Zeros are cut only behind a point, or "100" would shrink to "1". "-0.00" becomes "-0." and
  // then "-0", which the return turns into "0".
  if (s.find('.') != std::string::npos) {
    s.erase(s.find_last_not_of('0') + 1);
    if (s.back() == '.') s.pop_back();
  }
  return s == "-0" ? "0" : s;
}

// Integers are compared as text, since a double would round those beyond 2^53. A double must come
// back exactly equal, with no tolerance.
bool sameNumber(const std::string& text, const Cell& value) {
  if (const auto* i = std::get_if<std::int64_t>(&value)) return integerText(text) == std::to_string(*i);
  double d = std::get<double>(value);
  char* end = nullptr;
  double back = std::strtod(text.c_str(), &end);
  // strtod reads an empty text as 0 and stops at its end, so without the first test a blank cell
  // would pass for 0.0.
  return !text.empty() && *end == '\0' && back == d;
}

std::string describe(const Cell& value) {
  if (std::holds_alternative<std::monostate>(value)) return "null";
  if (const auto* i = std::get_if<std::int64_t>(&value)) return "integer " + std::to_string(*i);
  if (const auto* d = std::get_if<double>(&value)) return "real " + formatShortest(*d);
  return "text \"" + std::get<std::string>(value) + "\"";
}

bool cellHolds(const testing_support::DbfField& field, const std::string& raw, const Cell& value) {
  // Tested before the field type, so a null must be blank in every kind of field.
  if (std::holds_alternative<std::monostate>(value)) return raw.find_first_not_of(' ') == std::string::npos;
  switch (field.type) {
    case 'N': return sameNumber(testing_support::trimBlanks(raw), value);
    case 'D': {
      const auto* iso = std::get_if<std::string>(&value);
      // "2024-03-07" must be stored as "20240307"; the size test comes first and keeps each substr
      // within the text.
      return iso && iso->size() == 10 && raw == iso->substr(0, 4) + iso->substr(5, 2) + iso->substr(8, 2);
    }
    case 'L': {
      const auto* i = std::get_if<std::int64_t>(&value);
      // Any integer but 0 counts as true, so -1 and 2 are expected as T.
      return i && raw == (*i ? "T" : "F");
    }
    case 'C':
    case 'M': {
      std::string text = testing_support::utf8FromGb18030(raw);
      if (const auto* s = std::get_if<std::string>(&value)) return rtrim(text) == rtrim(*s);
      // A number held in a text field is compared by value, not by its spelling.
      return sameNumber(testing_support::trimBlanks(text), value);
    }
    default: return false;
  }
}

void checkCell(const testing_support::DbfField& field, const std::string& raw, const Cell& value) {
  if (cellHolds(field, raw, value)) return;
  std::fprintf(stderr, "field %s %c(%d,%d): cell [%s] for %s\n", field.name.c_str(), field.type, field.length,
               field.decimals, raw.c_str(), describe(value).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const int columns = in.ConsumeIntegralInRange(1, 6);
  std::vector<int> widths(columns);
  std::string create = "CREATE TABLE t (";
  for (int c = 0; c < columns; ++c) {
    std::string name = in.ConsumeBool() ? in.ConsumeRandomLengthString(14) : "F" + std::to_string(c + 1);
    // The fallback keeps the statement valid UTF-8 and every column named.
    if (name.empty() || !isValidUtf8(name)) name = "F" + std::to_string(c + 1);
    create += (c ? ", " : "") + sqlite::quoteIdentifier(name) + " " + declaredType(in, widths[c]);
  }
  sqlite::Database db = sqlite::Database::openMemory();
  try {
    db.exec(create + ")");
  } catch (const SqliteError&) {
    return 0;  // names SQLite itself refuses, such as two alike
  }
  std::vector<std::vector<Cell>> rows(in.ConsumeIntegralInRange(0, 12));
  bool refusable = false;  // the table holds something dBASE cannot
  std::string insert = "INSERT INTO t VALUES (";
  for (int c = 0; c < columns; ++c) insert += c ? ",?" : "?";
  sqlite::Statement st(db, insert + ")");
  for (std::size_t r = 0; r < rows.size(); ++r) {
    for (int c = 0; c < columns; ++c) {
      Cell cell = makeCell(in);
      const int index = c + 1;
      // A null cell binds nothing. The expected values are read back from the table further down,
      // so nothing relies on what was meant to be bound.
      if (const auto* i = std::get_if<std::int64_t>(&cell)) st.bindInt64(index, *i);
      if (const auto* d = std::get_if<double>(&cell)) {
        if (std::isnan(*d)) cell = std::monostate{};  // SQLite keeps no NaN: it stores a null
        else st.bindDouble(index, *d);
      }
      if (const auto* s = std::get_if<std::string>(&cell)) st.bindText(index, *s);
    }
    st.step();
    st.reset();
  }
  // The truth is what the table holds: SQLite's affinities may have turned a
  // bound number into text or a text into a number.
  sqlite::Statement select(db, "SELECT * FROM t ORDER BY rowid");
  for (auto& row : rows) {
    require(select.step());
    for (int c = 0; c < columns; ++c) {
      switch (select.columnType(c)) {
        case sqlite::ValueType::Null: row.emplace_back(std::monostate{}); break;
        case sqlite::ValueType::Integer: row.emplace_back(select.columnInt64(c)); break;
        case sqlite::ValueType::Float: row.emplace_back(select.columnDouble(c)); break;
        default: {
          std::string text(select.columnText(c));
          static Gb18030 gb;
          std::string bytes;
          // The width counts GB18030 bytes, not characters: two common Chinese characters take 4
          // bytes and do not fit TEXT(3). encode must run first, as it fills bytes.
          bool fits = gb.encode(text, bytes) && (widths[c] == 0 || bytes.size() <= static_cast<std::size_t>(widths[c]));
          refusable = refusable || !fits;
          row.emplace_back(std::move(text));
        }
      }
    }
  }

  const std::string dbf = fuzzing::scratchFolder() + "T.dbf", dbt = fuzzing::scratchFolder() + "T.dbt";
  try {
    dbase::exportTable(db, {"t", fuzzing::scratchFolder(), "T", false, false, {}}, {});
  } catch (const Error&) {
    // This holds one way only: a table marked refusable may still be exported, and its cells are
    // then compared like any others.
    require(refusable);
    require(!std::filesystem::exists(dbf) && !std::filesystem::exists(dbt));
    return 0;
  }
  DbfTable table = testing_support::readDbf(dbf);
  // Both files go before the next input, whose refused export must find neither. Removing a file
  // that does not exist is no error.
  std::filesystem::remove(dbf);
  std::filesystem::remove(dbt);
  // The counts are checked first because the loops below index the fields and rows by them.
  require(table.fields.size() == static_cast<std::size_t>(columns) && table.rows.size() == rows.size());
  // Drawn names reach 14 bytes, so longer ones must have been shortened to the 10 dBASE allows.
  for (const auto& f : table.fields) require(f.name.size() <= 10);
  for (std::size_t r = 0; r < rows.size(); ++r)
    for (int c = 0; c < columns; ++c) checkCell(table.fields[c], table.rows[r][c], rows[r][c]);
  return 0;
}
