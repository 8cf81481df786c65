#pragma once
// The rows of an open store::Query as a grid reads them: fetched in windows
// of kWindowRows, at most kKeptWindows kept, so a table of any size opens at
// once and memory stays flat while the user scrolls. A failed fetch is
// reported once; after it the rows read as missing.

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "engine.h"

namespace ui {

// The widest a rebuilt column's default width gets (px): a long text still
// leaves room for the next column.
inline constexpr int kWidestColumn = 400;

// Numbers stand to the right of their cells, everything else to the left.
inline bool alignsRight(const store::ColumnType& type) {
  return type.kind == store::ColumnKind::Integer || type.kind == store::ColumnKind::Decimal ||
         type.kind == store::ColumnKind::Double;
}

class RowWindows {
 public:
  static constexpr int kWindowRows = 200;
  static constexpr std::size_t kKeptWindows = 4;

  using FailureHandler = std::function<void(const std::string& message)>;

  // Drops every window; rows are read from dataSet from now on (null: none).
  void reset(store::Query* dataSet);
  // Called with the engine's message when a window could not be read.
  void setFailureHandler(FailureHandler handler) { onFailure_ = std::move(handler); }

  // The row at index, fetched with its window when not held; null when
  // there is none or a fetch failed.
  const store::Row* row(std::int64_t index);
  // Rows held in memory now.
  std::size_t heldRows() const noexcept;

 private:
  struct Window {
    std::int64_t first = 0;
    std::vector<store::Row> rows;
  };

  store::Query* dataSet_ = nullptr;  // not owned
  std::deque<Window> windows_;       // most recently used first
  bool failed_ = false;              // a fetch failed: stop asking
  FailureHandler onFailure_;
};

}  // namespace ui
