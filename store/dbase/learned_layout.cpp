/*
 * Stores the survey of an imported table as one text row in a side table, and hands it back only
 * while it still describes the table. keepLayout writes the row under a random import id and
 * creates three triggers that delete it by that id. learnedLayout and learnedRows both go through
 * readTrusted, which checks the definition, the triggers and the rowids before anything is read.
 * The text has no field names, so the writing and reading functions must keep the same order.
 */
#include "dbase/learned_layout.h"

#include <charconv>

#include "error.h"
#include "sqlite/sqlite.h"

namespace store::dbase {
namespace {

// Each word serves as the SQL event and as the end of the trigger's name. readTrusted expects
// exactly 3 triggers, so that number changes with this list.
const char* const kTriggerEvents[] = {"insert", "update", "delete"};

std::string sideTable() { return sqlite::quoteIdentifier(kLearnedLayoutTable); }

// readTrusted puts the same name together in SQL; a change here must be made there too.
std::string triggerName(const std::string& import, const char* event) {
  return "~learned_" + import + "_" + event;
}

// The layout as text: numbers in decimal, texts as length:bytes, each
// followed by a space.
class LayoutWriter {
 public:
  void number(std::int64_t n) { text_ += std::to_string(n) + ' '; }
  // The size in bytes comes first, so the text may itself hold spaces or colons: "a b" becomes
  // "3:a b ".
  void string(std::string_view s) {
    text_ += std::to_string(s.size()) + ':';
    text_ += s;
    text_ += ' ';
  }
  const std::string& text() const noexcept { return text_; }

 private:
  std::string text_;
};

// Reads what LayoutWriter wrote; false from the first thing that does not read.
class LayoutReader {
 public:
  explicit LayoutReader(std::string_view text) : text_(text) {}
  // Every number passes through int64 and is then cast to the member's type, flags included. The
  // closing space is required, so a number cut off at the end of the text is refused. From "12 7 "
  // the first call gives 12 and moves at_ to 3; a failed call leaves at_ and n alone.
  template <typename Number>
  bool number(Number& n) {
    std::int64_t value = 0;
    auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), value);
    if (ec != std::errc() || end == text_.data() + text_.size() || *end != ' ') return false;
    n = static_cast<Number>(value);
    at_ = static_cast<std::size_t>(end - text_.data()) + 1;
    return true;
  }
  bool string(std::string& s) {
    std::size_t size = 0;
    auto [end, ec] = std::from_chars(text_.data() + at_, text_.data() + text_.size(), size);
    if (ec != std::errc() || end == text_.data() + text_.size() || *end != ':') return false;
    const auto from = static_cast<std::size_t>(end - text_.data()) + 1;
    // The text and its closing space must both be there. For "3:a b " from is 2, the space is
    // found at 5, and at_ becomes 6.
    if (text_.size() - from < size + 1 || text_[from + size] != ' ') return false;
    s.assign(text_.substr(from, size));
    at_ = from + size + 1;
    return true;
  }
  bool atEnd() const noexcept { return at_ == text_.size(); }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// Every member of the survey, by name: a member added to ColumnSurvey stops
// these from compiling until it is kept too.
void write(LayoutWriter& out, const ColumnSurvey& survey) {
  const auto& [declared, anyText, allDates, allLogical, integerChars, scale, textBytes, memoBlocks, firstLongRow,
               firstLongBytes, fourByteValues, firstFourByteRow, firstFourByteValue] = survey;
  out.string(declaredTypeName(declared));
  // The list needs a single element type, so the narrower members are widened to int64. read takes
  // them back in this same order.
  for (std::int64_t n : {std::int64_t{anyText}, std::int64_t{allDates}, std::int64_t{allLogical},
                         std::int64_t{integerChars}, std::int64_t{scale}, std::int64_t{textBytes}, memoBlocks,
                         firstLongRow, std::int64_t{firstLongBytes}, fourByteValues, firstFourByteRow})
    out.number(n);
  out.string(firstFourByteValue);
}

bool read(LayoutReader& in, ColumnSurvey& survey) {
  auto& [declared, anyText, allDates, allLogical, integerChars, scale, textBytes, memoBlocks, firstLongRow,
         firstLongBytes, fourByteValues, firstFourByteRow, firstFourByteValue] = survey;
  std::string type;
  if (!in.string(type)) return false;
  declared = parseDeclaredType(type);
  // && runs from left to right and stops at the first failure, so this chain is the order of the
  // text; survey may then be partly filled, and partsOf drops it.
  return in.number(anyText) && in.number(allDates) && in.number(allLogical) && in.number(integerChars) &&
         in.number(scale) && in.number(textBytes) && in.number(memoBlocks) && in.number(firstLongRow) &&
         in.number(firstLongBytes) && in.number(fourByteValues) && in.number(firstFourByteRow) &&
         in.string(firstFourByteValue);
}

// The number of parts comes first, then for each part its first row, rows, number of columns and
// surveys. A single part of rows 1 to 5 with two columns starts "1 1 5 2 ".
std::string layoutText(const std::vector<LearnedPart>& parts) {
  LayoutWriter out;
  out.number(static_cast<std::int64_t>(parts.size()));
  for (const LearnedPart& part : parts) {
    out.number(part.firstRow);
    out.number(part.rows);
    out.number(static_cast<std::int64_t>(part.columns.size()));
    for (const ColumnSurvey& column : part.columns) write(out, column);
  }
  return out.text();
}

std::optional<std::vector<LearnedPart>> partsOf(std::string_view text) {
  LayoutReader in(text);
  std::size_t count = 0;
  if (!in.number(count)) return std::nullopt;
  std::vector<LearnedPart> parts;
  for (std::size_t p = 0; p < count; ++p) {
    LearnedPart part;
    std::size_t columns = 0;
    if (!in.number(part.firstRow) || !in.number(part.rows) || !in.number(columns)) return std::nullopt;
    part.columns.resize(columns);
    for (ColumnSurvey& column : part.columns)
      if (!read(in, column)) return std::nullopt;
    parts.push_back(std::move(part));
  }
  // Anything left over means the text is not what layoutText writes, so the whole layout is
  // refused rather than half believed.
  if (!in.atEnd()) return std::nullopt;
  return parts;
}

// The kept row for table, read only when the table's definition is the one
// kept and the import's three triggers are still on it.
// Two looks into the b-tree: a table's rowids run 1 .. rows.
bool rowidsAreRows(const sqlite::Database& db, const std::string& table, const std::string& rowid,
                   std::int64_t rows) {
  const std::string from = " FROM " + sqlite::quoteIdentifier(table);
  // SQLite answers a lone min or max by seeking to one end of the b-tree; both in one SELECT would
  // scan the table.
  sqlite::Statement low(db, "SELECT min(" + sqlite::quoteIdentifier(rowid) + ")" + from);
  sqlite::Statement high(db, "SELECT max(" + sqlite::quoteIdentifier(rowid) + ")" + from);
  low.step();
  high.step();
  // On an empty table min still returns a row, holding NULL, which agrees only with a kept count
  // of 0.
  if (low.columnType(0) == sqlite::ValueType::Null) return rows == 0;
  return low.columnInt64(0) == 1 && high.columnInt64(0) == rows;
}

// columns must begin with k.rows, because column 0 is compared with the rowids. read is called at
// most once, while the statement stands on the kept row.
template <typename Read>
bool readTrusted(const sqlite::Database& db, const std::string& table, const std::string& rowid,
                 const char* columns, Read&& read) {
  // Without the side table the query below could not be prepared, so a database no import has
  // written to ends here.
  if (rowid.empty() || !db.tableExists(std::string(kLearnedLayoutTable))) return false;
  std::string triggers;
  for (const char* event : kTriggerEvents)
    triggers += std::string(triggers.empty() ? "" : ", ") + "'~learned_' || k.import || '_" + event + "'";
  // The definition and the triggers cover different changes: ALTER TABLE ADD COLUMN alters the
  // stored SQL, while a table dropped and made again with identical SQL matches the definition but
  // has lost its triggers.
  sqlite::Statement st(db, std::string("SELECT ") + columns + " FROM " + sideTable() +
                               " AS k JOIN sqlite_schema AS t ON t.type = 'table' AND t.name = k.name COLLATE NOCASE"
                               " AND t.sql = k.definition"
                               " WHERE k.name = ?1 COLLATE NOCASE AND (SELECT count(*) FROM sqlite_schema AS g"
                               " WHERE g.type = 'trigger' AND g.tbl_name = t.name COLLATE NOCASE AND g.name IN (" +
                               triggers + ")) = 3");
  st.bindText(1, table);
  if (!st.step() || !rowidsAreRows(db, table, rowid, st.columnInt64(0))) return false;
  read(st);
  return true;
}

}  // namespace

void keepLayout(sqlite::Database& db, const std::string& table, const std::vector<LearnedPart>& parts) {
  std::int64_t rows = 0;
  for (const LearnedPart& part : parts) rows += part.rows;
  db.exec("CREATE TABLE IF NOT EXISTS " + sideTable() +
          " (name TEXT NOT NULL, import TEXT NOT NULL, definition TEXT NOT NULL, rows INTEGER NOT NULL,"
          " layout TEXT NOT NULL)");
  // A row for a table since dropped belongs to nothing; this name's old row is replaced.
  {
    sqlite::Statement forget(db, "DELETE FROM " + sideTable() + " WHERE name = ?1 COLLATE NOCASE OR NOT EXISTS"
                                 " (SELECT 1 FROM sqlite_schema AS t WHERE t.type = 'table' AND t.name = " +
                                 sideTable() + ".name COLLATE NOCASE)");
    forget.bindText(1, table);
    forget.step();
  }
  std::string import;
  {
    // Sixteen hex digits, new for each import, so triggers left from another import cannot delete
    // this row. They need no escaping inside the trigger's text.
    sqlite::Statement id(db, "SELECT lower(hex(randomblob(8)))");
    id.step();
    import = std::string(id.columnText(0));
  }
  {
    // Copies the definition straight from sqlite_schema, the very text readTrusted compares later.
    sqlite::Statement keep(db, "INSERT INTO " + sideTable() +
                                   " SELECT ?1, ?2, sql, ?3, ?4 FROM sqlite_schema"
                                   " WHERE type = 'table' AND name = ?1 COLLATE NOCASE");
    keep.bindText(1, table);
    keep.bindText(2, import);
    keep.bindInt64(3, rows);
    keep.bindText(4, layoutText(parts));
    keep.step();
  }
  for (const char* event : kTriggerEvents) {
    // SQLite allows no bound parameters in a trigger, so the id is written into its body. Triggers
    // fire per row: the first changed row deletes the kept layout, and an UPDATE that matches no
    // row leaves it.
    db.exec("CREATE TRIGGER " + sqlite::quoteIdentifier(triggerName(import, event)) + " AFTER " + event + " ON " +
            sqlite::quoteIdentifier(table) + " BEGIN DELETE FROM " + sideTable() + " WHERE import = '" + import +
            "'; END");
  }
}

std::optional<std::vector<LearnedPart>> learnedLayout(const sqlite::Database& db, const std::string& table,
                                                      const std::string& rowid) {
  std::optional<std::vector<LearnedPart>> parts;
  readTrusted(db, table, rowid, "k.rows, k.layout", [&](sqlite::Statement& st) {
    parts = partsOf(st.columnText(1));
    std::int64_t rows = 0;
    // The parts must add up to the kept count, as 60 and 40 do to 100; otherwise the layout is
    // dropped. Text that did not read counts as no parts.
    for (const LearnedPart& part : parts ? *parts : std::vector<LearnedPart>{}) rows += part.rows;
    if (rows != st.columnInt64(0)) parts.reset();
  });
  return parts;
}

std::optional<std::int64_t> learnedRows(const sqlite::Database& db, const std::string& table,
                                        const std::string& rowid) {
  std::optional<std::int64_t> rows;
  // Leaves the layout text unread, so a count can come back even where learnedLayout finds that
  // text unreadable.
  readTrusted(db, table, rowid, "k.rows", [&](sqlite::Statement& st) { rows = st.columnInt64(0); });
  return rows;
}

}  // namespace store::dbase
