// The text decoder: a file's bytes to UTF-8 block by block, the GB18030
// table against ICU, and where a file's 0x1A is its end.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "file_system.h"
#include "temp_dir.h"
#include "text/text_decoder.h"

using namespace store;
using testing_support::TempDir;

namespace {

std::string decodeAll(const std::string& path, const text::Charset& charset, std::size_t block) {
  fs::File file = fs::File::openForReading(path);
  text::TextDecoder decoder(file, charset, block);
  std::string text;
  for (std::string_view piece = decoder.next(); !piece.empty(); piece = decoder.next()) text += piece;
  return text;
}

// The table-driven GB18030 decoder gives what ICU gives, for every two-byte
// character and for four-byte ones, whatever the block ends cut.
// A 0x1A that ends the file is dropped, another is kept, whatever block ends
// fall next to it; a character cut short before it is refused either way.
TEST(TextDecoder, OnlyTheFilesLastCtrlZIsItsEnd) {
  struct Want {
    std::string bytes;
    text::Charset::Kind charset;
    std::string text;  // or, when it starts with "error ", the fault
  };
  const std::vector<Want> wants{
      {"abc\x1A", text::Charset::Kind::Utf8, "abc"},
      {"1,a\r\n\x1A", text::Charset::Kind::Detect, "1,a\r\n"},
      {"\x1A\x1A", text::Charset::Kind::Utf8, "\x1A"},
      {"a\x1A" "b", text::Charset::Kind::Utf8, "a\x1A" "b"},
      {"\xE5\xBC\xA0\x1A", text::Charset::Kind::Utf8, "张"},
      {"abcdef\xD5\xC5\x80\x1A", text::Charset::Kind::Gb18030, "abcdef张€"},
      {"caf\xE9\x1A", text::Charset::Kind::Other, "café"},
      {"abcdef\xF0\x9F\x98\x1A", text::Charset::Kind::Utf8, "error UTF-8"},
      {"abcdef\x81\x30\x81\x1A", text::Charset::Kind::Gb18030, "error GB18030"},
  };
  TempDir dir;
  for (const Want& w : wants) {
    const std::string path = dir.write("z.txt", w.bytes);
    const text::Charset charset{w.charset, w.charset == text::Charset::Kind::Other ? "windows-1252" : ""};
    for (std::size_t block = 4; block <= 20; ++block) {
      SCOPED_TRACE("block " + std::to_string(block) + " of " + w.text);
      try {
        EXPECT_EQ(decodeAll(path, charset, block), w.text);
      } catch (const text::DecodeFault& fault) {
        ASSERT_TRUE(w.text.starts_with("error ")) << fault.what();
        EXPECT_NE(std::string(fault.what()).find(w.text.substr(6)), std::string::npos) << fault.what();
      }
    }
  }
}

TEST(TextDecoder, Gb18030TableMatchesIcu) {
  std::string bytes;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      bytes += static_cast<char>(lead);
      bytes += static_cast<char>(trail);
    }
    bytes += "a\r\n";
  }
  bytes += "\x81\x30\x81\x30\x84\x31\xA4\x39\x95\x32\x82\x36\xE3\x32\x9A\x35";  // U+0080 U+FFFF U+20000 U+10FFFF
  TempDir dir;
  const std::string path = dir.write("gb.txt", bytes);
  const std::string icu = decodeAll(path, {text::Charset::Kind::Other, "GB18030"}, 1 << 16);
  EXPECT_TRUE(icu.ends_with("\xC2\x80\xEF\xBF\xBF\xF0\xA0\x80\x80\xF4\x8F\xBF\xBF"));
  for (std::size_t block : {5, 1 << 16})
    EXPECT_EQ(decodeAll(path, {text::Charset::Kind::Gb18030, {}}, block), icu) << "block " << block;
}

// The GB18030 decoder copies ASCII many bytes at a time and Chinese text one
// table character after another: wherever among them another byte falls, it
// decodes as alone, and the text before a fault still comes out first.
TEST(TextDecoder, Gb18030RunsStopAtEveryOtherByte) {
  struct Want {
    std::string bytes;
    std::string text;   // decoded, when not a fault
    std::string fault;  // in the fault's message
  };
  const std::vector<Want> cases{{"\x80", "€", ""},
                                {"\xD5\xC5", "张", ""},
                                {"\x81\x30\x81\x30", "\xC2\x80", ""},
                                {std::string(1, '\0'), "", "NUL"},
                                {"\xFF", "", "0xFF"},
                                {"\xD5\x20", "", "0xD5"}};
  TempDir dir;
  for (const Want& c : cases) {
    for (std::size_t before = 0; before <= 34; ++before) {
      for (const std::string& around : {std::string("a"), std::string("\xC0\xEE")}) {  // ASCII, or 李
        std::string bytes, text;
        for (std::size_t k = 0; k < before; ++k) bytes += around, text += around == "a" ? "a" : "李";
        bytes += c.bytes + "b\xC0\xEE" + std::string(20, 'c');
        const std::string path = dir.write("s.txt", bytes);
        for (std::size_t block : {std::size_t{7}, std::size_t{1} << 16}) {
          SCOPED_TRACE(std::to_string(before) + " before, block " + std::to_string(block) + ": " + c.text + c.fault);
          fs::File file = fs::File::openForReading(path);
          text::TextDecoder decoder(file, {text::Charset::Kind::Gb18030, {}}, block);
          std::string got;
          try {
            for (std::string_view piece = decoder.next(); !piece.empty(); piece = decoder.next()) got += piece;
            EXPECT_TRUE(c.fault.empty());
            EXPECT_EQ(got, text + c.text + "b李" + std::string(20, 'c'));
          } catch (const text::DecodeFault& fault) {
            EXPECT_FALSE(c.fault.empty()) << fault.what();
            EXPECT_NE(std::string(fault.what()).find(c.fault), std::string::npos) << fault.what();
            EXPECT_EQ(got, text);
          }
        }
      }
    }
  }
}

}  // namespace
