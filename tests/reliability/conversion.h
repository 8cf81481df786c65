#pragma once
// The whole job as the window runs it: the statements built from their pieces,
// each on its own connection, against a working database in a program folder.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <set>
#include <string>

#include "engine.h"
#include "file_system.h"
#include "working_store.h"

namespace testing_support {

inline std::string importStatement(const std::string& table, const std::string& folder, const std::string& file) {
  return "Select * Into " + table + " From [Text;HDR=No;FMT=Delimited;Database=" + folder + "]." + file;
}

inline std::string exportStatement(const std::string& table, const std::string& folder) {
  return "select * into " + table + " in '" + folder + "' 'DBASE IV;' from " + table;
}

// Creates the working database in programFolder and imports folder/file as table.
inline std::int64_t importInto(const std::string& programFolder, const std::string& table,
                               const std::string& folder, const std::string& file,
                               store::ProgressCallback progress = {}) {
  store::Catalog().create(store::creationString(programFolder));
  store::Connection con2;
  con2.setConnectionString(store::workingConnectionString(programFolder));
  con2.setProgressCallback(std::move(progress));
  return con2.execute(importStatement(table, folder, file));
}

inline std::int64_t exportFrom(const std::string& programFolder, const std::string& table,
                               const std::string& folder, store::ProgressCallback progress = {}) {
  store::Connection con1;
  con1.setConnectionString(store::workingConnectionString(programFolder));
  con1.setProgressCallback(std::move(progress));
  return con1.execute(exportStatement(table, folder));
}

// The names in a folder, hidden ones included: what a failure may have left behind.
inline std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

}  // namespace testing_support
