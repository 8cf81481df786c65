#pragma once
// A new private folder under the system's temporary folder that holds one
// conversion's working database, made and held in it; removed with
// everything in it on destruction, whichever way the conversion ended. The
// folders that killed runs left (their databases held by no one) are
// removed when the next one is made.

#include <optional>
#include <string>

#include "file_system.h"

namespace cli {

class WorkingFolder {
 public:
  // Makes the folder (owner-only access: the working database holds the
  // user's data) and the working database in it; a store::FileError naming
  // the parent or the database when it cannot.
  explicit WorkingFolder(const std::string& parent);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  // The folder with a trailing separator, as the program keeps folders.
  const std::string& folder() const noexcept { return folder_; }
  // The hold on the working database, for the connection that uses it.
  const store::fs::HeldFile& database() const noexcept { return *database_; }

 private:
  std::string folder_;
  std::optional<store::fs::HeldFile> database_;
};

}  // namespace cli
