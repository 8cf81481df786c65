// UTF-8 -> GB18030 as the export writes texts: every character of the Basic
// Multilingual Plane through the per-character table reads back as itself,
// and what is not well-formed UTF-8 is refused with the output untouched.
// Measuring a text gives the length of its encoded form and whether it holds
// a character code page 936 lacks, which are the four-byte characters and
// the pairs code page 936 reads otherwise than GB18030 does.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>

#include <unicode/ucnv.h>

#include "support/gb18030.h"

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
    store::Gb18030::Measure m;
    ASSERT_TRUE(gb.measure(utf8(c), m));
    ASSERT_EQ(m.bytes, encoded.size()) << std::hex << static_cast<unsigned>(c);
    ASSERT_EQ(m.outsideCp936, store::holdsCharacterOutsideCp936(encoded)) << std::hex << static_cast<unsigned>(c);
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
  const std::initializer_list<std::string> malformed = {
      "\xC0\x80", "\xED\xA0\x80", "工\xE5\xB7", "\xE5\xB7工", "\x80", "\xF8\x88\x80\x80\x80",
      "long ascii run then \xFF", "张" + utf8(0x1F600) + "\xE5"};
  for (const std::string& bad : malformed) {
    std::string out = "kept";
    EXPECT_FALSE(gb.encode(bad, out)) << bad;
    EXPECT_EQ(out, "kept");
    store::Gb18030::Measure m;
    EXPECT_FALSE(gb.measure(bad, m)) << bad;
  }
}

// Against ICU's own code page 936 (Windows'), pair by pair: a pair it reads
// as another character than GB18030 does (private use where GB18030 has a
// character) is outside code page 936; every other pair is inside.
TEST(Gb18030, PairsOutsideCp936AreThoseCodePage936ReadsOtherwise) {
  UErrorCode status = U_ZERO_ERROR;
  UConverter* cp936 = ucnv_open("windows-936", &status);
  if (U_FAILURE(status)) GTEST_SKIP() << "ICU has no windows-936 here";
  store::Gb18030 gb;
  int outside = 0;
  for (unsigned lead = 0x81; lead <= 0xFE; ++lead) {
    for (unsigned trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      const char pair[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      std::u16string asGb18030, as936(4, u'\0');
      if (!gb.decode(std::string_view(pair, 2), asGb18030)) continue;
      status = U_ZERO_ERROR;
      ucnv_reset(cp936);
      const int32_t n = ucnv_toUChars(cp936, as936.data(), 4, pair, 2, &status);
      as936.resize(U_SUCCESS(status) ? static_cast<std::size_t>(n) : 0);
      const bool differs = as936 != asGb18030;
      ASSERT_EQ(store::isOutsideCp936(pair, 2), differs) << std::hex << lead << " " << trail;
      outside += differs;
    }
  }
  ucnv_close(cp936);
  EXPECT_EQ(outside, 82);
  std::string euro;
  ASSERT_TRUE(gb.encode("€", euro));
  EXPECT_TRUE(store::holdsCharacterOutsideCp936("12" + euro));
  EXPECT_FALSE(store::holdsCharacterOutsideCp936("\xD5\xC5\xC8\xFD"));  // 张三
}

TEST(Gb18030, MeasureIsTheEncodedLengthAndOutsideCp936Mark) {
  // ASCII runs (past eight bytes too), code page 936's two-byte characters
  // (the euro among them), four-byte ones of the BMP (U+0080, U+E5E5) and
  // outside it, mixed in every order.
  const std::string texts[] = {"",
                               "0123456789abcdefXYZ",
                               "张三",
                               "€100.00",
                               "VIP客户 ref B-2048 第二批",
                               utf8(0x80) + "a",
                               "工" + utf8(0xE5E5),
                               "abcdefghij" + utf8(0xE5E5) + "klmnopqrstu",
                               utf8(0x1F600),
                               "a" + utf8(0x1F600) + "工€" + utf8(0x80),
                               utf8(0x10FFFF) + "末",
                               utf8(0xFFFF) + "x" + utf8(0x7FF)};
  store::Gb18030 gb;
  for (const std::string& text : texts) {
    std::string encoded;
    ASSERT_TRUE(gb.encode(text, encoded)) << text;
    store::Gb18030::Measure m;
    ASSERT_TRUE(gb.measure(text, m)) << text;
    EXPECT_EQ(m.bytes, encoded.size()) << text;
    EXPECT_EQ(m.outsideCp936, store::holdsCharacterOutsideCp936(encoded)) << text;
  }
}
