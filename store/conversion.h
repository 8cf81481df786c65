#pragma once
// The converter's front door: one text file straight to a dBASE IV table,
// with no working database between. Either the fields are decided as the
// import into a working database and the export from it would decide them,
// or they are a template table's (--like), every value checked against them.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine.h"
#include "file_system.h"
#include "format_options.h"
#include "layout_report.h"

namespace store {

namespace dbase {
struct TemplateLayout;
}

struct ConversionRequest {
  std::string folder;            // where the text file lies
  std::string fileName;          // its name there
  std::string outputFolder;      // where the table goes
  std::string targetName;        // base name of the .dbf and .dbt
  bool replaceExisting = false;  // replace atomically instead of refusing
  bool writeNothing = false;     // decide and check everything, write no file (--describe)
  FormatOptions options{};       // over the Schema.ini's keys, as on a connection
};

// Writes outputFolder/targetName.dbf (and .dbt) from the file, as the
// window's route would write it. The errors are that route's (a file that
// changes between the two passes is one); nothing is left behind on failure
// and an existing target is never touched unless replaceExisting is set.
// Progress reads the file, then writes the table (bytes of the .dbf and
// .dbt); it may throw to stop the conversion.
ConversionResult convertTextFile(const ConversionRequest& request, const ProgressCallback& progress = {});

// A receiving system's fixed layout, given as a table of it.
class TableTemplate {
 public:
  // Reads only the header of the .dbf at path, never changing it. A
  // FileError naming it when it is not a dBASE III/IV or FoxPro table, and
  // naming the field when its layout breaks a limit of dBASE IV.
  static TableTemplate read(const std::string& path);

  const std::string& path() const noexcept { return path_; }
  // A FileError naming both when dbfPath is this template itself, under its
  // own name or another, a hard link or a symbolic link: a template is never
  // replaced, whatever the options.
  void refuseAsOutput(const std::string& dbfPath) const;
  // The fields as the output has them.
  const std::vector<FieldLine>& fields() const noexcept { return lines_; }
  const dbase::TemplateLayout& layout() const noexcept { return *layout_; }

 private:
  std::string path_;
  fs::FileIdentity identity_;
  std::shared_ptr<const dbase::TemplateLayout> layout_;
  std::vector<FieldLine> lines_;
};

// Reads the file by its usual rules (Schema.ini format, encoding, header,
// dates and decimal symbol; its column types are not used) and writes it in
// the template's layout. A value that does not fit is a FileError naming
// the file, line, column, field and value (the first in the file); nothing
// is written then, and an existing target is never touched unless
// replaceExisting. With writeNothing, the misfit is the result's instead. A
// target that is the template itself is refused before the file is read
// (refuseAsOutput). Progress reads the file, then writes the table, counting
// the file's bytes in both. It may throw to stop the conversion.
ConversionResult convertLikeTemplate(const TableTemplate& table, const ConversionRequest& request,
                                     const ProgressCallback& progress = {});

}  // namespace store
