#pragma once
// What an import learned of its table's layout, kept in the working database
// beside the table, so an export on any connection can decide its fields
// without a pass of its own. It is trusted only while nothing has touched the
// table since: triggers named after the import throw the kept layout away on
// the first insert, update or delete, a dropped table takes its triggers
// along, and a changed definition no longer matches the one kept.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/column_survey.h"

namespace store::sqlite {
class Database;
}

namespace store::dbase {

// One part of the table as the import read it: rows firstRow .. firstRow +
// rows - 1, which for a freshly imported table are also its rowids.
struct LearnedPart {
  std::int64_t firstRow = 1;
  std::int64_t rows = 0;
  std::vector<ColumnSurvey> columns;  // the export's survey of these rows, rows counted in the table
};

// The side table's name: no table name a statement can reach is kept under it.
inline constexpr std::string_view kLearnedLayoutTable = "~learned_layout";

// Keeps parts (in table order) as table's layout, in place of any kept
// before for that name. Call inside the import's transaction, after its last
// row is in, so the triggers see no row of the import itself.
void keepLayout(sqlite::Database& db, const std::string& table, const std::vector<LearnedPart>& parts);

// The layout kept for table when no statement has changed it since it was
// imported and its rowids (read as rowid, a name no column hides) still run
// 1 .. rows; nullopt otherwise, and for a table no import made.
std::optional<std::vector<LearnedPart>> learnedLayout(const sqlite::Database& db, const std::string& table,
                                                      const std::string& rowid);

// Only its number of rows, on the same terms.
std::optional<std::int64_t> learnedRows(const sqlite::Database& db, const std::string& table,
                                        const std::string& rowid);

}  // namespace store::dbase
