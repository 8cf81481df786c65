#pragma once
// The dBASE IV driver: writes a working table as a new .dbf (and .dbt).

#include <cstdint>
#include <string>

#include "engine.h"

namespace store::sqlite {
class Database;
}

namespace store::dbase {

struct ExportRequest {
  std::string sourceTable;       // the working table
  std::string folder;            // where the output goes
  std::string targetName;        // base name of the .dbf and .dbt
  bool replaceExisting = false;  // replace atomically instead of refusing
};

struct ExportResult {
  std::int64_t records = 0;
  ExportedFiles files;
};

// Writes folder/targetName.dbf (and .dbt when the table needs memo fields).
// Nothing is left behind on failure, and an existing target is never
// touched unless replaceExisting is set.
ExportResult exportTable(sqlite::Database& db, const ExportRequest& request, const ProgressCallback& progress);

}  // namespace store::dbase
