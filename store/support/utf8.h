#pragma once
// UTF-8, once: reading a character, checking a text, writing a code point.
// Well-formed means what the standard says: no overlongs, no surrogates,
// nothing above U+10FFFF.

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace store {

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

enum class Utf8Step {
  Character,   // a whole character: c holds it, at is past it
  Incomplete,  // s[at, n) begins a character that more bytes could finish
  Invalid,     // s[at] does not begin a well-formed character
};

// Reads the character at s[at] of s[0, n), at < n. at moves only for a Character.
constexpr Utf8Step nextUtf8(const unsigned char* s, std::size_t n, std::size_t& at, char32_t& c) noexcept {
  const unsigned char b = s[at];
  if (b < 0x80) {
    c = b;
    ++at;
    return Utf8Step::Character;
  }
  const Utf8Lead lead = utf8Lead(b);
  if (lead.length == 0) return Utf8Step::Invalid;
  const std::size_t have = std::min(lead.length, n - at);
  if (have >= 2 && (s[at + 1] < lead.low || s[at + 1] > lead.high)) return Utf8Step::Invalid;
  for (std::size_t k = 2; k < have; ++k)
    if ((s[at + k] & 0xC0) != 0x80) return Utf8Step::Invalid;
  if (have < lead.length) return Utf8Step::Incomplete;
  char32_t v = b & (0x7F >> lead.length);
  for (std::size_t k = 1; k < lead.length; ++k) v = (v << 6) | (s[at + k] & 0x3F);
  c = v;
  at += lead.length;
  return Utf8Step::Character;
}

inline Utf8Step nextUtf8(std::string_view s, std::size_t& at, char32_t& c) noexcept {
  return nextUtf8(reinterpret_cast<const unsigned char*>(s.data()), s.size(), at, c);
}

// The next character of text the engine itself decoded, and so well-formed;
// a byte that is not (which cannot happen there) reads as U+FFFD.
inline char32_t nextCharacter(std::string_view utf8, std::size_t& at) noexcept {
  char32_t c = 0;
  if (nextUtf8(utf8, at, c) == Utf8Step::Character) return c;
  ++at;
  return 0xFFFD;
}

// Whether text is well-formed UTF-8.
inline bool isValidUtf8(std::string_view text) noexcept {
  char32_t c = 0;
  for (std::size_t at = 0; at < text.size();)
    if (nextUtf8(text, at, c) != Utf8Step::Character) return false;
  return true;
}

// Writes cp at out and moves out past it (1 to 4 bytes).
inline void appendUtf8(char*& out, char32_t cp) noexcept {
  if (cp < 0x80) {
    *out++ = static_cast<char>(cp);
  } else if (cp < 0x800) {
    *out++ = static_cast<char>(0xC0 | (cp >> 6));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    *out++ = static_cast<char>(0xE0 | (cp >> 12));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    *out++ = static_cast<char>(0xF0 | (cp >> 18));
    *out++ = static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (cp & 0x3F));
  }
}

}  // namespace store
