#pragma once
// A fresh folder under the system's temporary folder, removed with its contents.

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>

#include "file_system.h"
#include "file_system_path.h"

namespace testing_support {

class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    auto base = store::fs::nativePath(store::fs::temporaryFolder());  // the program's own
    for (;;) {
      path_ = base / ("txt2dbf-test-" + std::to_string(rd()) + std::to_string(rd()));
      if (std::filesystem::create_directory(path_)) break;
    }
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  // The folder with a trailing separator, as the program keeps folders.
  std::string folder() const { return store::fs::utf8Path(path_) + store::fs::kSeparator; }
  std::string file(std::string_view name) const { return store::fs::utf8Path(path_ / store::fs::nativePath(name)); }
  const std::filesystem::path& path() const { return path_; }
  // Writes bytes exactly as given.
  std::string write(std::string_view name, std::string_view bytes) const {
    std::string p = file(name);
    std::ofstream out(store::fs::nativePath(p), std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p;
  }

 private:
  std::filesystem::path path_;
};

inline std::string readFile(const std::string& path) {
  std::ifstream in(store::fs::nativePath(path), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace testing_support
