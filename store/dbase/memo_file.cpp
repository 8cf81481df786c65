#include "memo_file.h"

#include <algorithm>
#include <iterator>

#include "dbase_layout.h"
#include "gb18030.h"

namespace store::dbase {
namespace {

constexpr std::size_t kPartBufferBytes = 256 << 10;  // several parts are written at once: keep each small
constexpr std::size_t kNameOffset = 8;
constexpr std::size_t kNameBytes = 8;
constexpr std::size_t kBlockSizeOffset = 20;
constexpr unsigned char kEntryMark[] = {0xFF, 0xFF, 0x08, 0x00};
constexpr char kTextEnd[] = {0x1F, 0x1F};

void putLittleEndian(char* at, std::uint32_t value, int bytes) {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

}  // namespace

std::string memoHeader(std::uint32_t nextBlock, std::string_view tableName) {
  std::string header(static_cast<std::size_t>(kMemoBlockBytes), '\0');
  putLittleEndian(header.data(), nextBlock, 4);
  std::string_view name = tableName.substr(0, gb18030Cut(tableName, kNameBytes));
  header.replace(kNameOffset, name.size(), name);
  putLittleEndian(header.data() + kBlockSizeOffset, static_cast<std::uint32_t>(kMemoBlockBytes), 2);
  return header;
}

MemoWriter::MemoWriter(fs::File& file, std::string_view tableName) : file_(file), out_(file) {
  out_.write(memoHeader(0, tableName));
  padding_.assign(static_cast<std::size_t>(kMemoBlockBytes), '\0');
}

MemoWriter::MemoWriter(fs::File& file, std::uint32_t firstBlock, std::uint32_t endBlock)
    : file_(file), out_(file, firstBlock * kMemoBlockBytes, kPartBufferBytes), nextBlock_(firstBlock), endBlock_(endBlock) {
  padding_.assign(static_cast<std::size_t>(kMemoBlockBytes), '\0');
}

bool MemoWriter::fits(std::size_t gbBytes) const noexcept {
  return memoBlocksFor(gbBytes) <= static_cast<std::int64_t>(endBlock_ - nextBlock_);
}

std::uint32_t MemoWriter::append(std::string_view gbText) {
  char head[8];
  std::copy(std::begin(kEntryMark), std::end(kEntryMark), head);
  putLittleEndian(head + 4, static_cast<std::uint32_t>(gbText.size() + 8), 4);
  out_.write(std::string_view(head, sizeof head));
  out_.write(gbText);
  out_.write(std::string_view(kTextEnd, sizeof kTextEnd));
  auto used = static_cast<std::int64_t>(gbText.size()) + kMemoEntryOverhead;
  auto blocks = memoBlocksFor(gbText.size());
  out_.write(std::string_view(padding_.data(), static_cast<std::size_t>(blocks * kMemoBlockBytes - used)));
  std::uint32_t first = nextBlock_;
  nextBlock_ += static_cast<std::uint32_t>(blocks);
  return first;
}

void MemoWriter::finish() {
  out_.flush();
  char next[4];
  putLittleEndian(next, nextBlock_, 4);
  file_.writeAllAt(next, sizeof next, 0);
}

}  // namespace store::dbase
