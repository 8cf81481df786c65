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

  // Appends one non-empty memo and returns the number of its first block.
  std::uint32_t append(std::string_view gbText);
  // Flushes and writes the next free block into the header.
  void finish();
  std::int64_t written() const noexcept { return out_.written(); }

 private:
  fs::File& file_;
  BufferedOutput out_;
  std::uint32_t nextBlock_ = 1;
  std::string padding_;
};

// The header block for a memo file whose next free block is nextBlock.
std::string memoHeader(std::uint32_t nextBlock, std::string_view tableName);

}  // namespace store::dbase
