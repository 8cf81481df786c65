// The Schema.ini reader, and the import it steers, over any bytes: a format,
// no section, or an error naming the Schema.ini; then the text file it
// describes is imported or refused with an error naming it. Never a crash.
//
// Input: the Schema.ini's bytes, a NUL, then the text file's bytes.

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "error.h"
#include "memory_file.h"
#include "text/schema/schema_ini.h"
#include "sqlite/sqlite.h"
#include "text/text_driver.h"

using namespace store;
using fuzzing::require;

namespace {


void put(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t split = input.find('\0');
  std::string_view schema = input.substr(0, split);
  std::string_view text = split == std::string_view::npos ? std::string_view() : input.substr(split + 1);
  put(fuzzing::scratchFolder() + "Schema.ini", schema);
  put(fuzzing::scratchFolder() + "data.txt", text);

  try {
    std::optional<text::TextFormat> format = text::schemaFormatFor(fuzzing::scratchFolder(), "data.txt");
    if (format) {
      require(format->schemaPath == fuzzing::scratchFolder() + "Schema.ini");
      for (const auto& column : format->columns) require(!column.name.empty() && column.width >= 0);
    }
  } catch (const FileError& e) {
    require(e.file() == fuzzing::scratchFolder() + "Schema.ini");
    return 0;
  }

  sqlite::Database db = sqlite::Database::openMemory();
  try {
    std::int64_t rows = text::importFile(db, {"t", fuzzing::scratchFolder(), "data.txt", false}, {});
    sqlite::Statement count(db, "SELECT count(*) FROM t");
    require(count.step() && count.columnInt64(0) == rows);
  } catch (const FileError& e) {
    require(e.file() == fuzzing::scratchFolder() + "data.txt" || e.file() == fuzzing::scratchFolder() + "Schema.ini");
  }
  return 0;
}
