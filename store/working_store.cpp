#include "working_store.h"

#include "file_system.h"

namespace store {

std::string trimmed(std::string_view text) {
  auto isBlank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  std::size_t begin = 0, end = text.size();
  while (begin < end && isBlank(text[begin])) ++begin;
  while (end > begin && isBlank(text[end - 1])) --end;
  return std::string(text.substr(begin, end - begin));
}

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
  return creationString(programFolder) + ";Persist Security Info=False";
}

}  // namespace store
