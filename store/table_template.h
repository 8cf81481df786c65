#pragma once
// Converting a text file into a receiving system's fixed layout (the
// converter's --like): the fields come from a template table, and every
// value is checked against its field, so that a value which does not fit
// stops the file with nothing written; never a cut or rounded value.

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

struct TemplateConversion {
  std::string folder;        // where the text file lies, ending with a separator
  std::string fileName;      // the text file's name in it
  std::string outputFolder;  // where the table goes, ending with a separator
  std::string targetName;    // base name of the .dbf and .dbt
  bool replaceExisting = false;
  bool writeNothing = false;  // check every value, count the records, write no file
  FormatOptions options{};    // over the Schema.ini's keys, as on a connection
};

struct TemplateOutcome {
  LayoutReport layout;  // the template's fields, the record count, the notes
  ExportedFiles files;  // empty when nothing was written
  std::string misfit;   // writeNothing: the first value that does not fit, as an error message; empty when all fit
};

// Reads the file by its usual rules (Schema.ini format, encoding, header,
// dates and decimal symbol; its column types are not used) and writes it in
// the template's layout. A value that does not fit is a FileError naming
// the file, line, column, field and value; nothing is written then, and an
// existing target is never touched unless replaceExisting. A target that is
// the template itself is refused before the file is read (refuseAsOutput).
TemplateOutcome convertLikeTemplate(const TableTemplate& table, const TemplateConversion& request,
                                    const ProgressCallback& progress);

}  // namespace store
