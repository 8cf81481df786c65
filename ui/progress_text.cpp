/*
 * Formats progress reports as status text, telling the passes apart by which counters are above
 * zero.
 */
#include "ui/progress_text.h"

#include <algorithm>

namespace ui {
namespace {

// Multiplying before dividing keeps the fraction: 1 of 3 gives 33, not 0.
std::int64_t percentOf(std::int64_t done, std::int64_t total) {
  return total > 0 ? std::clamp<std::int64_t>(done * 100 / total, 0, 100) : 0;
}

}  // namespace

QString importProgressText(const store::Progress& progress) {
  if (progress.rows > 0)
    return QStringLiteral("正在导入:    ") + QString::number(progress.rows) + QStringLiteral("   条");
  return QStringLiteral("正在导入:    ") + QString::number(percentOf(progress.bytesDone, progress.bytesTotal)) +
         u'%';
}

QString exportProgressText(const store::Progress& progress, std::int64_t records) {
  // With 30 of 40 done, the first pass shows 75 / 2 = 37 and the second 50 + 37 = 87.
  const std::int64_t percent = progress.bytesTotal > 0
                                   ? 50 + percentOf(progress.bytesDone, progress.bytesTotal) / 2
                                   : percentOf(progress.rows, records) / 2;
  return QStringLiteral("正在导出:    ") + QString::number(percent) + u'%';
}

}  // namespace ui
