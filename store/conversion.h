#pragma once
// The converter's front door: one text file straight to a dBASE IV table,
// deciding exactly what the import into a working database and the export
// from it would decide, without that database.

#include <cstdint>
#include <string>

#include "engine.h"
#include "format_options.h"
#include "layout_report.h"

namespace store {

struct ConversionRequest {
  std::string folder;            // where the text file lies
  std::string fileName;          // its name there
  std::string outputFolder;      // where the table goes
  std::string targetName;        // base name of the .dbf and .dbt
  bool replaceExisting = false;  // replace atomically instead of refusing
  bool writeNothing = false;     // decide everything, write no file (--describe)
  FormatOptions options{};       // over the Schema.ini's keys, as on a connection
};

struct ConversionProgress {
  ProgressCallback reading;  // the first pass: bytes of the source
  ProgressCallback writing;  // the second: records and bytes of the output
};

struct ConversionResult {
  std::int64_t records = 0;
  ExportedFiles files;  // empty when writeNothing
  LayoutReport layout;  // the fields and why, the notes a user should read
};

// Writes outputFolder/targetName.dbf (and .dbt) from the file, as the
// window's route would write it. The errors are that route's (a file that
// changes between the two passes is one); nothing is left behind on failure
// and an existing target is never touched unless replaceExisting is set. A
// progress callback may throw to stop the conversion.
ConversionResult convertTextFile(const ConversionRequest& request, const ConversionProgress& progress = {});

}  // namespace store
