#pragma once
// The import's inserts, several records to one statement: SQLite's cost per
// statement run is most of an insert's, so a statement of 16 rows takes
// little more than one of a single row. Records go in in their order.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "column_guess.h"
#include "sqlite.h"
#include "stored_rows.h"

namespace store::text {

class InsertGroups {
 public:
  InsertGroups(sqlite::Database& db, const std::string& table, std::size_t columns);

  // Takes one record's values (texts are copied; fields past count are null)
  // and inserts once a statement's worth is waiting.
  void add(const StoredValue* values, std::size_t count);
  // Takes records [first, first + count) of rows, which has as many columns:
  // whole statements' worth are bound straight from rows, the rest copied
  // to wait for the next call.
  void add(const StoredRows& rows, std::size_t first, std::size_t count);
  // Inserts the records still waiting, one by one.
  void flush();

 private:
  void insertWaitingWhenFull();
  void insert(sqlite::Statement& statement, const StoredRows& rows, std::size_t first, std::size_t records);

  std::size_t columns_;
  std::size_t perStatement_;  // records one statement of many_ takes
  sqlite::Statement one_;
  std::optional<sqlite::Statement> many_;  // none when one record already needs nearly all variables
  StoredRows waiting_;
};

}  // namespace store::text
