// Any text either parses as one of the three statement forms or is refused
// with the engine's error; never a crash. What parses must hold together:
// a name read back through brackets is the same name, and a name that becomes
// a file name holds no path.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "error.h"
#include "core/statement.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

// The name of a select, written back in brackets, parses to the same name.
void checkSelectRoundTrip(const std::string& table) {
  if (table.find(']') != std::string::npos) return;
  auto again = store::parseStatement("select * from [" + table + "]");
  require(std::get<store::SelectAllStatement>(again).table == table);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  auto plain = [](const std::string& name) {
    return name.find_first_of("/\\") == std::string::npos && name != "." && name != "..";
  };
  try {
    store::Statement st = store::parseStatement(text);
    require(text.find('\0') == std::string_view::npos);
    if (auto* import = std::get_if<store::TextImportStatement>(&st)) {
      require(!import->table.empty() && !import->folder.empty() && !import->fileName.empty());
      require(import->folder.find(']') == std::string::npos && plain(import->fileName));
    } else if (auto* out = std::get_if<store::DbaseExportStatement>(&st)) {
      require(!out->table.empty() && !out->source.empty() && !out->folder.empty());
      require(out->folder.find('\'') == std::string::npos && plain(out->table));
    } else {
      const auto& select = std::get<store::SelectAllStatement>(st);
      require(!select.table.empty());
      checkSelectRoundTrip(select.table);
    }
  } catch (const store::Error&) {
  }
  return 0;
}
