#pragma once
// The dBASE IV driver: writes a working table as a new .dbf (and .dbt).

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vocabulary.h"
#include "dbase/field_layout.h"
#include "dbase/table_placing.h"

namespace store::fs {
class File;
}

namespace store::sqlite {
class Database;
}

namespace store::dbase {

struct ExportRequest {
  std::string sourceTable;       // the working table
  std::string folder;            // where the output goes
  std::string targetName;        // base name of the .dbf and .dbt
  bool replaceExisting = false;  // replace atomically instead of refusing
  bool writeNothing = false;     // decide and check everything, write no file
  std::vector<std::string> givenNames;  // by column: the names its file gave, before the import made them unique; may be empty
};

// An error naming the .dbf when it exists and may not be replaced; first
// settles what a placing of the name that was killed left. While another
// program places a table of that name, waiting is called about every tenth
// of a second; it may throw to stop the wait.
void refuseExistingTable(const std::string& folder, const std::string& targetName, bool replaceExisting,
                         const std::function<void()>& waiting);

// A table whose fields are decided, to be written as folder/targetName.dbf
// (and .dbt when a field is a memo).
struct TableFiles {
  std::string folder;
  std::string targetName;
  bool replaceExisting = false;
  const std::vector<FieldDescriptor>& fields;
  std::int64_t records = 0;
  std::int64_t memoBlocks = 0;  // blocks all memos take, the header block not counted
};

// Fills the records into dbf after the header, and the memos into dbt (when
// there is one) after its header block; totalBytes is both files' size, for progress.
using TableBodyWriter = std::function<void(fs::File& dbf, fs::File* dbt, std::int64_t totalBytes)>;

// The one way both routes write a table: refuses an existing .dbt as
// refuseExistingTable does the .dbf, writes under temporary names in the
// target folder (writeBody fills the records), then the header, the end
// byte and the memo header, flushes to disk and places the files as
// placeTable does. On failure nothing is left behind and an existing target is untouched.
ExportedFiles writeTableFiles(const TableFiles& table, const TableBodyWriter& writeBody,
                              const ProgressCallback& progress);

// Writes folder/targetName.dbf (and .dbt when the table needs memo fields).
// Nothing is left behind on failure, and an existing target is never
// touched unless replaceExisting is set. Progress surveys the table, unless
// its import left what a survey would find, then writes it.
ConversionResult exportTable(sqlite::Database& db, const ExportRequest& request, const ProgressCallback& progress);

}  // namespace store::dbase
