#pragma once
// Connection strings: key=value pairs separated by ";".

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace store {

// The one provider a connection string may name.
inline constexpr const char* kProvider = "Microsoft.Jet.OLEDB.4.0";

struct ConnectionString {
  std::vector<std::pair<std::string, std::string>> pairs;  // in order, keys as written

  // The value of a key, matched without regard to ASCII case.
  std::optional<std::string> value(std::string_view key) const;
};

// Splits "k=v;k=v;". Values may be enclosed in double quotes (a ";" inside
// them is kept). Keys and values are trimmed. A pair without "=" is an error.
ConnectionString parseConnectionString(std::string_view text);

// The Data Source of a string whose provider is ours; an error for any other
// provider or a missing Data Source.
std::string dataSourceOf(std::string_view connectionString);

}  // namespace store
