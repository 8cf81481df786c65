// UTF-8 -> GB18030 as the export writes texts: every character of the Basic
// Multilingual Plane through the per-character table reads back as itself,
// and what is not well-formed UTF-8 is refused with the output untouched.

#include <gtest/gtest.h>

#include <string>

#include "gb18030.h"

namespace {

std::string utf8(char32_t c) {
  std::string s;
  if (c < 0x80) {
    s += static_cast<char>(c);
  } else if (c < 0x800) {
    s += static_cast<char>(0xC0 | (c >> 6));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    s += static_cast<char>(0xE0 | (c >> 12));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    s += static_cast<char>(0xF0 | (c >> 18));
    s += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    s += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (c & 0x3F));
  }
  return s;
}

std::u16string utf16(char32_t c) {
  if (c < 0x10000) return std::u16string(1, static_cast<char16_t>(c));
  c -= 0x10000;
  return {static_cast<char16_t>(0xD800 + (c >> 10)), static_cast<char16_t>(0xDC00 + (c & 0x3FF))};
}

}  // namespace

TEST(Gb18030, EveryBmpCharacterReadsBackAndTextsAreTheirCharacters) {
  store::Gb18030 gb, reader;
  std::string all, each;
  std::u16string back;
  for (char32_t c = 1; c < 0x10000; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string encoded;
    ASSERT_TRUE(gb.encode(utf8(c), encoded)) << std::hex << static_cast<unsigned>(c);
    ASSERT_TRUE(reader.decode(encoded, back));
    ASSERT_EQ(back, utf16(c)) << std::hex << static_cast<unsigned>(c);
    each += encoded;
    all += utf8(c);
  }
  const std::string kept = "kept";  // encode appends
  std::string whole = kept;
  ASSERT_TRUE(gb.encode(all, whole));
  EXPECT_TRUE(whole == kept + each) << "a whole text differs from its characters";

  std::string emoji;  // outside the BMP: four bytes, through ICU
  ASSERT_TRUE(gb.encode("a" + utf8(0x1F600) + "工", emoji));
  ASSERT_TRUE(reader.decode(emoji, back));
  EXPECT_EQ(back, u"a" + utf16(0x1F600) + u"工");
}

TEST(Gb18030, MalformedUtf8IsRefusedAndLeavesTheOutputAlone) {
  store::Gb18030 gb;
  for (std::string bad : {"\xC0\x80", "\xED\xA0\x80", "工\xE5\xB7", "\xE5\xB7工", "\x80", "\xF8\x88\x80\x80\x80"}) {
    std::string out = "kept";
    EXPECT_FALSE(gb.encode(bad, out)) << bad;
    EXPECT_EQ(out, "kept");
  }
}
