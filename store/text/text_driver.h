#pragma once
// The Text driver: reads a delimited text file into a new working table.

#include <cstdint>
#include <string>

#include "engine.h"
#include "text_format.h"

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

// The file's format: what the Schema.ini beside it says, else the defaults
// with request.header.
TextFormat formatFor(const ImportRequest& request);
// An error naming the file when the format's delimiter or quote cannot be read.
void checkDialect(const TextFormat& format, const std::string& path);

// Makes `table` in db from the file and returns the number of records. The
// file's format is what the Schema.ini beside it says, else the defaults
// with request.header. Errors name the file and, where there is one, the
// line; on any error no table is left behind.
std::int64_t importFile(sqlite::Database& db, const ImportRequest& request,
                        const ProgressCallback& progress);

// The same with the format given. The file is read twice: once to decide
// the encoding, columns and types from every record, once to insert. Progress
// counts both: bytesTotal is twice the file's size, rows grow in the second.
std::int64_t importFile(sqlite::Database& db, const ImportRequest& request, const TextFormat& format,
                        const ProgressCallback& progress);

}  // namespace store::text
