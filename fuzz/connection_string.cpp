// Any text either parses as key=value pairs or is refused with the engine's
// error. What parses must survive being written back with every value in
// quotes, and dataSourceOf must agree with the parsed pairs.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/connection_string.h"
#include "error.h"
#include "import_names.h"

namespace {

void require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);
  store::ConnectionString parsed;
  try {
    parsed = store::parseConnectionString(text);
  } catch (const store::Error&) {
    return 0;
  }
  std::string written;
  bool quotable = true;
  for (const auto& [key, value] : parsed.pairs) {
    require(!key.empty() && key == store::trimmed(key));
    require(key.find('=') == std::string::npos && key.find(';') == std::string::npos);
    if (value.find('"') != std::string::npos) quotable = false;
    written += key + "=\"" + value + "\";";
  }
  if (quotable) {
    store::ConnectionString again = store::parseConnectionString(written);
    require(again.pairs == parsed.pairs);
  }
  try {
    std::string source = store::dataSourceOf(text);
    require(!source.empty() && parsed.value("Data Source") == source);
  } catch (const store::Error&) {
  }
  return 0;
}
