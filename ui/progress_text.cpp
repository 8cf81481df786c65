/*
 * Words the status line: the import changes from percentage to row count once writing has rows.
 */
#include "ui/progress_text.h"

namespace ui {

std::string importProgressText(const store::Progress& progress) {
  if (progress.stage == store::Stage::Writing && progress.rows > 0)
    return "正在导入:    " + std::to_string(progress.rows) + "   条";
  return "正在导入:    " + std::to_string(progress.percent()) + "%";
}

std::string exportProgressText(store::Progress progress, std::int64_t records) {
  // progress is a copy, so the caller's total stays as it was.
  if (progress.stage == store::Stage::Surveying) progress.total = records;
  return "正在导出:    " + std::to_string(progress.percent()) + "%";
}

}  // namespace ui
