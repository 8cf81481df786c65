#pragma once
// Splits a table's rowids into ranges that threads can read side by side,
// and counts the records of each range on a connection of its own. The
// export plans its passes with it and the query counts with it, so a
// million-row table is counted in a fraction of one full scan's time.

#include <cstdint>
#include <string>
#include <vector>

namespace store::sqlite {
class Database;
}

namespace store {

struct RowRange {
  std::int64_t firstRowid = 0;  // inclusive
  std::int64_t lastRowid = 0;   // inclusive
  std::int64_t firstRow = 1;    // 1-based position of its first record in the table
};

struct RowPlan {
  std::string rowid;             // a name of the rowid that no column hides; empty when there is none
  std::vector<RowRange> ranges;  // in rowid order; empty for an empty table or one without a rowid
  std::int64_t rows = 0;         // records in all ranges, when rowid is set
  std::int64_t minRowid = 0;     // of the first record, when there is one
  std::int64_t maxRowid = 0;     // of the last record
};

// A name by which the rowid can be read despite the table's own columns
// ("rowid", "_rowid_" or "oid"), or empty when columns hide all three.
std::string visibleRowidName(const std::vector<std::string>& columns);

// The ranges for a table, about leastRowsEach rowids or more in each, at
// most one per worker thread, each counted exactly.
RowPlan planRowRanges(const sqlite::Database& db, const std::string& table,
                      const std::vector<std::string>& columns, std::int64_t leastRowsEach);

// A second connection to the same database for one thread's range. It reads
// front to back, so a small page cache is enough.
sqlite::Database openSideConnection(const sqlite::Database& db, int cacheKiB);

}  // namespace store
