#pragma once
// Move-only owners of SQLite's handles. <sqlite3.h> stays inside sqlite.cpp.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "file_system.h"

struct sqlite3;
struct sqlite3_stmt;

namespace store::sqlite {

enum class ValueType { Integer = 1, Float = 2, Text = 3, Blob = 4, Null = 5 };  // SQLite's codes

class Database {
 public:
  // Opens an existing database file read-write; a missing file is an error.
  // With expected set, only that very file: an error naming the path when it
  // names another file or none (deleted, replaced).
  static Database open(const std::string& path, std::optional<fs::FileIdentity> expected = std::nullopt);
  // Opens a scratch connection in memory (tests, tools).
  static Database openMemory();

  Database(Database&&) noexcept = default;
  Database& operator=(Database&&) noexcept = default;
  ~Database();

  // Runs one or more statements that return no rows.
  void exec(const std::string& sql);
  bool tableExists(const std::string& name) const;
  const std::string& path() const noexcept { return path_; }
  // This connection's limit of columns in a table.
  int maxColumns() const noexcept;
  const std::optional<fs::FileIdentity>& expectedFile() const noexcept { return expected_; }
  // For a database opened with an expected file: an error naming the path
  // when the path no longer names the file open here.
  void requireUnchanged() const;

 private:
  friend class Statement;
  friend class Transaction;
  friend class RowFeed;
  sqlite3* handle() const noexcept { return db_.get(); }
  struct Closer {
    void operator()(sqlite3* db) const noexcept;
  };
  Database(sqlite3* db, std::string path);
  std::unique_ptr<sqlite3, Closer> db_;  // never null once built
  std::string path_;                     // file path, ":memory:" for scratch
  std::optional<fs::FileIdentity> expected_;  // the only file this may read
};

class Statement {
 public:
  Statement(const Database& db, std::string_view sql);
  Statement(Statement&&) noexcept = default;
  Statement& operator=(Statement&&) noexcept = default;
  ~Statement();

  // Binds are 1-based, as in SQLite. Text binds copy unless told otherwise.
  void bindNull(int index);
  void bindInt64(int index, std::int64_t value);
  void bindDouble(int index, double value);
  void bindText(int index, std::string_view value);
  // The caller keeps the bytes alive and unchanged until the next reset().
  void bindTextNoCopy(int index, std::string_view value);

  // Runs to the next row: true when a row is there, false when done.
  bool step();
  // Ready for the next run with new binds (the old binds are cleared).
  void reset();
  // Ready for the next run, the binds left as they are: for a caller that
  // binds every parameter anew each run, which costs less than clearing them.
  void rewind();

  int columnCount() const noexcept;
  ValueType columnType(int index) const noexcept;  // 0-based
  std::int64_t columnInt64(int index) const noexcept;
  double columnDouble(int index) const noexcept;
  std::string_view columnText(int index) const noexcept;
  std::string columnName(int index) const;
  std::string columnDeclaredType(int index) const;  // empty when none

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt* stmt) const noexcept;
  };
  [[noreturn]] void fail(int code) const;
  void check(int code) const;
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
  sqlite3* db_;       // for error messages; owned by the Database
  std::string path_;  // the database's file, named in error messages
};

// Rolls back in its destructor unless commit() ran.
class Transaction {
 public:
  explicit Transaction(Database& db);
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  ~Transaction();
  void commit();

 private:
  Database& db_;
  bool done_ = false;
};

// One value of the rows a feed reads: its type (Integer, Float, Text or
// Null) and the value, a text as its place in the rows' texts.
struct FeedCell {
  ValueType type = ValueType::Null;
  union {
    std::int64_t integer = 0;
    double real;
    std::size_t textAt;
  };
  std::size_t textSize = 0;
};

// Rows in memory as a feed reads them: `rows` records of the feed's columns
// one after another in cells; their texts stay alive and unchanged until the
// insert is done.
struct FeedRows {
  const FeedCell* cells;
  std::size_t rows;
  const char* texts;
};

// Inserts rows from memory into a table through a virtual table of this
// connection alone (nothing enters the schema) that one INSERT ... SELECT
// reads: per row that costs SQLite less than binding every value of a
// multi-row INSERT. The rows go in in their order.
class RowFeed {
 public:
  RowFeed(Database& db, const std::string& table, std::size_t columns);
  ~RowFeed();  // the virtual table goes with it
  RowFeed(const RowFeed&) = delete;
  RowFeed& operator=(const RowFeed&) = delete;

  void insert(FeedRows rows);

  struct Feed;  // what the virtual table reads

 private:
  sqlite3* db_;
  std::unique_ptr<Feed> feed_;
  std::string module_;          // its name, this feed's own
  std::optional<Statement> insert_;
};

// "name" with inner quotes doubled: the only way an identifier enters SQL.
std::string quoteIdentifier(std::string_view name);

}  // namespace store::sqlite
