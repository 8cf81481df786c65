#pragma once
// What the status line says while the import or the export runs, from the
// engine's progress reports.

#include <cstdint>
#include <string>

#include "engine.h"

namespace ui {

// "正在导入:    350000   条" once rows go into the table; until then the
// share of the whole import done so far: "正在导入:    20%".
std::string importProgressText(const store::Progress& progress);

// "正在导出:    35%", of the whole export. The survey that sizes the fields
// counts the table's records against those the window shows.
std::string exportProgressText(store::Progress progress, std::int64_t records);

}  // namespace ui
