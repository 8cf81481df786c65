#pragma once
// The numbers of the dBASE IV format as this export writes it, named once:
// the .dbf header and field descriptors, the limits a reader holds us to,
// and the .dbt memo file's block layout.

#include <cstddef>
#include <cstdint>

#include "column_type.h"

namespace store::dbase {

// .dbf: a 32-byte file header, one 32-byte descriptor per field, a 0x0D
// terminator, the fixed-length records (a deletion flag, then the fields in
// order), and a 0x1A end byte.
inline constexpr unsigned char kVersionPlain = 0x03;     // dBASE IV, no memo file
inline constexpr unsigned char kVersionWithMemo = 0x8B;  // dBASE IV with a .dbt
inline constexpr unsigned char kLanguageDriver936 = 0x7A;
inline constexpr std::size_t kFileHeaderBytes = 32;
inline constexpr std::size_t kDescriptorBytes = 32;
inline constexpr char kHeaderTerminator = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr char kRecordPresent = ' ';
// Where things sit in the file header (little-endian numbers).
inline constexpr std::size_t kVersionOffset = 0;
inline constexpr std::size_t kUpdateDateOffset = 1;     // year - 1900, month, day
inline constexpr std::size_t kRecordCountOffset = 4;    // 4 bytes
inline constexpr std::size_t kHeaderLengthOffset = 8;   // 2 bytes
inline constexpr std::size_t kRecordLengthOffset = 10;  // 2 bytes
inline constexpr std::size_t kLanguageDriverOffset = 29;
// ... and in a field descriptor.
inline constexpr std::size_t kFieldNameOffset = 0;  // NUL-padded
inline constexpr std::size_t kFieldTypeOffset = 11;
inline constexpr std::size_t kFieldWidthOffset = 16;
inline constexpr std::size_t kFieldScaleOffset = 17;

// Header, descriptors and terminator.
constexpr std::int64_t headerLength(std::size_t fieldCount) noexcept {
  return static_cast<std::int64_t>(kFileHeaderBytes + kDescriptorBytes * fieldCount + 1);
}
// The whole .dbf: header, records and end byte.
constexpr std::int64_t tableFileLength(std::size_t fieldCount, std::int64_t records, int recordLength) noexcept {
  return headerLength(fieldCount) + records * recordLength + 1;
}

// The format's numbers are little-endian, of 2 or 4 bytes.
inline void putLittleEndian(char* at, std::uint64_t value, int bytes) noexcept {
  for (int i = 0; i < bytes; ++i) at[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}
inline std::uint64_t readLittleEndian(const char* at, int bytes) noexcept {
  std::uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) value = value << 8 | static_cast<unsigned char>(at[i]);
  return value;
}

// Limits.
inline constexpr std::size_t kMaxNameBytes = 10;  // a field name, in a NUL-padded slot
inline constexpr std::size_t kFieldNameSlotBytes = kMaxNameBytes + 1;
inline constexpr int kMaxFields = 255;
inline constexpr int kMaxRecordBytes = 4000;  // deletion flag included
inline constexpr int kMaxCharacterWidth = kMaxTextWidth;  // what a Text column may declare
inline constexpr int kMaxNumericWidth = kMaxNumberWidth;
inline constexpr int kDateWidth = 8;
inline constexpr int kLogicalWidth = 1;
inline constexpr int kMemoWidth = 10;  // the number of the memo's first block, right-aligned
inline constexpr std::int64_t kMaxFileBytes = std::int64_t{1} << 31;  // 2 GiB, exclusive, for each file

// .dbt: a header block (the next free block, the table's name, the block
// size), then each memo in whole blocks as FF FF 08 00, a little-endian
// length that counts those 8 bytes and the text, the text, two 0x1F, and
// zeros to the block's end.
inline constexpr std::int64_t kMemoBlockBytes = 512;
inline constexpr std::size_t kMemoNextBlockOffset = 0;
inline constexpr std::size_t kMemoNameOffset = 8;
inline constexpr std::size_t kMemoNameBytes = 8;
inline constexpr std::size_t kMemoBlockSizeOffset = 20;
inline constexpr unsigned char kMemoEntryMark[] = {0xFF, 0xFF, 0x08, 0x00};
inline constexpr std::size_t kMemoEntryHeadBytes = 8;  // the mark and the length
inline constexpr char kMemoTextEnd[] = {0x1F, 0x1F};
inline constexpr std::int64_t kMemoEntryOverhead = kMemoEntryHeadBytes + sizeof kMemoTextEnd;

// Memo blocks a GB18030 text of this length takes; 0 for an empty text,
// which is a blank field and takes none.
constexpr std::int64_t memoBlocksFor(std::size_t gbBytes) noexcept {
  if (gbBytes == 0) return 0;
  auto bytes = static_cast<std::int64_t>(gbBytes) + kMemoEntryOverhead;
  return (bytes + kMemoBlockBytes - 1) / kMemoBlockBytes;
}
// The whole .dbt: the header block and every memo's blocks.
constexpr std::int64_t memoFileLength(std::int64_t memoBlocks) noexcept { return (1 + memoBlocks) * kMemoBlockBytes; }

}  // namespace store::dbase
