/*
 * Picks a writable home for the working database, then builds on it step by step: the path goes
 * into the creation string and that into the connection string, so equal folders give one database
 * throughout.
 */
#include "working_store.h"

#include "file_system.h"
#include "import_names.h"

namespace store {

std::string programFolder(std::string_view executablePath) {
  std::string folder = fs::folderPart(executablePath);
  // The state folder is asked for only after a refusal, so a writable program folder is returned
  // at once.
  if (!fs::folderRefusesWriting(folder)) return folder;
  std::string own = fs::userStateFolder(kStateFolderName);
  return own.empty() ? folder : own;
}

std::string workingDatabasePath(std::string_view programFolder) {
  return trimmed(programFolder) + fs::kSeparator + kWorkingDatabaseName;
}

std::string creationString(std::string_view programFolder) {
  return std::string("Provider=") + kProvider + ";Data Source=" + workingDatabasePath(programFolder);
}

std::string workingConnectionString(std::string_view programFolder) {
  return creationString(programFolder) + ";Persist Security Info=False";
}

}  // namespace store
