#include "converter.h"

#include <filesystem>

#include "conversion.h"
#include "error.h"
#include "file_system.h"
#include "import_names.h"
#include "working_folder.h"
#include "working_store.h"

namespace cli {
namespace {

std::string absolutePath(const std::string& path) {
  return std::filesystem::path(path).is_absolute() ? path : std::filesystem::absolute(path).string();
}

// The key under which a target counts as already written this run.
std::string sameFileKey(const std::string& path) {
  std::error_code ec;
  auto canonical = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : canonical.string();
}

}  // namespace

std::string absoluteFolder(const std::string& folder) {
  std::string path = absolutePath(folder);
  if (path.back() != store::fs::kSeparator) path += store::fs::kSeparator;
  return path;
}

Converter::Converter(std::optional<std::string> outputFolder, bool replaceExisting, std::string temporaryParent)
    : replaceExisting_(replaceExisting), temporaryParent_(std::move(temporaryParent)) {
  if (outputFolder) {
    outputFolder_ = absoluteFolder(*outputFolder);
    if (!store::isAcceptableFolder(*outputFolder_))
      throw store::Error("输出文件夹“" + *outputFolder_ + "”含有撇号、分号或右方括号（' ; ]），无法使用");
  }
}

Converted Converter::convert(const std::string& file) {
  const std::string source = absolutePath(file);
  const std::string folder = store::fs::folderPart(source);
  const std::string name = store::fs::namePart(source);
  const std::string table = store::tableNameOf(name);
  if (!store::isAcceptableTableName(table))
    throw store::FileError(file, "表名“" + table + "”不可用：文件名去掉“.txt”后不能为空，且只能由字母、数字和下划线组成");
  if (!store::isAcceptableFolder(folder))
    throw store::FileError(file, "所在文件夹含有撇号、分号或右方括号（' ; ]），无法转换");
  const std::string out = outputFolder_ ? *outputFolder_ : folder;
  const std::string target = out + table + ".dbf";
  const std::string key = sameFileKey(target);
  if (written_.count(key))
    throw store::FileError(file, "输出文件“" + target + "”已由本次命令中的另一个文件写出，不再覆盖");

  auto report = [this](Stage stage, const std::string& what) {
    return [this, stage, what](const store::Progress& progress) {
      if (listener_) listener_(stage, what, progress);
    };
  };

  Converted result{target, {}, 0};
  if (!viaWorkingDatabase_) {
    auto reading = report(Stage::Import, file);
    auto writing = report(Stage::Export, target);
    bool writingStarted = false;
    reading({});
    store::ConversionProgress progress{reading, [&](const store::Progress& p) {
                                         if (!writingStarted) writing({});
                                         writingStarted = true;
                                         writing(p);
                                       }};
    store::ConversionResult done =
        store::convertTextFile(store::ConversionRequest{folder, name, out, table, replaceExisting_}, progress);
    result.rows = done.records;
    result.memo = done.files.memo;
  } else {
    WorkingFolder working(temporaryParent_);
    const store::fs::HeldFile held = store::Catalog().create(store::creationString(working.folder()));
    store::Connection connection;
    connection.setConnectionString(store::workingConnectionString(working.folder()));
    connection.setHeldDatabase(held);
    connection.setReplaceExisting(replaceExisting_);

    auto importing = report(Stage::Import, file);
    importing({});
    connection.setProgressCallback(importing);
    connection.execute("Select * Into " + table + " From [Text;HDR=No;FMT=Delimited;Database=" + folder + "]." + name);

    auto exporting = report(Stage::Export, target);
    exporting({});
    connection.setProgressCallback(exporting);
    result.rows = connection.execute("select * into " + table + " in '" + out + "' 'DBASE IV;' from " + table);
    result.memo = connection.lastExport().memo;
    connection.close();
  }
  written_.insert(key);
  return result;
}

}  // namespace cli
