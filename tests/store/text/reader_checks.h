#pragma once
// What the tests of the Text driver's readers share: a text's UTF-16 bytes,
// the records a reader must hand out, and every block size to read them in.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/record_source.h"

namespace testing_support {

// UTF-16 bytes of text, with or without the byte order mark.
inline std::string utf16(std::u16string_view text, bool bigEndian, bool mark = true) {
  std::string bytes;
  auto put = [&](char16_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  };
  if (mark) put(u'\xFEFF');
  for (char16_t u : text) put(u);
  return bytes;
}

struct WantRecord {
  std::int64_t line;
  std::vector<std::string> fields;
};

// Reads every record of `reader`: they are `want`, and no more.
inline void expectRecords(store::text::RecordSource& reader, const std::vector<WantRecord>& want) {
  for (const WantRecord& w : want) {
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.record().line, w.line);
    std::vector<std::string> got;
    for (const auto& f : reader.record().fields) got.emplace_back(f.text);
    EXPECT_EQ(got, w.fields);
  }
  EXPECT_FALSE(reader.next());
}

// Sizes from the smallest block to one beyond a file of `bytes`: every
// place a block end can fall, and the default size.
inline std::vector<std::size_t> everyBlockSize(std::size_t bytes) {
  std::vector<std::size_t> blocks{64 * 1024};
  for (std::size_t block = 4; block <= bytes + 1; ++block) blocks.push_back(block);
  return blocks;
}

}  // namespace testing_support
