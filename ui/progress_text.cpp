#include "ui/progress_text.h"

#include <algorithm>

namespace ui {
namespace {

std::int64_t percentOf(std::int64_t done, std::int64_t total) {
  return total > 0 ? std::clamp<std::int64_t>(done * 100 / total, 0, 100) : 0;
}

}  // namespace

std::string importProgressText(const store::Progress& progress) {
  if (progress.rows > 0) return "正在导入:    " + std::to_string(progress.rows) + "   条";
  return "正在导入:    " + std::to_string(percentOf(progress.bytesDone, progress.bytesTotal)) + "%";
}

std::string exportProgressText(const store::Progress& progress, std::int64_t records) {
  const std::int64_t percent = progress.bytesTotal > 0
                                   ? 50 + percentOf(progress.bytesDone, progress.bytesTotal) / 2
                                   : percentOf(progress.rows, records) / 2;
  return "正在导出:    " + std::to_string(percent) + "%";
}

}  // namespace ui
