#pragma once
// What the status line says while the import or the export runs, from the
// engine's progress reports.

#include <cstdint>
#include <string>

#include "engine.h"

namespace ui {

// "正在导入:    350000   条" once rows go into the table; while the first
// pass reads the file to decide the types, the share of the whole import
// done so far: "正在导入:    20%".
std::string importProgressText(const store::Progress& progress);

// "正在导出:    35%". The export reads the table twice: first to size the
// fields (reports without a byte total, counted against the table's
// records), then to write them (reports with one); each pass is half.
std::string exportProgressText(const store::Progress& progress, std::int64_t records);

}  // namespace ui
