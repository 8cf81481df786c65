#pragma once
// The Text driver: reads a delimited text file into a new working table.

#include <cstdint>
#include <string>

#include "engine.h"

namespace store::sqlite {
class Database;
}

namespace store::text {

struct ImportRequest {
  std::string table;     // the new table's name
  std::string folder;    // where the file lies (the statement's Database=)
  std::string fileName;  // the file's name in that folder
  bool header = false;   // HDR=Yes: the first record names the columns
};

// Makes `table` in db from the file and returns the number of records.
// Errors name the file and, where there is one, the line.
std::int64_t importFile(sqlite::Database& db, const ImportRequest& request,
                        const ProgressCallback& progress);

}  // namespace store::text
