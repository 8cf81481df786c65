#pragma once
// The dBASE IV memo file (.dbt), laid out as dbase_format.h tells. Several
// writers fill one file at once, each its own run of blocks; the header
// block is written last, once the next free block is known.

#include <cstdint>
#include <string>
#include <string_view>

#include "support/buffered_output.h"

namespace store::dbase {

class MemoWriter {
 public:
  // Fills blocks [firstBlock, endBlock) only.
  MemoWriter(fs::File& file, std::uint32_t firstBlock, std::uint32_t endBlock);

  // Whether a memo of this many GB18030 bytes still fits the writer's blocks.
  bool fits(std::size_t gbBytes) const noexcept;
  // Whether every block of the writer's run is taken.
  bool full() const noexcept { return nextBlock_ == endBlock_; }
  // Appends one non-empty memo and returns the number of its first block.
  std::uint32_t append(std::string_view gbText);
  void flush() { out_.flush(); }

 private:
  BufferedOutput out_;
  std::uint32_t nextBlock_;
  std::uint32_t endBlock_;  // first block beyond this writer's run
  std::string padding_;
};

// The header block for a memo file whose next free block is nextBlock;
// tableName is the GB18030 base name, of which a whole-character prefix of
// at most 8 bytes is kept.
std::string memoHeader(std::uint32_t nextBlock, std::string_view tableName);

}  // namespace store::dbase
