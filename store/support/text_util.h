#pragma once
// Small text helpers shared inside the engine.

#include <cstddef>
#include <string>
#include <string_view>

namespace store {

// ASCII case folding only: keywords, keys and file extensions.
bool equalsIgnoreCase(std::string_view a, std::string_view b) noexcept;
std::string toLowerAscii(std::string_view text);
// Leading and trailing ASCII spaces and tabs removed.
std::string_view trimSpaces(std::string_view text) noexcept;
// What a UTF-8 lead byte promises: the sequence's length (0 when the byte
// starts none) and the range of its second byte, which rules out overlongs
// and surrogates. The later bytes are 0x80..0xBF.
struct Utf8Lead {
  std::size_t length;
  unsigned char low, high;
};
constexpr Utf8Lead utf8Lead(unsigned char c) noexcept {
  if (c < 0x80) return {1, 0, 0};
  if (c >= 0xC2 && c <= 0xDF) return {2, 0x80, 0xBF};
  if (c == 0xE0) return {3, 0xA0, 0xBF};
  if (c >= 0xE1 && c <= 0xEC) return {3, 0x80, 0xBF};
  if (c == 0xED) return {3, 0x80, 0x9F};
  if (c >= 0xEE && c <= 0xEF) return {3, 0x80, 0xBF};
  if (c == 0xF0) return {4, 0x90, 0xBF};
  if (c >= 0xF1 && c <= 0xF3) return {4, 0x80, 0xBF};
  if (c == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// Whether text is well-formed UTF-8 (no overlongs, no surrogates).
bool isValidUtf8(std::string_view text) noexcept;

}  // namespace store
