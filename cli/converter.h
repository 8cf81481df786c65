#pragma once
// One text file to one dBASE IV table: straight from the text to the table
// by default, or through the same two statements the window hands the
// engine, in a working database of its own. Both give the same bytes.

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "conversion.h"
#include "engine.h"
#include "format_options.h"
#include "layout_report.h"

namespace cli {

struct Converted {
  std::string output;  // the .dbf written
  std::string memo;    // the .dbt written with it, empty when the table has no memo field
  std::int64_t rows = 0;
  std::vector<std::string> notes;  // what readers may show differently, names the table could not keep
};

// What a file would become (--describe).
struct Described {
  store::LayoutReport layout;
  std::string misfit;  // with a template: the first value that does not fit, empty when all fit
};

enum class Stage { Import, Export };

class Converter {
 public:
  // outputFolder: where every table goes (-o); unset means beside each
  // source. A store::Error when that folder is refused.
  Converter(std::optional<std::string> outputFolder, bool replaceExisting, std::string temporaryParent);

  using Listener = std::function<void(Stage, const std::string& name, const store::Progress&)>;
  // Called at the start of each stage (rows 0) and whenever the engine reports progress;
  // it may throw to abandon the file.
  void setListener(Listener listener) { listener_ = std::move(listener); }
  // Import into a working database and export from it, as the window does.
  void setViaWorkingDatabase(bool via) noexcept { viaWorkingDatabase_ = via; }

  // How every file is read, over its Schema.ini (--tab, --delimiter, --header, --charset).
  void setFormatOptions(store::FormatOptions options) { formatOptions_ = std::move(options); }

  // From now on every file takes this table's layout (--like).
  void setTemplate(store::TableTemplate table) { template_ = std::move(table); }
  // With a template: a store::FileError naming both when any file's output
  // would be the template itself, so that a run which would replace it reads
  // no file at all. Files whose output cannot be named fail later, on their own.
  void refuseTemplateAsOutput(const std::vector<std::string>& files) const;

  // Converts one file. A store::Error (the engine's own, or a refusal of the
  // table name or folder naming the file) when it fails; nothing is then
  // left behind, and an existing target is untouched.
  Converted convert(const std::string& file);
  // Decides everything a conversion would and writes nothing: the fields,
  // the record count, the notes. Errors as for a conversion, an existing
  // target aside.
  Described describe(const std::string& file);

 private:
  struct Target;
  struct Routed {
    store::LayoutReport layout;
    store::ExportedFiles files;
    std::string misfit;
  };
  Target targetOf(const std::string& file) const;
  Routed throughWorkingDatabase(const Target& t, const std::string& file, bool writeNothing) const;
  Routed likeTemplate(const Target& t, const std::string& file, bool writeNothing) const;
  Routed directly(const Target& t, const std::string& file, bool writeNothing) const;
  Routed route(const Target& t, const std::string& file, bool writeNothing) const;
  store::ProgressCallback reporter(Stage stage, const std::string& what) const;

  std::optional<std::string> outputFolder_;  // absolute, ends with a separator
  std::optional<store::TableTemplate> template_;
  bool replaceExisting_;
  std::string temporaryParent_;              // where working folders are made
  std::set<std::string> written_;            // targets this run wrote, so none is replaced twice
  Listener listener_;
  bool viaWorkingDatabase_ = false;
  store::FormatOptions formatOptions_;
};

// The folder part of a path made absolute, ending with a separator.
std::string absoluteFolder(const std::string& folder);

}  // namespace cli
