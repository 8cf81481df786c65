/*
 * Picks the folder that holds the working database, then builds its path, the creation string and
 * the connection string, each on the one before. Two more functions word the refusals shown when
 * that database already exists.
 */
#include "working_store.h"

#include "file_system.h"
#include "import_names.h"

namespace store {

std::string programFolder(std::string_view executablePath) {
  std::string folder = fs::folderPart(executablePath);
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
  // Extends creationString, so the database is opened with the same provider and path it was
  // created with.
  return creationString(programFolder) + ";Persist Security Info=False";
}

std::string madeByThisWindow(std::string_view path) {
  return "工作数据库“" + std::string(path) +
         "”已由本窗口先前按下的“导入TXT”建立：每个窗口只能导入一次，请关闭窗口，重新打开后再导入";
}

std::string heldByAnotherWindow(std::string_view path) {
  return "工作数据库“" + std::string(path) +
         "”已存在，正由从同一文件夹打开的另一个本程序窗口使用：请先关闭那个窗口，再导入";
}

}  // namespace store
