#pragma once
// A new private folder under the system's temporary folder that holds one
// conversion's working database; removed with everything in it on
// destruction, whichever way the conversion ended.

#include <string>

namespace cli {

class WorkingFolder {
 public:
  // Makes the folder (owner-only access: the working database holds the
  // user's data); a store::FileError naming the parent when it cannot.
  explicit WorkingFolder(const std::string& parent);
  ~WorkingFolder();
  WorkingFolder(const WorkingFolder&) = delete;
  WorkingFolder& operator=(const WorkingFolder&) = delete;

  // The folder with a trailing separator, as the program keeps folders.
  const std::string& folder() const noexcept { return folder_; }

 private:
  std::string folder_;
};

}  // namespace cli
