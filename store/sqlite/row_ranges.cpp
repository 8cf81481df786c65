/*
 * Plans how a table can be read in parallel: it picks a usable rowid name, finds the lowest and
 * highest rowid, cuts that span into slices and counts the rows in each. Several slices are
 * counted as tasks, each on its own side connection; the counts are then summed in rowid order to
 * number each range's first row.
 */
#include "sqlite/row_ranges.h"

#include <algorithm>

#include "error.h"
#include "sqlite/sqlite.h"
#include "support/text_util.h"
#include "support/worker_threads.h"

namespace store {
namespace {

constexpr int kCountCacheKiB = 256;  // a count reads each page once

}  // namespace

// Letter case doesn't matter: if the only clash is a column "RowID", the result is "_rowid_".
std::string visibleRowidName(const std::vector<std::string>& columns) {
  for (const char* name : {"rowid", "_rowid_", "oid"}) {
    bool hidden = std::any_of(columns.begin(), columns.end(),
                              [&](const std::string& c) { return equalsIgnoreCase(c, name); });
    if (!hidden) return name;
  }
  return {};
}

sqlite::Database openSideConnection(const sqlite::Database& db, int cacheKiB) {
  sqlite::Database side = sqlite::Database::open(db.path(), db.expectedFile());
  // SQLite reads a negative cache_size as KiB, a positive one as pages.
  side.exec("PRAGMA cache_size=-" + std::to_string(cacheKiB));
  return side;
}

RowPlan planRowRanges(const sqlite::Database& db, const std::string& table,
                      const std::vector<std::string>& columns, std::int64_t leastRowsEach) {
  RowPlan plan;
  plan.rowid = visibleRowidName(columns);
  if (plan.rowid.empty()) return plan;
  const std::string rowid = sqlite::quoteIdentifier(plan.rowid);
  const std::string from = " FROM " + sqlite::quoteIdentifier(table);
  try {
    // Apart, each is one look into the b-tree; together they would read the whole table.
    sqlite::Statement low(db, "SELECT min(" + rowid + ")" + from);
    sqlite::Statement high(db, "SELECT max(" + rowid + ")" + from);
    low.step();
    high.step();
    // min() over no rows still yields a row, holding NULL; the plan then keeps its rowid name but
    // has no ranges.
    if (low.columnType(0) != sqlite::ValueType::Integer) return plan;  // empty
    plan.minRowid = low.columnInt64(0);
    plan.maxRowid = high.columnInt64(0);
  } catch (const SqliteError&) {  // a table without rowids
    plan.rowid.clear();
    return plan;
  }

  const auto first = static_cast<std::uint64_t>(plan.minRowid);
  // Unsigned arithmetic wraps where signed would overflow: rowids -5 to 4 give a span of 10.
  const std::uint64_t span = static_cast<std::uint64_t>(plan.maxRowid) - first + 1;  // 0 when it spans every rowid
  const auto most = static_cast<std::uint64_t>(INT64_MAX);
  const std::size_t parts =
      span == 0 ? 1 : workersFor(static_cast<std::int64_t>(std::min(span, most)), leastRowsEach);
  if (parts == 1) {
    plan.ranges.push_back({plan.minRowid, plan.maxRowid, 1});
  } else {
    // Rounded up so the slices cover the whole span: rowids 1 to 10 in 3 parts take 4 each, giving
    // 1-4, 5-8 and 9-10.
    const std::uint64_t each = span / parts + (span % parts != 0);
    for (std::uint64_t start = 0; start < span; start += each) {
      const std::uint64_t end = std::min(span, start + each);  // exclusive
      plan.ranges.push_back({static_cast<std::int64_t>(first + start), static_cast<std::int64_t>(first + end - 1), 0});
    }
  }

  std::vector<std::int64_t> counts(plan.ranges.size());
  const std::string sql = "SELECT count(*)" + from + " WHERE " + rowid + " BETWEEN ?1 AND ?2";
  auto countRange = [&](const sqlite::Database& on, std::size_t r) {
    sqlite::Statement count(on, sql);
    count.bindInt64(1, plan.ranges[r].firstRowid);
    count.bindInt64(2, plan.ranges[r].lastRowid);
    count.step();
    counts[r] = count.columnInt64(0);
  };
  if (plan.ranges.size() == 1) {
    countRange(db, 0);
  } else {
    std::vector<Task> tasks;
    // Connections are opened without SQLite's mutex, so each task opens its own. It writes only
    // counts[r], and r is copied because the loop goes on changing it.
    for (std::size_t r = 0; r < plan.ranges.size(); ++r)
      tasks.emplace_back([&, r](const StopSignal&) { countRange(openSideConnection(db, kCountCacheKiB), r); });
    runTasks(tasks, nullptr);
  }
  // Counts of 4, 0 and 2 make firstRow 1, 5 and 5, and rows 6.
  for (std::size_t r = 0; r < plan.ranges.size(); ++r) {
    plan.ranges[r].firstRow = plan.rows + 1;
    plan.rows += counts[r];
  }
  return plan;
}

}  // namespace store
