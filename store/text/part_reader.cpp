#include "text/part_reader.h"

#include <vector>

#include "file_system.h"

namespace store::text {
namespace {

constexpr std::size_t kLookBytes = 64 << 10;  // read at a time while looking for a line feed

// Where the first line feed at or after `from` ends, in units of `unit`
// bytes (2 for UTF-16, aligned to the file's start); -1 when none follows
// within the longest record: the rest of the file is then one part, and a
// file of one line of gigabytes is not read through before its first part.
std::int64_t afterLineFeed(fs::File& file, std::int64_t from, int unit, bool bigEndian) {
  std::vector<char> bytes(kLookBytes);
  if (unit == 2) from += from % 2;
  for (const std::int64_t until = from + static_cast<std::int64_t>(kMostRecordBytes); from < until;) {
    const std::size_t n = file.readAt(bytes.data(), bytes.size(), from);
    if (n < static_cast<std::size_t>(unit)) return -1;
    for (std::size_t i = 0; i + static_cast<std::size_t>(unit) <= n; i += static_cast<std::size_t>(unit)) {
      const bool lineFeed = unit == 1 ? bytes[i] == '\n'
                                      : (bigEndian ? bytes[i] == 0 && bytes[i + 1] == '\n'
                                                   : bytes[i] == '\n' && bytes[i + 1] == 0);
      if (lineFeed) return from + static_cast<std::int64_t>(i) + unit;
    }
    from += static_cast<std::int64_t>(n - n % static_cast<std::size_t>(unit));
  }
  return -1;
}

}  // namespace

PartReader::PartReader(fs::File& file, const TextFormat& format, const Charset& charset, const std::string& path,
                       std::size_t maxFields, ByteRange range, std::int64_t firstLine, std::size_t blockBytes)
    : decoder_(file, charset, range, blockBytes) {
  if (format.layout == TextFormat::Layout::FixedLength) {
    std::vector<int> widths;
    for (const DeclaredColumn& column : format.columns) widths.push_back(column.width);
    fixed_.emplace(decoder_, std::move(widths), path, firstLine);
  } else {
    delimited_.emplace(decoder_, Dialect{format.delimiter, format.quote}, path, maxFields, firstLine);
  }
}

bool splitsGb18030AsIs(const TextFormat& format) noexcept {
  auto neverInCharacter = [](char c) {
    const auto b = static_cast<unsigned char>(c);
    // Second and fourth bytes of four-byte characters are 0x30 to 0x39, and trail bytes of pairs
    // start at 0x40. So a comma (0x2C) or a tab qualifies, while a vertical bar (0x7C) does not.
    return b < 0x30 || (b > 0x39 && b < 0x40);
  };
  return format.layout == TextFormat::Layout::Delimited && neverInCharacter(format.delimiter) &&
         (!format.quote || neverInCharacter(*format.quote));
}

std::vector<ByteRange> splitAtLineFeeds(fs::File& file, const Charset& charset, std::int64_t partBytes) {
  using Kind = Charset::Kind;
  const std::int64_t size = file.size();
  if (charset.kind == Kind::Other || partBytes <= 0 || size <= partBytes) return {ByteRange{0, -1}};
  const int unit = charset.kind == Kind::Utf16LE || charset.kind == Kind::Utf16BE ? 2 : 1;
  std::vector<ByteRange> parts;
  std::int64_t begin = 0;
  while (begin < size) {
    const std::int64_t end = begin + partBytes >= size ? -1 : afterLineFeed(file, begin + partBytes, unit, charset.kind == Kind::Utf16BE);
    parts.push_back({begin, end});
    // A line feed that is the file's last byte gives end == size; stopping here avoids an empty
    // part after it. The last part's end is always -1.
    if (end < 0 || end >= size) {
      parts.back().end = -1;
      break;
    }
    begin = end;
  }
  return parts;
}

}  // namespace store::text
