#include "working_folder.h"

#include <filesystem>

#include "file_system.h"
#include "file_system_path.h"

namespace cli {

WorkingFolder::WorkingFolder(const std::string& parent)
    : folder_(store::fs::makePrivateFolder(store::fs::utf8Path(std::filesystem::absolute(store::fs::nativePath(parent))),
                                           "txt2dbf-", "无法建立工作数据库的临时文件夹")) {}

WorkingFolder::~WorkingFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(store::fs::nativePath(folder_), ignored);
}

}  // namespace cli
