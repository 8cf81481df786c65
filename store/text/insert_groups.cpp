#include "insert_groups.h"

#include <algorithm>

namespace store::text {
namespace {

constexpr std::size_t kMostRecordsPerStatement = 16;  // more gains nothing measurable

std::string insertSql(const std::string& table, std::size_t columns, std::size_t records) {
  std::string row = "(";
  for (std::size_t i = 0; i < columns; ++i) row += i ? ",?" : "?";
  row += ")";
  std::string sql = "INSERT INTO " + sqlite::quoteIdentifier(table) + " VALUES ";
  for (std::size_t r = 0; r < records; ++r) sql += (r ? "," : "") + row;
  return sql;
}

}  // namespace

InsertGroups::InsertGroups(sqlite::Database& db, const std::string& table, std::size_t columns)
    : columns_(std::max<std::size_t>(columns, 1)),
      one_(db, insertSql(table, columns_, 1)),
      waiting_(columns_) {
  const auto variables = static_cast<std::size_t>(db.maxVariables());
  perStatement_ = std::min(kMostRecordsPerStatement, variables / columns_);
  if (perStatement_ > 1) many_.emplace(db, insertSql(table, columns_, perStatement_));
}

void InsertGroups::add(const StoredValue* values, std::size_t count) {
  waiting_.append(values, count);
  insertWaitingWhenFull();
}

void InsertGroups::add(const StoredRows& rows, std::size_t first, std::size_t count) {
  const std::size_t end = first + count;
  std::size_t r = first;
  while (r < end && waiting_.size() > 0) {  // first the statement begun by the call before
    waiting_.append(rows, r++);
    insertWaitingWhenFull();
  }
  if (many_)
    for (; end - r >= perStatement_; r += perStatement_) insert(*many_, rows, r, perStatement_);
  for (; r < end; ++r) {
    waiting_.append(rows, r);
    insertWaitingWhenFull();
  }
}

void InsertGroups::insertWaitingWhenFull() {
  if (!many_) {
    flush();
  } else if (waiting_.size() == perStatement_) {
    insert(*many_, waiting_, 0, perStatement_);
    waiting_.clear();
  }
}

void InsertGroups::flush() {
  for (std::size_t r = 0; r < waiting_.size(); ++r) insert(one_, waiting_, r, 1);
  waiting_.clear();
}

// Every parameter is bound each run, so the binds need no clearing; texts
// without a copy: rows stays as it is until the step is done.
void InsertGroups::insert(sqlite::Statement& statement, const StoredRows& rows, std::size_t first,
                          std::size_t records) {
  int index = 1;
  for (std::size_t r = first; r < first + records; ++r) {
    const StoredCell* cells = rows.record(r);
    for (std::size_t i = 0; i < columns_; ++i, ++index) {
      const StoredCell& cell = cells[i];
      switch (cell.kind) {
        case StoredValue::Kind::Null: statement.bindNull(index); break;
        case StoredValue::Kind::Integer: statement.bindInt64(index, cell.integer); break;
        case StoredValue::Kind::Real: statement.bindDouble(index, cell.real); break;
        case StoredValue::Kind::Text: statement.bindTextNoCopy(index, rows.text(cell)); break;
      }
    }
  }
  statement.step();
  statement.rewind();
}

}  // namespace store::text
