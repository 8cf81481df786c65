/*
 * Looks a row up in the held windows first and fetches its whole window on a miss, dropping the
 * least recently used one when too many are held. After a failure, held windows still answer, but
 * nothing new is fetched until reset().
 */
#include "ui/row_windows.h"

#include <algorithm>
#include <exception>

#include "os_error.h"

namespace ui {

void RowWindows::reset(store::Query* dataSet) {
  dataSet_ = dataSet;
  windows_.clear();
  failed_ = false;
}

const store::Row* RowWindows::row(std::int64_t index) {
  // Rounds down to the window's start: row 450 gives 450 / 200 * 200 = 400.
  const std::int64_t first = index / kWindowRows * std::int64_t{kWindowRows};
  auto hit = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.first == first; });
  if (hit != windows_.end()) {
    if (hit != windows_.begin()) std::rotate(windows_.begin(), hit, hit + 1);
  } else {
    if (failed_ || !dataSet_) return nullptr;
    Window w;
    w.first = first;
    try {
      w.rows = dataSet_->fetch(first, kWindowRows);
    } catch (const std::exception& e) {
      // Set before the handler runs, so a row() call made from it cannot fetch again.
      failed_ = true;
      if (onFailure_) onFailure_(store::userMessage(e));
      return nullptr;
    }
    windows_.push_front(std::move(w));
    if (windows_.size() > kKeptWindows) windows_.pop_back();
  }
  const auto& rows = windows_.front().rows;
  const auto offset = static_cast<std::size_t>(index - first);
  // Points into the held window, so it is valid only until that window is dropped.
  return offset < rows.size() ? &rows[offset] : nullptr;
}

std::size_t RowWindows::heldRows() const noexcept {
  std::size_t n = 0;
  for (const Window& w : windows_) n += w.rows.size();
  return n;
}

}  // namespace ui
