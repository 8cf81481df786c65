#pragma once
// The import's inserts, many records to one statement run: SQLite's cost per
// run is much of an insert's. The records are read from memory by a row feed
// (an INSERT ... SELECT), which costs SQLite less a value than binding it.
// Records go in in their order.

#include <cstdint>
#include <string>

#include "text/column_guess.h"
#include "sqlite/sqlite.h"
#include "text/stored_rows.h"

namespace store::text {

class InsertGroups {
 public:
  InsertGroups(sqlite::Database& db, const std::string& table, std::size_t columns);

  // Takes one record's values (texts are copied; fields past count are null)
  // and inserts once a run's worth is waiting.
  void add(const StoredValue* values, std::size_t count);
  // Inserts records [first, first + count) of rows, which has as many
  // columns, in one run, after those still waiting.
  void add(const StoredRows& rows, std::size_t first, std::size_t count);
  // Inserts the records still waiting.
  void flush();

 private:
  std::size_t columns_;
  sqlite::RowFeed feed_;
  StoredRows waiting_;
};

}  // namespace store::text
