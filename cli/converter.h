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

namespace cli {

enum class Stage { Import, Export };

// What the share a stage shows counts: each pass the engine reports under
// it, on its own (none for a pass whose whole is not known), or both passes
// of the one operation under it, each half.
enum class Share { OfEachPass, OfBothPasses };

class Converter {
 public:
  // outputFolder: where every table goes (-o); unset means beside each
  // source. A store::Error when that folder is refused.
  Converter(std::optional<std::string> outputFolder, bool replaceExisting, std::string temporaryParent);

  struct Listener {
    // A stage of a file begins: Import names the file read, Export the table written.
    std::function<void(Stage, const std::string& name, Share)> begin;
    // The engine's reports within it.
    store::ProgressCallback progress;
  };
  // Both may throw to abandon the file.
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
  store::ConversionResult convert(const std::string& file);
  // Decides everything a conversion would and writes nothing: the fields,
  // the record count, the notes. Errors as for a conversion, an existing
  // target aside.
  store::ConversionResult describe(const std::string& file);

 private:
  struct Target;
  Target targetOf(const std::string& file) const;
  store::ConversionResult throughWorkingDatabase(const Target& t, const std::string& file, bool writeNothing) const;
  store::ConversionResult likeTemplate(const Target& t, const std::string& file, bool writeNothing) const;
  store::ConversionResult directly(const Target& t, const std::string& file, bool writeNothing) const;
  store::ConversionResult route(const Target& t, const std::string& file, bool writeNothing) const;
  void begin(Stage stage, const std::string& name, Share share) const;
  void report(const store::Progress& progress) const;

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
