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
    : columns_(std::max<std::size_t>(columns, 1)), one_(db, insertSql(table, columns_, 1)) {
  const auto variables = static_cast<std::size_t>(db.maxVariables());
  perStatement_ = std::min(kMostRecordsPerStatement, variables / columns_);
  if (perStatement_ > 1) many_.emplace(db, insertSql(table, columns_, perStatement_));
  cells_.reserve(columns_ * std::max<std::size_t>(perStatement_, 1));
}

void InsertGroups::add(const StoredValue* values, std::size_t count) {
  for (std::size_t i = 0; i < columns_; ++i) {
    Cell cell;
    if (i < count) {
      const StoredValue& v = values[i];
      cell.kind = v.kind;
      cell.integer = v.integer;
      cell.real = v.real;
      if (v.kind == StoredValue::Kind::Text) {
        cell.textAt = texts_.size();
        cell.textSize = v.text.size();
        texts_.append(v.text);
      }
    }
    cells_.push_back(cell);
  }
  if (++waiting_ < perStatement_ || !many_) {
    if (!many_) flush();
    return;
  }
  bind(*many_, 0, waiting_);
  many_->step();
  many_->reset();
  cells_.clear();
  texts_.clear();
  waiting_ = 0;
}

void InsertGroups::flush() {
  for (std::size_t r = 0; r < waiting_; ++r) {
    bind(one_, r, 1);
    one_.step();
    one_.reset();
  }
  cells_.clear();
  texts_.clear();
  waiting_ = 0;
}

// Texts are bound without a copy: texts_ stays as it is until the statement's reset.
void InsertGroups::bind(sqlite::Statement& statement, std::size_t firstRecord, std::size_t records) {
  int index = 1;
  for (std::size_t r = firstRecord; r < firstRecord + records; ++r) {
    for (std::size_t i = 0; i < columns_; ++i, ++index) {
      const Cell& cell = cells_[r * columns_ + i];
      switch (cell.kind) {
        case StoredValue::Kind::Null: break;  // reset() left it null
        case StoredValue::Kind::Integer: statement.bindInt64(index, cell.integer); break;
        case StoredValue::Kind::Real: statement.bindDouble(index, cell.real); break;
        case StoredValue::Kind::Text:
          statement.bindTextNoCopy(index, std::string_view(texts_.data() + cell.textAt, cell.textSize));
          break;
      }
    }
  }
}

}  // namespace store::text
