#pragma once
// The ground floor: what every layer of the engine may speak of a long
// statement and its outcome, so that a driver never needs the front door.

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>

#include "layout_report.h"

namespace store {

// Every long operation goes over its data twice: a first pass that reads
// the text or surveys the table, then a pass that writes the records.
enum class Stage {
  Reading,    // the text file, to decide its encoding, columns and types (or to fit a template's fields)
  Surveying,  // a working table, to size the fields it will be written in
  Writing,    // the records into their table: the working one, or the .dbf and .dbt
};

// How far a long operation has come; handed to a progress callback.
struct Progress {
  Stage stage = Stage::Reading;
  std::int64_t rows = 0;   // records done so far in this stage; none while the text is read
  std::int64_t done = 0;   // of the stage's work: bytes of the text or of the table written, records surveyed
  std::int64_t total = 0;  // the stage's whole, 0 when unknown

  // The share of this stage done, 0 to 100; 0 while the whole is unknown.
  int stagePercent() const noexcept {
    return total > 0 ? static_cast<int>(std::clamp<std::int64_t>(done * 100 / total, 0, 100)) : 0;
  }
  // The share of the whole operation: each of its two passes is half.
  int percent() const noexcept { return ((stage == Stage::Writing ? 100 : 0) + stagePercent()) / 2; }
};
using ProgressCallback = std::function<void(const Progress&)>;

// The files an export wrote.
struct ExportedFiles {
  std::string table;  // the .dbf
  std::string memo;   // the .dbt, empty when no field is a memo
};

// What a conversion came to, on whichever route: an export from a working
// table, the direct route, a template's layout.
struct ConversionResult {
  ExportedFiles files;  // empty when nothing was written
  LayoutReport layout;  // the record count, the fields and why, the notes a user should read
  std::string misfit;   // with a template and writeNothing: the first value that does not fit, as an error message
};

}  // namespace store
