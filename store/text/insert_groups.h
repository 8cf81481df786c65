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

namespace store::text {

class InsertGroups {
 public:
  InsertGroups(sqlite::Database& db, const std::string& table, std::size_t columns);

  // Takes one record's values (texts are copied; fields past count are null)
  // and inserts once a statement's worth is waiting.
  void add(const StoredValue* values, std::size_t count);
  // Inserts the records still waiting, one by one.
  void flush();

 private:
  struct Cell {
    StoredValue::Kind kind = StoredValue::Kind::Null;
    std::int64_t integer = 0;
    double real = 0;
    std::size_t textAt = 0;  // into texts_
    std::size_t textSize = 0;
  };
  void bind(sqlite::Statement& statement, std::size_t firstRecord, std::size_t records);

  std::size_t columns_;
  std::size_t perStatement_;  // records one statement of many_ takes
  sqlite::Statement one_;
  std::optional<sqlite::Statement> many_;  // none when one record already needs nearly all variables
  std::vector<Cell> cells_;                // waiting records, columns_ each
  std::string texts_;
  std::size_t waiting_ = 0;
};

}  // namespace store::text
