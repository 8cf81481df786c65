#pragma once
// A text file's bytes as UTF-8, one block at a time, whatever its encoding.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>

#include "support/scratch_pool.h"
#include "text/text_format.h"

namespace store::fs {
class File;
}

namespace store::text {

// The bytes at the current place are not text in the file's encoding. The
// text before them has already been handed out, so the reader knows the line.
class DecodeFault : public std::runtime_error {
 public:
  explicit DecodeFault(const std::string& problem) : std::runtime_error(problem) {}
};

// A file without a byte order mark, read as UTF-8 on trial, is not UTF-8:
// read it again as GB18030.
class NotUtf8 : public std::exception {
 public:
  const char* what() const noexcept override { return "not UTF-8"; }
};

// A decoder told to hand out GB18030 as it stands met text that is not its
// own GB18030 form, or is not text at all: decode it instead.
class NotOwnForm : public std::exception {
 public:
  const char* what() const noexcept override { return "not its own GB18030 form"; }
};

// What a decoding fault of GB18030 says, before the bytes it names.
inline constexpr std::string_view kUndecodableGb18030 = "含有无法按 GB18030 解码的字节 ";

// Bytes as a message names them: "0xB1 0xB1".
std::string hexBytes(const char* bytes, std::size_t n);

// "UTF-8", "GB18030", ... as the user reads it in a message.
std::string charsetName(const Charset& charset);

class Gb18030ToUtf8;
class Gb18030Rows;

// Bytes [begin, end) of a file; end -1: to the file's end.
struct ByteRange {
  std::int64_t begin = 0;
  std::int64_t end = -1;
};

// The charset a byte order mark at the file's start names, when `given` is
// Detect or a Unicode charset and the file has one; otherwise `given`. Parts of a file after its
// start are decoded with this, since only the start can show the mark.
Charset charsetByMark(fs::File& file, const Charset& given);

class TextDecoder {
 public:
  static constexpr std::size_t kDefaultBlockBytes = std::size_t{1} << 20;
  static constexpr char kEndOfFileMark = '\x1A';  // Ctrl-Z: as a file's last byte, its end

  // Reads `file` from its start. Detect looks at the byte order mark: UTF-8 or
  // UTF-16 by their marks, otherwise UTF-8 on trial (NotUtf8 at the first
  // byte that is not). A mark also decides over a given Unicode charset
  // (UTF-8, UTF-16 LE or BE), and is skipped. An unknown converter name for
  // Other is an Error. Except in UTF-16, a 0x1A as the file's last byte marks
  // its end and is not text; anywhere else it is.
  TextDecoder(fs::File& file, const Charset& charset, std::size_t blockBytes = kDefaultBlockBytes);
  // Decodes only the bytes of `range`, which must start and end between two
  // characters (after a line feed, say). Only a range from the file's start
  // looks at the byte order mark; a later one given Detect reads UTF-8 on
  // trial. Reads leave the file's position alone, so several decoders can
  // read parts of one file side by side.
  TextDecoder(fs::File& file, const Charset& charset, ByteRange range, std::size_t blockBytes = kDefaultBlockBytes);
  ~TextDecoder();
  TextDecoder(const TextDecoder&) = delete;
  TextDecoder& operator=(const TextDecoder&) = delete;

  // Hands out a GB18030 file's bytes as they are, not as UTF-8: for a writer
  // of GB18030 that would encode them again. next() throws NotOwnForm at the
  // first bytes that are not their own GB18030 form (ownForm), and at once
  // when the file is not GB18030. Before the first next() only.
  void handOutGb18030AsIs() noexcept { asIs_ = true; }
  // GB18030's characters from rows shared with the decoders of the file's
  // other parts (Gb18030Rows), not filled anew. Before the first next() only.
  void shareGb18030Rows(std::shared_ptr<Gb18030Rows> rows) noexcept { sharedRows_ = std::move(rows); }
  // Asked before each block is read: when it says true, next() throws
  // Stopped, so a reader inside a record of many blocks stops within one.
  void stopWhen(std::function<bool()> requested) noexcept { stopRequested_ = std::move(requested); }

  // The next piece of UTF-8 text, never cut inside a character; empty at the
  // end of the file. Valid until the next call. Throws DecodeFault where the
  // bytes stop being text (a NUL character, U+FFFE and a UTF-16 surrogate
  // without its other half count as not text).
  std::string_view next();

  // The encoding in use; Detect is resolved once the first block was read.
  const Charset& charset() const noexcept { return charset_; }
  // Bytes of the file consumed so far.
  std::int64_t bytesRead() const noexcept { return bytesRead_; }
  // Whether the end of this decoder's text is the end of the file, not of a part.
  bool endsAtFileEnd() const noexcept { return range_.end < 0; }
  // Code page 936 writes the euro sign as the single byte 0x80, GB18030 as
  // A2 E3: where in the piece next() gave last a euro sign was the 0x80, so
  // widths counted in the file's bytes count it as one.
  std::span<const std::size_t> singleByteEuros() const noexcept;

 private:
  struct Converter;
  void start();
  std::string_view nextUtf8();
  std::string_view nextConverted();
  std::string_view nextGb18030();
  std::string_view nextGb18030AsIs();
  std::size_t fill(std::size_t keep);
  std::string fileBytesAt(std::size_t rawPosition, std::size_t count);
  static constexpr std::size_t kMinBlockBytes = 4;  // a whole character fits

  fs::File& file_;
  ByteRange range_;                // end -1 when the range reaches the file's end
  std::int64_t at_;                // file offset of the next read
  Charset charset_;
  bool onTrial_ = false;           // UTF-8 assumed, not yet proven
  bool asIs_ = false;              // GB18030 handed out as it stands
  bool started_ = false;           // byte order mark looked at
  bool eof_ = false;               // the file has no more bytes
  bool endMarkEnds_ = true;        // a last 0x1A is the end (not in UTF-16)
  bool heldEndMark_ = false;       // a 0x1A at raw_[rawEnd_], maybe the last byte
  bool waitingForRoom_ = false;    // ... kept there because the block was full
  std::string pendingFault_;       // raised by the next call
  std::int64_t bytesRead_ = 0;
  std::size_t blockBytes_;
  // The blocks, from the worker thread's pool: a pass of many parts maps them once per thread.
  ScratchBuffer rawBlock_, unitsBlock_, outBlock_;
  char* raw_;                      // bytes read: [rawBegin_, rawEnd_) not yet decoded
  std::size_t rawBegin_ = 0;
  std::size_t rawEnd_ = 0;
  std::int64_t rawOffset_;         // file offset of raw_[0]
  char16_t* units_ = nullptr;          // UTF-16 from the converter
  char* out_ = nullptr;                // UTF-8 handed out
  char16_t highSurrogate_ = 0;         // first half of a pair cut by a block end
  std::unique_ptr<Converter> converter_;   // UTF-16 and other code pages
  std::unique_ptr<Gb18030ToUtf8> gb18030_;  // GB18030, the common case, by table
  std::shared_ptr<Gb18030Rows> sharedRows_;  // ... whose rows, when shared
  std::function<bool()> stopRequested_;      // empty: reads to the end
};

}  // namespace store::text
