#include "working_folder.h"

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "error.h"
#include "file_system.h"
#include "os_error.h"

namespace cli {

WorkingFolder::WorkingFolder(const std::string& parent) {
  std::string base = std::filesystem::absolute(parent).string();
  if (base.empty() || base.back() != store::fs::kSeparator) base += store::fs::kSeparator;
  std::string pattern = base + "txt2dbf-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  // mkdtemp picks a free name and makes the folder 0700 in one step.
  if (!::mkdtemp(name.data()))
    throw store::FileError(parent, "无法建立工作数据库的临时文件夹：" + store::errnoText(errno));
  folder_ = std::string(name.data()) + store::fs::kSeparator;
}

WorkingFolder::~WorkingFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

}  // namespace cli
