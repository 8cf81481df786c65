#include "working_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "engine.h"
#include "error.h"
#include "file_system.h"
#include "os_error.h"
#include "working_store.h"

namespace cli {
namespace {

constexpr std::string_view kPrefix = "txt2dbf-";
constexpr std::size_t kUniqueChars = 6;  // mkdtemp's XXXXXX
// Times a folder is made again when another run's cleaning took it away
// in the moment before its working database appeared.
constexpr int kTries = 5;

bool isWorkingFolderName(std::string_view name) {
  if (name.size() != kPrefix.size() + kUniqueChars || name.substr(0, kPrefix.size()) != kPrefix) return false;
  for (char c : name.substr(kPrefix.size()))
    if (!std::isalnum(static_cast<unsigned char>(c))) return false;
  return true;
}

// Removes this user's working folders under parent whose working database no
// live run holds: those of runs killed before they could remove their own.
// One without a database may be a run's that is only starting; it makes its
// folder again. Never a link, nor another user's folder.
void removeLeftovers(const std::string& parent) noexcept {
  std::error_code ec;
  std::filesystem::directory_iterator it(parent, ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string path = it->path().string();
    if (!isWorkingFolderName(it->path().filename().string())) continue;
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) continue;
    const std::string database = store::workingDatabasePath(path + store::fs::kSeparator);
    store::removeDatabase(database);
    if (store::fs::fileExists(database)) continue;  // a live run's
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}

}  // namespace

WorkingFolder::WorkingFolder(const std::string& parent) {
  std::string base = std::filesystem::absolute(parent).string();
  if (base.empty() || base.back() != store::fs::kSeparator) base += store::fs::kSeparator;
  removeLeftovers(base);
  for (int tries = 1;; ++tries) {
    std::string pattern = base + std::string(kPrefix) + std::string(kUniqueChars, 'X');
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // mkdtemp picks a free name and makes the folder 0700 in one step.
    if (!::mkdtemp(name.data()))
      throw store::FileError(parent, "无法建立工作数据库的临时文件夹：" + store::errnoText(errno));
    folder_ = std::string(name.data()) + store::fs::kSeparator;
    try {
      database_.emplace(store::Catalog().create(store::creationString(folder_)));
      return;
    } catch (...) {
      // Any failure, not only a file's (SQLite's own, too many open files):
      // a constructor that throws has no destructor to remove the folder.
      const bool takenAway = !store::fs::fileExists(folder_);
      std::error_code ignored;
      std::filesystem::remove_all(folder_, ignored);
      if (!takenAway || tries == kTries) throw;
    }
  }
}

WorkingFolder::~WorkingFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace cli
