#pragma once
// The bytes of a UTF-16LE file with its byte order mark, for test files.

#include <string>
#include <string_view>

namespace testing_support {

inline std::string utf16le(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (char16_t u : text) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  }
  return bytes;
}

}  // namespace testing_support
