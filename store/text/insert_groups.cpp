#include "insert_groups.h"

#include <algorithm>

namespace store::text {
namespace {

constexpr std::size_t kMostRecordsWaiting = 256;

// Records [first, first + count) of rows, as the feed reads them.
class RowsOf final : public sqlite::FeedRows {
 public:
  RowsOf(const StoredRows& rows, std::size_t first, std::size_t count) : rows_(rows), first_(first), count_(count) {}
  std::size_t size() const noexcept override { return count_; }
  void value(std::size_t row, std::size_t column, sqlite::FeedValue& out) const noexcept override {
    const StoredCell& cell = rows_.record(first_ + row)[column];
    switch (cell.kind) {
      case StoredValue::Kind::Null: break;
      case StoredValue::Kind::Integer: out.setInt64(cell.integer); break;
      case StoredValue::Kind::Real: out.setDouble(cell.real); break;
      case StoredValue::Kind::Text: out.setTextNoCopy(rows_.text(cell)); break;  // rows_ outlives the run
    }
  }

 private:
  const StoredRows& rows_;
  std::size_t first_, count_;
};

}  // namespace

InsertGroups::InsertGroups(sqlite::Database& db, const std::string& table, std::size_t columns)
    : columns_(std::max<std::size_t>(columns, 1)), feed_(db, table, columns_), waiting_(columns_) {}

void InsertGroups::add(const StoredValue* values, std::size_t count) {
  waiting_.append(values, count);
  if (waiting_.size() == kMostRecordsWaiting) flush();
}

void InsertGroups::add(const StoredRows& rows, std::size_t first, std::size_t count) {
  flush();
  if (count) feed_.insert(RowsOf(rows, first, count));
}

void InsertGroups::flush() {
  if (waiting_.size()) feed_.insert(RowsOf(waiting_, 0, waiting_.size()));
  waiting_.clear();
}

}  // namespace store::text
