#pragma once
// The records of one part of a text file, or of the whole file: its decoder
// and the reader its format asks for, delimited or fixed-width.

#include <cstdint>
#include <optional>
#include <string>

#include "text/delimited_reader.h"
#include "text/fixed_width_reader.h"
#include "text/text_decoder.h"
#include "text/text_format.h"

namespace store::fs {
class File;
}

namespace store::text {

class PartReader final : public RecordSource {
 public:
  // Reads `range` of the file, its first record beginning on firstLine, a
  // block of blockBytes at a time.
  PartReader(fs::File& file, const TextFormat& format, const Charset& charset, const std::string& path,
             std::size_t maxFields, ByteRange range = {}, std::int64_t firstLine = 1,
             std::size_t blockBytes = TextDecoder::kDefaultBlockBytes);
  PartReader(const PartReader&) = delete;
  PartReader& operator=(const PartReader&) = delete;

  bool next() override { return delimited_ ? delimited_->next() : fixed_->next(); }
  const Record& record() const noexcept override { return delimited_ ? delimited_->record() : fixed_->record(); }
  // The line where a following part begins.
  std::int64_t nextLine() const noexcept { return delimited_ ? delimited_->nextLine() : fixed_->nextLine(); }
  // The part ended inside a quoted field (see DelimitedReader).
  bool endedInsideQuotes() const noexcept { return delimited_ && delimited_->endedInsideQuotes(); }
  const Charset& charset() const noexcept { return decoder_.charset(); }
  // Records of GB18030 text as it stands (TextDecoder::handOutGb18030AsIs),
  // for a format that allows it (splitsGb18030AsIs).
  void handOutGb18030AsIs() noexcept {
    decoder_.handOutGb18030AsIs();
    if (delimited_) delimited_->readGb18030AsIs();
  }
  void shareGb18030Rows(std::shared_ptr<Gb18030Rows> rows) noexcept { decoder_.shareGb18030Rows(std::move(rows)); }
  // next() throws Stopped within a block of the stop being asked for
  // (TextDecoder::stopWhen), also inside a long record.
  void stopWhen(std::function<bool()> requested) noexcept { decoder_.stopWhen(std::move(requested)); }
  std::int64_t bytesRead() const noexcept { return decoder_.bytesRead(); }

 private:
  TextDecoder decoder_;
  std::optional<DelimitedReader> delimited_;
  std::optional<FixedWidthReader> fixed_;
};

// Whether records of this format split where their decoded text would when
// read from GB18030 as it stands: delimited, with a delimiter and a quote
// that no byte of a two- or four-byte character can be.
bool splitsGb18030AsIs(const TextFormat& format) noexcept;

// Cuts a file into parts of about partBytes that each begin just after a line
// feed, which in every encoding read in parts is a place between two
// characters. A file in another code page (one whose bytes may not say where
// a character starts) is one part. `charset` is the one charsetByMark gives.
std::vector<ByteRange> splitAtLineFeeds(fs::File& file, const Charset& charset, std::int64_t partBytes);

}  // namespace store::text
