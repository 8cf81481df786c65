#pragma once
// Records as the working table stores them: the values of a fixed number of
// columns, each record's texts copied into the rows' own storage, so that
// they stay put while the rows are bound and stepped.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/column_guess.h"
#include "sqlite/sqlite.h"

namespace store::text {

// As the working table's inserts read them.
using StoredCell = sqlite::FeedCell;

class StoredRows {
 public:
  explicit StoredRows(std::size_t columns = 1) : columns_(columns) {}

  std::size_t columns() const noexcept { return columns_; }
  std::size_t size() const noexcept { return records_; }
  std::size_t textBytes() const noexcept { return texts_.size(); }
  const StoredCell* record(std::size_t r) const noexcept { return cells_.data() + r * columns_; }
  std::string_view text(const StoredCell& cell) const noexcept { return {texts_.data() + cell.textAt, cell.textSize}; }
  const char* texts() const noexcept { return texts_.data(); }

  // One record: count values, the columns past them null.
  void append(const StoredValue* values, std::size_t count);
  // Record r of other, which has as many columns.
  void append(const StoredRows& other, std::size_t r);
  void clear() noexcept;

 private:
  std::size_t columns_;
  std::size_t records_ = 0;
  std::vector<StoredCell> cells_;  // columns_ per record
  std::string texts_;
};

}  // namespace store::text
