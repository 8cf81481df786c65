#pragma once
// The dBASE IV memo file (.dbt): a 512-byte header block, then each memo in
// whole blocks as FF FF 08 00, a little-endian length that counts those 8
// bytes and the text, the text, two 0x1F, and zeros to the block's end.

#include <cstdint>
#include <string>
#include <string_view>

#include "buffered_output.h"

namespace store::dbase {

class MemoWriter {
 public:
  // Writes the header block; tableName is the GB18030 base name (its first 8 bytes are kept).
  MemoWriter(fs::File& file, std::string_view tableName);

  // Fills blocks [firstBlock, endBlock) only, leaving the header to the
  // caller: for one part of a memo file that several writers fill at once.
  MemoWriter(fs::File& file, std::uint32_t firstBlock, std::uint32_t endBlock);

  // Whether a memo of this many GB18030 bytes still fits the writer's blocks.
  bool fits(std::size_t gbBytes) const noexcept;
  // Whether every block of a part is taken.
  bool full() const noexcept { return nextBlock_ == endBlock_; }
  // Appends one non-empty memo and returns the number of its first block.
  std::uint32_t append(std::string_view gbText);
  // Flushes and writes the next free block into the header.
  void finish();
  // Flushes a part's blocks.
  void flush() { out_.flush(); }
  std::int64_t written() const noexcept { return out_.written(); }

 private:
  fs::File& file_;
  BufferedOutput out_;
  std::uint32_t nextBlock_ = 1;
  std::uint32_t endBlock_ = UINT32_MAX;  // first block beyond this writer's part
  std::string padding_;
};

// The header block for a memo file whose next free block is nextBlock.
std::string memoHeader(std::uint32_t nextBlock, std::string_view tableName);

}  // namespace store::dbase
