#pragma once
// What a grid column shows, judged by the item view's own text layout: a
// cell draws its text inside the focus frame's margin on each side, the
// grid line takes a pixel of the section, and a longer text is elided; a
// title is drawn inside the header's margin on each side.

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>

namespace testing_support {

inline int cellTextRoom(const QTableView& grid, int column) {
  const int margin = grid.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &grid) + 1;
  return grid.columnWidth(column) - 2 * margin - (grid.showGrid() ? 1 : 0);
}

// True when text shows in the column whole, not elided.
inline bool showsWhole(const QTableView& grid, int column, const QString& text) {
  return QFontMetrics(grid.font()).horizontalAdvance(text) <= cellTextRoom(grid, column);
}

// True when the column's title shows in the title row whole.
inline bool titleShowsWhole(const QTableView& grid, int column) {
  const QHeaderView& header = *grid.horizontalHeader();
  const QString title = grid.model()->headerData(column, Qt::Horizontal).toString();
  const int margin = header.style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, &header);
  return QFontMetrics(header.font()).horizontalAdvance(title) + 2 * margin <= header.sectionSize(column);
}

}  // namespace testing_support
