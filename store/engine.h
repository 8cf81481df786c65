#pragma once
// What the window and the converter call: the create-database operation,
// connections that execute the program's statements, and a query that shows
// one table. Each call blocks until its work is done.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "column_type.h"
#include "file_system.h"
#include "format_options.h"
#include "layout_report.h"
#include "vocabulary.h"

namespace store {

namespace sqlite {
class Database;
class Statement;
}  // namespace sqlite

// That a .dbt was written beside the .dbf and goes wherever it goes; empty
// when the export wrote none.
std::string memoFileNote(const ExportedFiles& files);

class Catalog {
 public:
  // Makes a new, empty database file at the string's Data Source, held for
  // the caller from before its name appears until the returned hold ends: no
  // other copy of the program deletes it meanwhile (removeDatabase), and
  // connections and queries given the hold read that file only. An error
  // naming the file when it exists or cannot be made, or when its folder's
  // file system keeps no locks.
  fs::HeldFile create(const std::string& connectionString);
};

// Deletes the database file at path unless a live program holds it: a held
// one is left alone, quietly, as an open file cannot be deleted on the
// designed platform; one left by a program that crashed is held by no one
// and goes. Never throws.
void removeDatabase(const std::string& path) noexcept;

class Connection {
 public:
  Connection();
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // The same string again changes nothing; a different one needs a closed connection.
  void setConnectionString(const std::string& text);
  const std::string& connectionString() const noexcept { return connectionString_; }

  // Runs one statement to completion, opening the connection on demand.
  // Returns the number of rows the statement wrote (import and export).
  std::int64_t execute(const std::string& statement);

  void open();
  // Releases the database; closing a closed connection does nothing.
  void close() noexcept;
  bool connected() const noexcept { return db_ != nullptr; }

  // From here on the connection reads only the file the hold made: opening
  // and every statement fail, naming the file, once its path names another
  // file or none.
  void setHeldDatabase(const fs::HeldFile& held) { expected_ = held.identity(); }

  // Called now and then during a long import or export, naming its pass:
  // an import reads the file, then writes the table; an export surveys the
  // table (unless the import that made it learned what a survey would find),
  // then writes.
  void setProgressCallback(ProgressCallback callback) { progress_ = std::move(callback); }
  // How the text files of later imports are read, over their Schema.ini (the
  // converter's --tab, --delimiter, --header, --charset).
  void setFormatOptions(FormatOptions options) { formatOptions_ = std::move(options); }
  // After an import that succeeded: what the user should read of it (the
  // options that overrode a Schema.ini, likely mistakes); empty otherwise.
  // The export of that table on this connection repeats them in its notes.
  std::vector<std::string> lastImportNotes() const;
  // When set, an export replaces an existing target atomically instead of failing.
  void setReplaceExisting(bool replace) noexcept { replaceExisting_ = replace; }
  // What the last statement came to when it was an export that succeeded
  // (empty otherwise): the files it wrote, its fields and the notes a user
  // should read (names cut or made unique, characters outside code page
  // 936), with why each questionable field is as it is, the import's
  // reasons included when this connection made the table.
  const ConversionResult& lastExport() const noexcept { return lastExport_; }
  // When set, an export decides its fields and checks every value as it
  // would, and writes no file (the converter's --describe).
  void setWriteNothing(bool nothing) noexcept { writeNothing_ = nothing; }

 private:
  std::string connectionString_;
  std::optional<fs::FileIdentity> expected_;  // the only file this may read
  std::unique_ptr<sqlite::Database> db_;
  ProgressCallback progress_;
  bool replaceExisting_ = false;
  ConversionResult lastExport_;
  bool writeNothing_ = false;
  FormatOptions formatOptions_;
  struct ImportedTable;
  std::unique_ptr<ImportedTable> imported_;  // the last import here that succeeded; none otherwise
};

struct Field {
  std::string name;
  ColumnType type;
  // Characters its widest value takes as the import laid it out (digits,
  // sign and point of a number, bytes of a text in code page 936), for a
  // display width; 0 when not known.
  int width = 0;
};

using Row = std::vector<Value>;

// A read-only data set over "select * from T", with its own connection.
// Rows are fetched on demand, so a table of any size opens at once.
class Query {
 public:
  Query();
  ~Query();
  Query(const Query&) = delete;
  Query& operator=(const Query&) = delete;

  void setConnectionString(const std::string& text);
  // As for a connection: opening fails unless the path names the hold's file.
  void setHeldDatabase(const fs::HeldFile& held) { expected_ = held.identity(); }
  void setSql(const std::string& sql);
  const std::string& sql() const noexcept { return sql_; }

  // Opens its own connection and the statement; the record count is exact from here on.
  void open();
  // Closing a closed query does nothing.
  void close() noexcept;
  bool active() const noexcept { return active_; }

  std::int64_t recordCount() const noexcept { return recordCount_; }
  const std::vector<Field>& fields() const noexcept { return fields_; }
  // Rows [first, first + count), fewer at the end of the table.
  std::vector<Row> fetch(std::int64_t first, std::int64_t count);

 private:
  std::string connectionString_;
  std::optional<fs::FileIdentity> expected_;  // the only file this may read
  std::string sql_;
  std::string table_;  // from the statement
  std::unique_ptr<sqlite::Database> db_;
  std::vector<Field> fields_;
  std::int64_t recordCount_ = 0;
  std::string rowid_;                       // a name of the rowid no column hides; empty: none
  std::optional<std::int64_t> firstRowid_;  // set when rowids run without gaps
  bool active_ = false;
};

}  // namespace store
