#include "engine.h"

#include "convert/window_route.h"
#include "core/connection_string.h"
#include "core/statement.h"
#include "error.h"
#include "file_system.h"
#include "sqlite/row_ranges.h"
#include "sqlite/sqlite.h"

namespace store {
namespace {

constexpr std::int64_t kLeastRowsPerCountThread = 100000;  // below this one scan is quicker than threads

constexpr int kPageBytes = 65536;
// The byte of a working database whose lock says a live program holds it: on
// the page SQLite keeps free for its own locks (at 1 GiB, a whole 64 KiB page
// here), beyond the 512 bytes SQLite locks there, so no read, write or lock
// of SQLite's ever meets it, also where locks are mandatory.
constexpr std::int64_t kHoldByte = 0x40000000 + 1024;
static_assert(kHoldByte < 0x40000000 + kPageBytes);

// An empty file is already a valid SQLite database; writing its header now
// makes it one on disk, so a second create sees a real database file.
void initialiseDatabaseFile(const fs::HeldFile& held) {
  sqlite::Database db = sqlite::Database::open(held.path(), held.identity());
  db.exec("PRAGMA page_size=" + std::to_string(kPageBytes) + "; PRAGMA user_version=1;");
}

// SQLite keeps every name that begins with "sqlite_" (any case) for itself.
// Such a table is kept behind a character the name rule never accepts, so it
// meets no other table's name; statements, the grid and the .dbf file name
// still see the name itself. A name that already begins with that character
// gets one more, so no statement reaches a name the engine keeps for its
// own tables (a "~" followed by anything else).
std::string storedName(const std::string& table) {
  constexpr std::string_view kReserved = "sqlite_";
  if (!table.empty() && table[0] == '~') return "~" + table;
  if (table.size() < kReserved.size()) return table;
  for (std::size_t i = 0; i < kReserved.size(); ++i) {
    char c = table[i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != kReserved[i]) return table;
  }
  return "~" + table;
}

// A connection and a query take their string and open the working database
// by the same rules; `who` names which one it is in the error.
void changeConnectionString(std::string& current, const std::string& text, bool open, const char* who) {
  if (text == current) return;
  if (open) throw Error(std::string(who) + "已打开，不能更改连接字符串");
  current = text;
}

std::unique_ptr<sqlite::Database> openWorkingDatabase(const std::string& connectionString,
                                                     const std::optional<fs::FileIdentity>& expected, const char* who) {
  if (connectionString.empty()) throw Error(std::string(who) + "没有指定连接字符串");
  std::string path = dataSourceOf(connectionString);
  if (!fs::fileExists(path)) throw FileError(path, "无法打开数据库：文件不存在");
  return std::make_unique<sqlite::Database>(sqlite::Database::open(path, expected));
}

void requireTable(const sqlite::Database& db, const std::string& table) {
  if (!db.tableExists(storedName(table))) throw Error("工作数据库中找不到表“" + table + "”");
}

}  // namespace

fs::HeldFile Catalog::create(const std::string& connectionString) {
  std::string path = dataSourceOf(connectionString);
  fs::HeldFile held = fs::HeldFile::createNew(path, kHoldByte);
  try {
    initialiseDatabaseFile(held);
  } catch (...) {
    if (fs::identityOf(path) == held.identity()) fs::removeFile(path);
    throw;
  }
  return held;
}

std::string memoFileNote(const ExportedFiles& files) {
  if (files.memo.empty()) return {};
  return "长文本写在了表文件旁的备注文件“" + fs::namePart(files.memo) + "”中：它与“" + fs::namePart(files.table) +
         "”是一体的，复制或交出表文件时请连同它一起";
}

void removeDatabase(const std::string& path) noexcept { fs::removeUnlessHeld(path, kHoldByte); }

// The table the last import on a connection made, and what it found.
struct Connection::ImportedTable {
  std::string table;  // as the statement named it
  text::ImportFindings findings;
};

Connection::Connection() = default;
Connection::~Connection() = default;

std::vector<std::string> Connection::lastImportNotes() const {
  return imported_ ? imported_->findings.notes : std::vector<std::string>();
}

void Connection::setConnectionString(const std::string& text) {
  changeConnectionString(connectionString_, text, connected(), "连接");
}

void Connection::open() {
  if (!connected()) db_ = openWorkingDatabase(connectionString_, expected_, "连接");
}

void Connection::close() noexcept { db_.reset(); }

std::int64_t Connection::execute(const std::string& statement) {
  lastExport_ = {};
  Statement parsed = parseStatement(statement);
  open();
  db_->requireUnchanged();  // an open connection too: the export is retried on it
  if (auto* import = std::get_if<TextImportStatement>(&parsed)) {
    if (db_->tableExists(storedName(import->table))) throw Error("工作数据库中已有表“" + import->table + "”");
    text::ImportRequest request{storedName(import->table), import->folder, import->fileName, import->header};
    request.options = formatOptions_;
    imported_.reset();
    auto imported = std::make_unique<ImportedTable>();
    const std::int64_t rows = convert::importWorkingTable(*db_, request, progress_, imported->findings);
    imported->table = import->table;
    imported_ = std::move(imported);
    return rows;
  }
  if (auto* exportSt = std::get_if<DbaseExportStatement>(&parsed)) {
    requireTable(*db_, exportSt->source);
    const dbase::ExportRequest request{storedName(exportSt->source), exportSt->folder, exportSt->table,
                                       replaceExisting_, writeNothing_, {}};
    const bool madeHere = imported_ && exportSt->source == imported_->table;
    lastExport_ = convert::exportWorkingTable(*db_, request, madeHere ? &imported_->findings : nullptr, progress_);
    return lastExport_.layout.records;
  }
  const auto& select = std::get<SelectAllStatement>(parsed);
  requireTable(*db_, select.table);
  sqlite::Statement st(*db_, "SELECT * FROM " + sqlite::quoteIdentifier(storedName(select.table)));
  while (st.step()) {
  }
  return 0;
}

Query::Query() = default;
Query::~Query() = default;

void Query::setConnectionString(const std::string& text) {
  changeConnectionString(connectionString_, text, active_, "查询");
}

void Query::setSql(const std::string& sql) {
  if (active_) close();
  sql_ = sql;
}

void Query::open() {
  if (active_) return;
  Statement parsed = parseStatement(sql_);
  const auto* select = std::get_if<SelectAllStatement>(&parsed);
  if (!select) throw Error("查询只能执行“select * from 表名”：“" + sql_ + "”");
  auto db = openWorkingDatabase(connectionString_, expected_, "查询");
  requireTable(*db, select->table);

  const std::string stored = storedName(select->table);
  std::string quoted = sqlite::quoteIdentifier(stored);
  std::vector<Field> fields;
  std::vector<std::string> names;
  {
    sqlite::Statement st(*db, "SELECT * FROM " + quoted + " LIMIT 0");
    for (int i = 0; i < st.columnCount(); ++i) {
      fields.push_back({st.columnName(i), parseDeclaredType(st.columnDeclaredType(i))});
      names.push_back(fields.back().name);
    }
  }
  // The import counted its table's rows, which have rowids 1 .. rows. Any
  // other table is counted range by range on several threads: one scan of a
  // million rows would hold the window up for the better part of a tenth of
  // a second.
  const std::string rowid = visibleRowidName(names);
  const std::optional<std::int64_t> known = convert::importedRows(*db, stored, rowid);
  if (known) {
    std::vector<ColumnType> types;
    for (const Field& f : fields) types.push_back(f.type);
    const std::vector<int> widths = convert::importedWidths(*db, stored, rowid, types);
    for (std::size_t i = 0; i < widths.size(); ++i) fields[i].width = widths[i];
  }
  RowPlan plan =
      known ? RowPlan{rowid, {}, *known, 1, *known} : planRowRanges(*db, stored, names, kLeastRowsPerCountThread);
  std::int64_t rows = plan.rows;
  std::optional<std::int64_t> first;
  if (plan.rowid.empty()) {
    sqlite::Statement count(*db, "SELECT count(*) FROM " + quoted);
    count.step();
    rows = count.columnInt64(0);
  } else if (rows == 0) {
    first = 1;
  } else if (plan.maxRowid - plan.minRowid + 1 == rows) {
    // Imported tables have rowids 1..n; then a window starts by rowid, which
    // stays fast at the end of a million rows where OFFSET would scan them all.
    first = plan.minRowid;
  }

  rowid_ = plan.rowid;
  table_ = stored;
  db_ = std::move(db);
  fields_ = std::move(fields);
  recordCount_ = rows;
  firstRowid_ = first;
  active_ = true;
}

void Query::close() noexcept {
  db_.reset();
  fields_.clear();
  recordCount_ = 0;
  firstRowid_.reset();
  rowid_.clear();
  active_ = false;
}

std::vector<Row> Query::fetch(std::int64_t first, std::int64_t count) {
  std::vector<Row> rows;
  if (!active_ || first < 0 || count <= 0 || first >= recordCount_) return rows;
  count = std::min(count, recordCount_ - first);
  std::string quoted = sqlite::quoteIdentifier(table_);
  std::unique_ptr<sqlite::Statement> st;
  const std::string order = rowid_.empty() ? std::string() : " ORDER BY " + sqlite::quoteIdentifier(rowid_);
  if (firstRowid_) {
    st = std::make_unique<sqlite::Statement>(
        *db_, "SELECT * FROM " + quoted + " WHERE " + sqlite::quoteIdentifier(rowid_) + " >= ?1" + order + " LIMIT ?2");
    st->bindInt64(1, *firstRowid_ + first);
  } else {
    st = std::make_unique<sqlite::Statement>(*db_, "SELECT * FROM " + quoted + order + " LIMIT ?2 OFFSET ?1");
    st->bindInt64(1, first);
  }
  st->bindInt64(2, count);
  rows.reserve(static_cast<std::size_t>(count));
  const int columns = st->columnCount();
  while (st->step()) {
    Row row;
    row.reserve(static_cast<std::size_t>(columns));
    for (int i = 0; i < columns; ++i) {
      switch (st->columnType(i)) {
        case sqlite::ValueType::Null: row.emplace_back(std::monostate{}); break;
        case sqlite::ValueType::Integer: row.emplace_back(st->columnInt64(i)); break;
        case sqlite::ValueType::Float: row.emplace_back(st->columnDouble(i)); break;
        default: row.emplace_back(std::string(st->columnText(i))); break;
      }
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

}  // namespace store
