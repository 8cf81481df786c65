#pragma once
// Small text helpers shared inside the engine.

#include <cstddef>
#include <string>
#include <string_view>

namespace store {

// ASCII case folding only: keywords, keys and file extensions.
bool equalsIgnoreCase(std::string_view a, std::string_view b) noexcept;
std::string toLowerAscii(std::string_view text);
// Two trims on purpose. A value in a text file loses only the spaces and
// tabs around it; what people type (folders, names) and the pieces of a
// statement or connection string lose every character of code 32 or less,
// as the edit boxes' own trim does.
// Inline: the first pass trims every field of a file several times.
inline std::string_view trimSpaces(std::string_view text) noexcept {
  std::size_t b = 0, e = text.size();
  while (b < e && (text[b] == ' ' || text[b] == '\t')) ++b;
  while (e > b && (text[e - 1] == ' ' || text[e - 1] == '\t')) --e;
  return text.substr(b, e - b);
}
constexpr bool isBlank(char c) noexcept { return static_cast<unsigned char>(c) <= 32; }
std::string_view trimBlanks(std::string_view text) noexcept;
}  // namespace store
