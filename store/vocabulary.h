#pragma once
// The ground floor: what every layer of the engine may speak of a long
// statement and its outcome, so that a driver never needs the front door.

#include <cstdint>
#include <functional>
#include <string>

namespace store {

// How far a long statement has come; handed to a connection's progress callback.
struct Progress {
  std::int64_t rows = 0;        // records done so far
  std::int64_t bytesDone = 0;   // bytes of the source read so far
  std::int64_t bytesTotal = 0;  // size of the source, 0 when unknown
};
using ProgressCallback = std::function<void(const Progress&)>;

// The files an export wrote.
struct ExportedFiles {
  std::string table;  // the .dbf
  std::string memo;   // the .dbt, empty when no field is a memo
};

}  // namespace store
