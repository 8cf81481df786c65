#include "sqlite/sqlite.h"

#include <sqlite3.h>

#include <cerrno>
#include <cstdio>

#include "error.h"
#include "os_error.h"

namespace store::sqlite {
namespace {

// Long beyond any moment a reader holds the PENDING byte; short enough that
// a real conflict still ends in an error.
constexpr int kBusyWaitMs = 5000;

const char* const kNotTheSameFile =
    "工作数据库已被删除或被另一个文件替换，不再是本窗口建立的那个文件；为免读到别的数据，操作已停止";

// What went wrong, in the user's words for the faults of the disk and the
// file; SQLite's own text (statement errors) as it stands.
std::string reasonOf(sqlite3* db, int code) {
  std::string detail = db ? sqlite3_errmsg(db) : sqlite3_errstr(code);
  // A fault of the file system is told by its own error, in Chinese.
  const int system = db ? sqlite3_system_errno(db) : 0;
  const int extended = db ? sqlite3_extended_errcode(db) : code;
  switch (code & 0xFF) {
    case SQLITE_FULL: return "磁盘空间不足（" + detail + "）";
    case SQLITE_IOERR:
      if (system != 0) return systemErrorText(system);
      // SQLite often loses the errno of a failed write; a write fails mostly for want of room.
      if (extended == SQLITE_IOERR_WRITE || extended == SQLITE_IOERR_FSYNC || extended == SQLITE_IOERR_TRUNCATE)
        return "写入磁盘失败，磁盘空间不足或文件超过了允许的大小（" + detail + "）";
      return "读写磁盘出错（" + detail + "）";
    case SQLITE_CANTOPEN: return system != 0 ? "无法打开文件：" + systemErrorText(system) : "无法打开文件（" + detail + "）";
    case SQLITE_PERM:
    case SQLITE_READONLY: return "没有写入权限（" + detail + "）";
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB: return "文件已损坏或不是工作数据库（" + detail + "）";
    case SQLITE_NOMEM: return "内存不足（" + detail + "）";
    case SQLITE_BUSY:
    case SQLITE_LOCKED: return "数据库正被另一个程序使用（" + detail + "）";
    default: return detail;
  }
}

[[noreturn]] void raise(sqlite3* db, int code, const std::string& what) {
  throw SqliteError(what + "：" + reasonOf(db, code), db ? sqlite3_extended_errcode(db) : code);
}

// The working database is scratch: it is rebuilt from the text file on every
// import, so durability buys nothing and costs most of the insert time.
void tuneScratch(sqlite3* db) {
  sqlite3_exec(db, "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF; PRAGMA temp_store=FILE;",
               nullptr, nullptr, nullptr);
}

}  // namespace

// If statements are still open, sqlite3_close_v2 puts off the real close until the last is
// finalized, so a Statement may be destroyed after its Database.
void Database::Closer::operator()(sqlite3* db) const noexcept { sqlite3_close_v2(db); }

Database::Database(sqlite3* db, std::string path) : db_(db), path_(std::move(path)) {}

Database::~Database() = default;

Database Database::open(const std::string& path, std::optional<fs::FileIdentity> expected) {
  if (expected && fs::identityOf(path) != expected) throw FileError(path, kNotTheSameFile);
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  Database db(raw, path);  // owns raw even on failure
  if (rc != SQLITE_OK) raise(raw, rc, "无法打开工作数据库“" + path + "”");
  sqlite3_extended_result_codes(raw, 1);
  // Readers wait for each other. On Windows SQLite takes a reader's lock
  // through an exclusive lock on its PENDING byte, held for a moment and
  // tried three times 1 ms apart: the export's readers, starting together
  // on their own connections, meet there, and one of them got "database is
  // locked" (under Wine, whose locks each go through its server, in 6 of 20
  // million-row exports). Linux's readers share that byte and never meet.
  sqlite3_busy_timeout(raw, kBusyWaitMs);
  tuneScratch(raw);
  // A file that is not a database shows only at the first read: check now.
  rc = sqlite3_exec(raw, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) raise(raw, rc, "无法打开工作数据库“" + path + "”");
  db.expected_ = expected;
  db.requireUnchanged();  // the path may have changed between the look and the open
  return db;
}

void Database::requireUnchanged() const {
  if (!expected_) return;
  // Stays 0 where the question is not supported, leaving the decision to the identity comparison.
  int moved = 0;
  // SQLite compares the file it has open with what the path names now.
  if (sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_HAS_MOVED, &moved) != SQLITE_OK) moved = 0;
  // Both tests are needed: the first finds that the path has left the open file, the second that
  // the path names something other than the expected file, even if that is what was opened.
  if (moved || fs::identityOf(path_) != expected_) throw FileError(path_, kNotTheSameFile);
}

Database Database::openMemory() {
  sqlite3* raw = nullptr;
  int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  Database db(raw, ":memory:");
  if (rc != SQLITE_OK) raise(raw, rc, "无法打开内存数据库");
  return db;
}

void Database::exec(const std::string& sql) {
  char* message = nullptr;
  int rc = sqlite3_exec(db_.get(), sql.c_str(), nullptr, nullptr, &message);
  if (rc != SQLITE_OK) {
    sqlite3_free(message);  // the connection keeps the same text for reasonOf
    raise(db_.get(), rc, "工作数据库“" + path_ + "”执行失败");
  }
}

// A limit of -1 only reads the current value and changes nothing.
int Database::maxColumns() const noexcept { return sqlite3_limit(db_.get(), SQLITE_LIMIT_COLUMN, -1); }

bool Database::tableExists(const std::string& name) const {
  // NOCASE because SQLite's own table names ignore ASCII case.
  Statement st(*this, "SELECT 1 FROM sqlite_schema WHERE type IN ('table','view') AND name = ?1 COLLATE NOCASE");
  st.bindText(1, name);
  return st.step();
}

void Statement::Finalizer::operator()(sqlite3_stmt* stmt) const noexcept { sqlite3_finalize(stmt); }

Statement::Statement(const Database& db, std::string_view sql) : db_(db.handle()), path_(db.path()) {
  sqlite3_stmt* raw = nullptr;
  // The length is passed because a string_view need not end in a zero byte. Only the first
  // statement in sql is compiled.
  int rc = sqlite3_prepare_v2(db_, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  stmt_.reset(raw);
  if (rc != SQLITE_OK) raise(db_, rc, "工作数据库“" + db.path() + "”无法执行语句");
}

Statement::~Statement() = default;

void Statement::fail(int code) const { raise(db_, code, "工作数据库“" + path_ + "”操作失败"); }

void Statement::check(int code) const {
  if (code != SQLITE_OK) fail(code);
}

void Statement::bindNull(int index) { check(sqlite3_bind_null(stmt_.get(), index)); }

void Statement::bindInt64(int index, std::int64_t value) {
  check(sqlite3_bind_int64(stmt_.get(), index, value));
}

void Statement::bindDouble(int index, double value) {
  check(sqlite3_bind_double(stmt_.get(), index, value));
}

void Statement::bindText(int index, std::string_view value) {
  // A view whose data() is null binds NULL, not an empty text.
  check(sqlite3_bind_text64(stmt_.get(), index, value.data(), value.size(), SQLITE_TRANSIENT,
                            SQLITE_UTF8));
}

void Statement::bindTextNoCopy(int index, std::string_view value) {
  check(sqlite3_bind_text64(stmt_.get(), index, value.data(), value.size(), SQLITE_STATIC,
                            SQLITE_UTF8));
}

bool Statement::step() {
  int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail(rc);
}

void Statement::reset() {
  // The result repeats the error of the last step, which step() has already thrown, so it is not
  // checked.
  sqlite3_reset(stmt_.get());
  sqlite3_clear_bindings(stmt_.get());
}

void Statement::rewind() { sqlite3_reset(stmt_.get()); }

int Statement::columnCount() const noexcept { return sqlite3_column_count(stmt_.get()); }

ValueType Statement::columnType(int index) const noexcept {
  return static_cast<ValueType>(sqlite3_column_type(stmt_.get(), index));
}

std::int64_t Statement::columnInt64(int index) const noexcept {
  return sqlite3_column_int64(stmt_.get(), index);
}

double Statement::columnDouble(int index) const noexcept {
  return sqlite3_column_double(stmt_.get(), index);
}

// The view points into SQLite's memory and lasts only until the next step, reset or type
// conversion of that column. A NULL value gives an empty view. The text must be fetched before its
// size, since fetching may convert the value and change the byte count.
std::string_view Statement::columnText(int index) const noexcept {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_.get(), index));
  if (!text) return {};
  return {text, static_cast<std::size_t>(sqlite3_column_bytes(stmt_.get(), index))};
}

std::string Statement::columnName(int index) const {
  const char* name = sqlite3_column_name(stmt_.get(), index);
  return name ? name : "";
}

std::string Statement::columnDeclaredType(int index) const {
  const char* type = sqlite3_column_decltype(stmt_.get(), index);
  // SQLite gives null for a result column that is an expression, not a table's column.
  return type ? type : "";
}

Transaction::Transaction(Database& db) : db_(db) { db_.exec("BEGIN"); }

Transaction::~Transaction() {
  // The result is ignored, as a destructor must not throw.
  if (!done_) sqlite3_exec(db_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  db_.exec("COMMIT");
  // Reached only when COMMIT succeeded; if it throws, the destructor still issues ROLLBACK.
  done_ = true;
}

// SQLite keeps this object's address as the module's user data, so it lives on the heap and must
// outlast the module's registration.
struct RowFeed::Feed {
  std::size_t columns;
  FeedRows rows{nullptr, 0, nullptr};  // during insert() only
};

namespace {

// SQLite hands back only the base pointer and the callbacks cast it to the whole struct, so base
// must stay the first member.
struct FeedTable {
  sqlite3_vtab base{};
  const RowFeed::Feed* feed;
};

// base comes first for the same reason as in FeedTable. row is 0-based within the current batch.
struct FeedCursor {
  sqlite3_vtab_cursor base{};
  const RowFeed::Feed* feed;
  std::size_t row = 0;
};

// Declares as many columns as the feed has: three give "CREATE TABLE x(c0,c1,c2)". They have no
// types, so the values get their affinity from the target table alone.
int feedConnect(sqlite3* db, void* aux, int, const char* const*, sqlite3_vtab** table, char**) {
  const auto* feed = static_cast<const RowFeed::Feed*>(aux);
  std::string sql = "CREATE TABLE x(";
  for (std::size_t i = 0; i < feed->columns; ++i) sql += (i ? ",c" : "c") + std::to_string(i);
  const int rc = sqlite3_declare_vtab(db, (sql + ")").c_str());
  if (rc != SQLITE_OK) return rc;
  // Allocated by SQLite's allocator because feedDisconnect returns it with sqlite3_free; no
  // destructor runs, so the struct must stay trivial.
  auto* t = static_cast<FeedTable*>(sqlite3_malloc(sizeof(FeedTable)));
  if (!t) return SQLITE_NOMEM;
  *t = FeedTable{{}, feed};
  *table = &t->base;
  return SQLITE_OK;
}

int feedBestIndex(sqlite3_vtab*, sqlite3_index_info* info) {
  // There is only one plan, a full scan in order, so the cost is a constant and feedFilter can
  // ignore its arguments.
  info->estimatedCost = 1;
  return SQLITE_OK;
}

int feedDisconnect(sqlite3_vtab* table) {
  sqlite3_free(table);
  return SQLITE_OK;
}

int feedOpen(sqlite3_vtab* table, sqlite3_vtab_cursor** cursor) {
  auto* c = static_cast<FeedCursor*>(sqlite3_malloc(sizeof(FeedCursor)));
  if (!c) return SQLITE_NOMEM;
  *c = FeedCursor{{}, reinterpret_cast<FeedTable*>(table)->feed, 0};
  *cursor = &c->base;
  return SQLITE_OK;
}

int feedClose(sqlite3_vtab_cursor* cursor) {
  sqlite3_free(cursor);
  return SQLITE_OK;
}

int feedFilter(sqlite3_vtab_cursor* cursor, int, const char*, int, sqlite3_value**) {
  // Runs at the start of each scan, so a rerun of the prepared INSERT begins at the first row of
  // the new batch.
  reinterpret_cast<FeedCursor*>(cursor)->row = 0;
  return SQLITE_OK;
}

int feedNext(sqlite3_vtab_cursor* cursor) {
  ++reinterpret_cast<FeedCursor*>(cursor)->row;
  return SQLITE_OK;
}

int feedEof(sqlite3_vtab_cursor* cursor) {
  const auto* c = reinterpret_cast<FeedCursor*>(cursor);
  // With no rows this is true at once, so outside insert() the table reads as empty and cells is
  // never touched.
  return c->row >= c->feed->rows.rows;
}

int feedColumn(sqlite3_vtab_cursor* cursor, sqlite3_context* context, int column) {
  const auto* c = reinterpret_cast<FeedCursor*>(cursor);
  const FeedRows& rows = c->feed->rows;
  // Cells lie row by row: with 3 columns, row 2 and column 1 is cell 2 * 3 + 1 = 7.
  const FeedCell& cell = rows.cells[c->row * c->feed->columns + static_cast<std::size_t>(column)];
  switch (cell.type) {
    case ValueType::Integer: sqlite3_result_int64(context, cell.integer); break;
    case ValueType::Float: sqlite3_result_double(context, cell.real); break;
    case ValueType::Text:
      // STATIC means SQLite makes no copy here, which is why the caller's texts must stay
      // unchanged until insert() returns.
      sqlite3_result_text64(context, rows.texts + cell.textAt, cell.textSize, SQLITE_STATIC, SQLITE_UTF8);
      break;
    // A callback that sets no result yields NULL; a Blob cell would end here too.
    default: break;  // null
  }
  return SQLITE_OK;
}

int feedRowid(sqlite3_vtab_cursor* cursor, sqlite3_int64* rowid) {
  *rowid = static_cast<sqlite3_int64>(reinterpret_cast<FeedCursor*>(cursor)->row);
  return SQLITE_OK;
}

// Eponymous only (no xCreate): the table exists while its module does, under the module's name.
constexpr sqlite3_module kFeedModule = [] {
  // Callbacks left null are features the table lacks; without xUpdate it can only be read.
  sqlite3_module m{};
  m.xConnect = feedConnect;
  m.xBestIndex = feedBestIndex;
  m.xDisconnect = feedDisconnect;
  m.xOpen = feedOpen;
  m.xClose = feedClose;
  m.xFilter = feedFilter;
  m.xNext = feedNext;
  m.xEof = feedEof;
  m.xColumn = feedColumn;
  m.xRowid = feedRowid;
  return m;
}();

}  // namespace

RowFeed::RowFeed(Database& db, const std::string& table, std::size_t columns)
    : db_(db.handle()), feed_(std::make_unique<Feed>(Feed{columns})) {
  char name[40];
  std::snprintf(name, sizeof name, "txt2dbf_feed_%p", static_cast<void*>(feed_.get()));  // unique while it lives
  module_ = name;
  // No destructor is passed for the user data, as feed_ keeps ownership.
  const int rc = sqlite3_create_module_v2(db_, module_.c_str(), &kFeedModule, feed_.get(), nullptr);
  if (rc != SQLITE_OK) raise(db_, rc, "工作数据库“" + db.path() + "”无法执行语句");
  try {
    // Preparing connects the virtual table, so a column count that does not fit the target table
    // fails here and not at the first insert().
    insert_.emplace(db, "INSERT INTO " + quoteIdentifier(table) + " SELECT * FROM " + quoteIdentifier(module_));
  } catch (...) {
    // The destructor does not run when a constructor throws, so the module is removed here;
    // otherwise SQLite would keep a pointer to the freed Feed. A null module drops the name.
    sqlite3_create_module_v2(db_, module_.c_str(), nullptr, nullptr, nullptr);
    throw;
  }
}

RowFeed::~RowFeed() {
  // The statement uses the virtual table, so it goes first, then the module, and feed_ last, as a
  // member.
  insert_.reset();
  sqlite3_create_module_v2(db_, module_.c_str(), nullptr, nullptr, nullptr);
}

void RowFeed::insert(FeedRows rows) {
  feed_->rows = rows;
  // Clears the borrowed pointers on every way out, also when step() throws, so the feed never
  // refers to rows the caller has released.
  struct Done {
    Feed& feed;
    ~Done() { feed.rows = FeedRows{nullptr, 0, nullptr}; }
  } done{*feed_};
  // An INSERT returns no rows, so this one step runs it to the end.
  insert_->step();
  insert_->rewind();
}

std::string quoteIdentifier(std::string_view name) {
  std::string quoted = "\"";
  for (char c : name) {
    // For example, a"b becomes "a""b".
    if (c == '"') quoted += '"';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

}  // namespace store::sqlite
