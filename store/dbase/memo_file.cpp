/*
 * Builds the memo file's header block and writes memos into a writer's own run of blocks. Each
 * memo starts on a block boundary and is filled up with zeros to the next. append does not check
 * for room, so fits must be asked first.
 */
#include "dbase/memo_file.h"

#include <algorithm>
#include <iterator>

#include "dbase/dbase_format.h"
#include "support/gb18030.h"

namespace store::dbase {
std::string memoHeader(std::uint32_t nextBlock, std::string_view tableName) {
  std::string header(static_cast<std::size_t>(kMemoBlockBytes), '\0');
  putLittleEndian(header.data() + kMemoNextBlockOffset, nextBlock, 4);
  // Cuts between characters, never inside one; the rest of the name's space stays zero.
  std::string_view name = tableName.substr(0, gb18030Cut(tableName, kMemoNameBytes));
  header.replace(kMemoNameOffset, name.size(), name);
  putLittleEndian(header.data() + kMemoBlockSizeOffset, static_cast<std::uint32_t>(kMemoBlockBytes), 2);
  return header;
}

MemoWriter::MemoWriter(fs::File& file, std::uint32_t firstBlock, std::uint32_t endBlock)
    : out_(file, firstBlock * kMemoBlockBytes, BufferedOutput::kPartCapacity), nextBlock_(firstBlock), endBlock_(endBlock) {
  padding_.assign(static_cast<std::size_t>(kMemoBlockBytes), '\0');
}

bool MemoWriter::fits(std::size_t gbBytes) const noexcept {
  return memoBlocksFor(gbBytes) <= static_cast<std::int64_t>(endBlock_ - nextBlock_);
}

std::uint32_t MemoWriter::append(std::string_view gbText) {
  char head[kMemoEntryHeadBytes];
  std::copy(std::begin(kMemoEntryMark), std::end(kMemoEntryMark), head);
  // The stored length counts the entry's head as well as the text, but not the end bytes.
  putLittleEndian(head + sizeof kMemoEntryMark, static_cast<std::uint32_t>(gbText.size() + kMemoEntryHeadBytes), 4);
  out_.write(std::string_view(head, sizeof head));
  out_.write(gbText);
  out_.write(std::string_view(kMemoTextEnd, sizeof kMemoTextEnd));
  auto used = static_cast<std::int64_t>(gbText.size()) + kMemoEntryOverhead;
  auto blocks = memoBlocksFor(gbText.size());
  // The blocks are rounded up to hold the whole entry, so the gap is shorter than the single block
  // padding_ holds.
  out_.write(std::string_view(padding_.data(), static_cast<std::size_t>(blocks * kMemoBlockBytes - used)));
  std::uint32_t first = nextBlock_;
  nextBlock_ += static_cast<std::uint32_t>(blocks);
  return first;
}

}  // namespace store::dbase
