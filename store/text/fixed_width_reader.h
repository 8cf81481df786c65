#pragma once
// Records of a fixed-width text file: each line cut by the column widths.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "support/encoded_length.h"
#include "text/line_breaks.h"
#include "text/record_source.h"

namespace store::text {

class TextDecoder;

// Cuts each line (ended by CR LF, LF or CR; lines with no character are
// skipped) into one field per width. Widths count bytes in code page files
// (a Chinese character takes two in code page 936) and characters in UTF-8
// and UTF-16 files. Trailing spaces are not part of a field; a field the line
// does not reach is null. A width that ends inside a character, or text beyond
// the last width, is an error naming the line.
class FixedWidthReader final : public RecordSource {
 public:
  FixedWidthReader(TextDecoder& decoder, std::vector<int> widths, std::string fileName, std::int64_t firstLine = 1);

  bool next() override;
  const Record& record() const noexcept override { return record_; }
  // The line of the next character: where a following part's first record begins.
  std::int64_t nextLine() const noexcept { return line_; }

 private:
  bool refill();
  // Cuts the line (in the block, or in buffer_ when a block end cut it) into views_.
  void cut(std::string_view line);
  int unitsOf(std::string_view line, std::size_t at, std::size_t& next);
  void noteEuros(std::size_t length, std::size_t at);
  void take(std::size_t length);

  TextDecoder& decoder_;
  std::vector<int> widths_;
  std::string fileName_;                 // for errors
  std::size_t maxLineBytes_ = 0;         // a longer line cannot be cut by the widths
  std::optional<EncodedLength> bytes_;   // code page files: bytes per character
  bool unitsKnown_ = false;              // bytes_ decided from the resolved charset
  std::string_view block_;               // decoded text not yet read
  const char* blockStart_ = nullptr;     // of the decoder's piece block_ is the rest of
  std::span<const std::size_t> blockEuros_;  // its euro signs that were the byte 0x80
  std::size_t nextEuro_ = 0;             // the first of them not yet in the line
  std::vector<std::size_t> lineEuros_;   // the same, in the line
  bool atEnd_ = false;
  LineBreaks breaks_;
  std::int64_t line_ = 1;                // line of the next character
  std::string buffer_;                   // the current line, when a block end cut it
  std::vector<FieldView> views_;
  Record record_;
};

}  // namespace store::text
