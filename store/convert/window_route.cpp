/*
 * Ties the text import to the dBASE export around a working table. The import hands
 * layoutLearning() to text::importFile, so a survey of each part is kept beside the table. The
 * findings filled there later go to exportWorkingTable, which puts the names into the request and
 * the rest into the result. The two lookups read the learned data back for a table and rowid.
 */
#include "convert/window_route.h"

#include <algorithm>

#include "convert/learned_import.h"
#include "dbase/layout_notes.h"
#include "dbase/learned_layout.h"

namespace store::convert {

std::int64_t importWorkingTable(sqlite::Database& db, const text::ImportRequest& request,
                                const ProgressCallback& progress, text::ImportFindings& findings) {
  return text::importFile(db, request, progress, &findings, layoutLearning());
}

// The names have to be in the request before the export runs; reasons, first values and notes can
// only join result.layout once it exists. With imported null, the request goes through unchanged.
ConversionResult exportWorkingTable(sqlite::Database& db, dbase::ExportRequest request,
                                    const text::ImportFindings* imported, const ProgressCallback& progress) {
  if (imported) request.givenNames = imported->givenNames;
  ConversionResult result = dbase::exportTable(db, request, progress);
  if (imported) {
    dbase::addReasons(result.layout, imported->reasons);
    dbase::addFirstValues(result.layout, imported->firstValues);
    // Inserted at the front, so the import's notes come ahead of the export's own.
    result.layout.notes.insert(result.layout.notes.begin(), imported->notes.begin(), imported->notes.end());
  }
  return result;
}

std::optional<std::int64_t> importedRows(const sqlite::Database& db, const std::string& table,
                                         const std::string& rowid) {
  return dbase::learnedRows(db, table, rowid);
}

std::vector<int> importedWidths(const sqlite::Database& db, const std::string& table, const std::string& rowid,
                                const std::vector<ColumnType>& types) {
  const std::optional<std::vector<dbase::LearnedPart>> parts = dbase::learnedLayout(db, table, rowid);
  // mergeParts takes the first part unchecked, so an empty list must leave here.
  if (!parts || parts->empty()) return {};
  std::vector<std::vector<dbase::ColumnSurvey>> surveys;
  for (const dbase::LearnedPart& part : *parts) surveys.push_back(part.columns);
  const std::vector<dbase::ColumnSurvey> survey = dbase::mergeParts(surveys);
  std::vector<int> widths(std::min(types.size(), survey.size()));
  for (std::size_t i = 0; i < widths.size(); ++i) {
    const dbase::ColumnSurvey& s = survey[i];
    switch (types[i].kind) {
      case ColumnKind::Integer:
      case ColumnKind::Decimal:
      case ColumnKind::Double: {
        const int scale = std::max(s.scale, types[i].scale);
        // integerChars already counts a minus sign; a scale adds its digits and the point. With
        // integerChars 4 and scale 2 the width is 4 + 3 = 7, as in "-123.45".
        widths[i] = s.integerChars + (scale > 0 ? scale + 1 : 0);
        break;
      }
      case ColumnKind::Date: widths[i] = 10; break;
      default: widths[i] = s.textBytes; break;
    }
  }
  return widths;
}

}  // namespace store::convert
