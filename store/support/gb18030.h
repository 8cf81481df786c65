#pragma once
// UTF-8 -> GB18030 (the superset of code page 936, so no character is lost),
// and cutting GB18030 text only at character boundaries.

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/icu_converter.h"

namespace store {

class Gb18030 {
 public:
  // An error when ICU has no GB18030 converter.
  Gb18030();
  Gb18030(Gb18030&&) noexcept = default;
  Gb18030& operator=(Gb18030&&) noexcept = default;
  ~Gb18030();

  // Appends the GB18030 form of utf8 to out; false (out unchanged) when
  // utf8 is not well-formed UTF-8.
  bool encode(std::string_view utf8, std::string& out);

  // What encode would make of a text, learnt without making it.
  struct Measure {
    std::size_t bytes = 0;      // its GB18030 length
    bool outsideCp936 = false;  // holdsCharacterOutsideCp936 of it
  };
  // False when utf8 is not well-formed UTF-8 (when encode fails).
  bool measure(std::string_view utf8, Measure& out);
  // Replaces out with the UTF-16 form of GB18030 bytes; false when they are not valid.
  bool decode(std::string_view gb, std::u16string& out);

 private:
  struct Known {
    std::array<char, 4> bytes{};
    std::uint8_t length = 0;    // 0: not asked yet
    bool outsideCp936 = false;  // isOutsideCp936 of its bytes
  };
  // A character of the Basic Multilingual Plane as ICU encodes it, asked of
  // ICU once per character (askIcu); null when it has no GB18030 form.
  const Known* bmpCharacter(char32_t c);
  const Known* askIcu(char32_t c);
  bool encodeWithIcu(std::string_view utf8, std::string& out);

  IcuConverter converter_;
  std::u16string wide_;  // reused between calls
  std::string whole_;    // measure's text when ICU has to encode it whole
  std::vector<char> scratch_;  // encode's text while it is made
  std::vector<Known> bmp_;  // by code point, filled as characters are met
};

// The bytes before the first that is not ASCII, eight at a time. Inline:
// every field of a file is looked at this way, most of them short.
inline std::size_t asciiPrefixOf(const char* s, std::size_t n) noexcept {
  std::size_t at = 0;
  for (std::uint64_t word = 0; at + 8 <= n; at += 8) {
    std::memcpy(&word, s + at, 8);
    if (word & 0x8080808080808080u) break;
  }
  while (at < n && static_cast<unsigned char>(s[at]) < 0x80) ++at;
  return at;
}
// Whether text is all ASCII, which is its own GB18030 form.
inline bool isAscii(std::string_view text) noexcept { return asciiPrefixOf(text.data(), text.size()) == text.size(); }
// The bytes of the GB18030 character at gb[at], by its first two: 1, 2, or
// 4 when a digit follows a lead byte (a character cut short may be fewer).
std::size_t gb18030CharacterLength(std::string_view gb, std::size_t at) noexcept;
// The longest prefix of GB18030 text that is at most maxBytes long and ends
// at a character boundary.
std::size_t gb18030Cut(std::string_view gb, std::size_t maxBytes) noexcept;
// Whether the GB18030 character of `length` bytes at gb is one code page 936
// does not have, which readers that go by the code page show garbled or
// cannot read: every four-byte character, and the pairs that code page 936
// reads as private use where GB18030 has a character (the euro sign A2 E3,
// whose code page 936 form is the single byte 0x80; A8 BC, A8 BF, A9 89-A9 95
// and most of FE 50-FE 9F).
bool isOutsideCp936(const char* gb, std::size_t length) noexcept;
// Whether GB18030 text holds such a character.
bool holdsCharacterOutsideCp936(std::string_view gb) noexcept;

}  // namespace store
