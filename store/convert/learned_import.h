#pragma once
// What the Text driver's reading learns of the export's field layout, part
// by part: the converter's, from its first pass, and the window's import's,
// kept beside the working table for the export (learned_layout.h).

#include <vector>

#include "dbase/column_survey.h"
#include "column_type.h"
#include "text/text_driver.h"
#include "text/text_scan.h"

namespace store::convert {

// The working table's declared types as the export reads them back.
std::vector<ColumnType> declaredTypes(const std::vector<text::ColumnPlan>& plan);

// The export's survey of each part of a scan made with LayoutSurvey
// observers, its rows counted in the whole table. Throws the survey's first
// error, as the export's own survey would.
std::vector<std::vector<dbase::ColumnSurvey>> partSurveys(const text::Scan& scan,
                                                          const std::vector<text::ColumnPlan>& plan,
                                                          const std::vector<ColumnType>& declared);

// For importFile: the export's survey of each part of the file, made beside
// the second pass, kept with the table. A file the export's survey would
// refuse keeps none, so the export fails as it does without one.
text::ImportLearning layoutLearning();

}  // namespace store::convert
