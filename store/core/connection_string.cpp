/*
 * Splits a connection string into ordered pairs and picks the data source out of them.
 * parseConnectionString moves one index from pair to pair and throws on malformed text;
 * dataSourceOf then looks up the provider first and the source second, through the case-blind
 * ConnectionString::value. Duplicate keys are all kept in the list, but a lookup sees just the
 * first.
 */
#include "core/connection_string.h"

#include "error.h"
#include "support/text_util.h"

namespace store {

std::optional<std::string> ConnectionString::value(std::string_view key) const {
  for (const auto& [k, v] : pairs)
    if (equalsIgnoreCase(k, key)) return v;
  return std::nullopt;
}

ConnectionString parseConnectionString(std::string_view text) {
  // A NUL would end the Data Source early at the file system and name another file.
  if (text.find('\0') != std::string_view::npos) throw Error("连接字符串有误：含有空字符（NUL）");
  ConnectionString result;
  std::size_t i = 0;
  while (i < text.size()) {
    std::size_t eq = text.find('=', i);
    std::size_t semi = text.find(';', i);
    // No "=" before the next ";" means a piece without a key. Blank pieces are skipped, so
    // "a=1;;b=2;" gives two pairs, while "a=1;b" throws for "b".
    if (eq == std::string_view::npos || (semi != std::string_view::npos && semi < eq)) {
      std::string piece(trimBlanks(text.substr(i, semi == std::string_view::npos ? text.size() - i : semi - i)));
      if (!piece.empty()) throw Error("连接字符串有误：“" + piece + "”缺少“=”");
      if (semi == std::string_view::npos) break;
      i = semi + 1;
      continue;
    }
    std::string key(trimBlanks(text.substr(i, eq - i)));
    if (key.empty()) throw Error("连接字符串有误：“=”前缺少名称");
    // Only the first "=" splits the pair: "k=a=b" gives the value "a=b".
    std::size_t v = eq + 1;
    while (v < text.size() && isBlank(text[v])) ++v;
    std::string value;
    if (v < text.size() && text[v] == '"') {
      std::size_t close = text.find('"', v + 1);
      if (close == std::string_view::npos) throw Error("连接字符串有误：“" + key + "”的值缺少结束引号");
      value = std::string(text.substr(v + 1, close - v - 1));
      // The search starts at the closing quote, so a ";" inside the quotes doesn't end the pair. A
      // quoted value keeps its blanks, unlike the bare one below.
      std::size_t next = text.find(';', close);
      i = next == std::string_view::npos ? text.size() : next + 1;
    } else {
      std::size_t end = text.find(';', v);
      value = std::string(trimBlanks(text.substr(v, (end == std::string_view::npos ? text.size() : end) - v)));
      i = end == std::string_view::npos ? text.size() : end + 1;
    }
    result.pairs.emplace_back(std::move(key), std::move(value));
  }
  return result;
}

std::string dataSourceOf(std::string_view connectionString) {
  ConnectionString parsed = parseConnectionString(connectionString);
  auto provider = parsed.value("Provider");
  if (!provider) throw Error("连接字符串中没有指定提供程序（Provider）");
  if (!equalsIgnoreCase(*provider, kProvider))
    throw Error("找不到提供程序“" + *provider + "”，只支持“" + kProvider + "”");
  auto source = parsed.value("Data Source");
  // "Data Source=" parses as an empty value, so it is refused here along with a missing key.
  if (!source || source->empty()) throw Error("连接字符串中没有指定数据源（Data Source）");
  return *source;
}

}  // namespace store
