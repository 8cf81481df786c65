#include "converter.h"

#include <filesystem>

#include "conversion.h"
#include "error.h"
#include "file_system.h"
#include "file_system_path.h"
#include "import_names.h"
#include "working_folder.h"
#include "working_store.h"

namespace cli {
namespace {

// What the engine says of an output file that is already there.
constexpr const char* kTargetExists = "文件已存在，未做任何更改";

std::string absolutePath(const std::string& path) {
  const std::filesystem::path native = store::fs::nativePath(path);
  return native.is_absolute() ? path : store::fs::utf8Path(std::filesystem::absolute(native));
}

// The key under which a target counts as already written this run.
std::string sameFileKey(const std::string& path) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(store::fs::nativePath(path), ec);
  return ec ? path : store::fs::utf8Path(canonical);
}

}  // namespace

std::string absoluteFolder(const std::string& folder) {
  std::string path = absolutePath(folder);
  if (!store::fs::namePart(path).empty()) path += store::fs::kSeparator;  // either separator ends it on Windows
  return path;
}

Converter::Converter(std::optional<std::string> outputFolder, bool replaceExisting, std::string temporaryParent)
    : replaceExisting_(replaceExisting), temporaryParent_(std::move(temporaryParent)) {
  // Checked once here, so an unusable output folder stops the run before any source is read.
  if (outputFolder) {
    outputFolder_ = absoluteFolder(*outputFolder);
    if (!store::isAcceptableFolder(*outputFolder_))
      throw store::Error("输出文件夹“" + *outputFolder_ + "”含有撇号、分号或右方括号（' ; ]），无法使用");
  }
}

// One file's names: where it lies, its table and where that goes.
struct Converter::Target {
  std::string folder;  // the source's, ending with a separator
  std::string name;    // the source's name in it
  std::string table;
  std::string out;     // the output folder
  std::string dbf;     // out + table + ".dbf"
  std::string key;     // sameFileKey(dbf)
};

Converter::Target Converter::targetOf(const std::string& file) const {
  const std::string source = absolutePath(file);
  Target t;
  t.folder = store::fs::folderPart(source);
  t.name = store::fs::namePart(source);
  t.table = store::tableNameOf(t.name);
  store::requireAcceptableNames(file, t.table, t.folder);
  t.out = outputFolder_ ? *outputFolder_ : t.folder;
  t.dbf = t.out + t.table + ".dbf";
  t.key = sameFileKey(t.dbf);
  return t;
}

void Converter::begin(Stage stage, const std::string& name, Share share) const {
  if (listener_.begin) listener_.begin(stage, name, share);
}

void Converter::report(const store::Progress& progress) const {
  if (listener_.progress) listener_.progress(progress);
}

// The window's two statements on a working database of the file's own.
store::ConversionResult Converter::throughWorkingDatabase(const Target& t, const std::string& file,
                                                          bool writeNothing) const {
  WorkingFolder working(temporaryParent_);
  store::Connection connection;
  connection.setConnectionString(store::workingConnectionString(working.folder()));
  connection.setHeldDatabase(working.database());
  connection.setReplaceExisting(replaceExisting_);
  connection.setWriteNothing(writeNothing);
  connection.setFormatOptions(formatOptions_);
  connection.setProgressCallback([this](const store::Progress& p) { report(p); });

  // The import reads the file twice, both times in bytes; the export's
  // survey counts records of a table whose count it does not know.
  begin(Stage::Import, file, Share::OfBothPasses);
  connection.execute("Select * Into " + t.table + " From [Text;HDR=No;FMT=Delimited;Database=" + t.folder + "]." +
                     t.name);
  begin(Stage::Export, t.dbf, Share::OfEachPass);
  connection.execute("select * into " + t.table + " in '" + t.out + "' 'DBASE IV;' from " + t.table);
  store::ConversionResult done = connection.lastExport();
  connection.close();
  return done;
}

// Straight from the text to the table, deciding what the working database's route would.
store::ConversionResult Converter::directly(const Target& t, const std::string& file, bool writeNothing) const {
  bool writing = false;
  begin(Stage::Import, file, Share::OfEachPass);
  return store::convertTextFile(
      store::ConversionRequest{t.folder, t.name, t.out, t.table, replaceExisting_, writeNothing, formatOptions_},
      [&](const store::Progress& p) {
        if (p.stage == store::Stage::Writing && !writing) {
          writing = true;
          begin(Stage::Export, t.dbf, Share::OfEachPass);
        }
        report(p);
      });
}

// The template's layout, every value checked against it.
store::ConversionResult Converter::likeTemplate(const Target& t, const std::string& file, bool writeNothing) const {
  begin(writeNothing ? Stage::Import : Stage::Export, writeNothing ? file : t.dbf, Share::OfBothPasses);
  return store::convertLikeTemplate(
      *template_,
      store::ConversionRequest{t.folder, t.name, t.out, t.table, replaceExisting_, writeNothing, formatOptions_},
      [this](const store::Progress& p) { report(p); });
}

store::ConversionResult Converter::route(const Target& t, const std::string& file, bool writeNothing) const {
  if (template_) return likeTemplate(t, file, writeNothing);
  return viaWorkingDatabase_ ? throughWorkingDatabase(t, file, writeNothing) : directly(t, file, writeNothing);
}

void Converter::refuseTemplateAsOutput(const std::vector<std::string>& files) const {
  if (!template_) return;
  for (const std::string& file : files) {
    std::string dbf;
    try {
      dbf = targetOf(file).dbf;
    } catch (const store::Error&) {
      continue;
    }
    template_->refuseAsOutput(dbf);
  }
}

store::ConversionResult Converter::convert(const std::string& file) {
  const Target t = targetOf(file);
  if (written_.count(t.key))
    throw store::FileError(file, "输出文件“" + t.dbf + "”已由本次命令中的另一个文件写出，不再覆盖");
  store::ConversionResult done = [&] {
    try {
      return route(t, file, false);
    } catch (const store::FileError& e) {
      // The engine's words for a target that exists, and the option that replaces it.
      if (replaceExisting_ || e.problem() != kTargetExists) throw;
      throw store::FileError(e.file(), e.problem() + "（加 --force 可替换）", e.line(), e.column(), e.value());
    }
  }();
  written_.insert(t.key);
  return done;
}

store::ConversionResult Converter::describe(const std::string& file) { return route(targetOf(file), file, true); }

}  // namespace cli
