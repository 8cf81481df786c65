#include "working_folder.h"

#include <cctype>
#include <filesystem>

#include "engine.h"
#include "error.h"
#include "file_system.h"
#include "file_system_path.h"
#include "working_store.h"

namespace cli {
namespace {

constexpr std::string_view kPrefix = "txt2dbf-";
constexpr std::size_t kUniqueChars = 6;  // the part makePrivateFolder picks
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
// One without a database may be a run's that is only starting: it goes only
// while empty, so a database made in it meanwhile keeps it (the run makes a
// folder taken away before that again). Never a link, nor another user's
// folder.
void removeLeftovers(const std::string& parent) noexcept {
  std::error_code ec;
  std::filesystem::directory_iterator it(store::fs::nativePath(parent), ec), end;
  for (; !ec && it != end; it.increment(ec)) {
    const std::string path = store::fs::utf8Path(it->path());
    if (!isWorkingFolderName(store::fs::utf8Path(it->path().filename())) || !store::fs::isOwnFolder(path)) continue;
    const std::string database = store::workingDatabasePath(path + store::fs::kSeparator);
    std::error_code ignored;
    if (!store::fs::fileExists(database)) {
      std::filesystem::remove(it->path(), ignored);
      continue;
    }
    store::removeDatabase(database);
    if (store::fs::fileExists(database)) continue;  // a live run's
    std::filesystem::remove_all(it->path(), ignored);
  }
}

}  // namespace

WorkingFolder::WorkingFolder(const std::string& parent) {
  std::string base = store::fs::utf8Path(std::filesystem::absolute(store::fs::nativePath(parent)));
  if (base.empty() || base.back() != store::fs::kSeparator) base += store::fs::kSeparator;
  removeLeftovers(base);
  for (int tries = 1;; ++tries) {
    folder_ = store::fs::makePrivateFolder(base, kPrefix, "无法建立工作数据库的临时文件夹");
    try {
      database_.emplace(store::Catalog().create(store::creationString(folder_)));
      return;
    } catch (...) {
      // Any failure, not only a file's (SQLite's own, too many open files):
      // a constructor that throws has no destructor to remove the folder.
      const bool takenAway = !store::fs::fileExists(folder_);
      std::error_code ignored;
      std::filesystem::remove_all(store::fs::nativePath(folder_), ignored);
      if (!takenAway || tries == kTries) throw;
    }
  }
}

WorkingFolder::~WorkingFolder() {
  // Let go of the database first: Windows removes no folder while a file in
  // it is open.
  database_.reset();
  std::error_code ignored;
  std::filesystem::remove_all(store::fs::nativePath(folder_), ignored);
}

}  // namespace cli
