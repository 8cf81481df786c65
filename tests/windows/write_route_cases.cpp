// Writes each file of the route cases into a folder of its own, DIR/NAME/t.txt
// with its Schema.ini, byte for byte: the differential test converts them
// with the Linux and the Windows converter.

#include <filesystem>
#include <fstream>
#include <iostream>

#include "file_system_path.h"
#include "route_cases.h"

namespace {

void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + store::fs::utf8Path(path));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: write_route_cases DIR\n";
    return 2;
  }
  const std::filesystem::path root = store::fs::nativePath(argv[1]);
  for (const testing_support::RouteCase& c : testing_support::routeCases()) {
    const std::filesystem::path folder = root / c.name;
    std::filesystem::create_directories(folder);
    write(folder / "t.txt", c.text);
    if (!c.schema.empty()) write(folder / "Schema.ini", c.schema);
  }
  return 0;
}
