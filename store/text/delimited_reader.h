#pragma once
// Delimited text, split into records.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "text/line_breaks.h"
#include "text/record_source.h"

namespace store::text {

class TextDecoder;

// The most text one record may hold, its memos included: 500 times what a
// spreadsheet's cell holds (32 767 characters), far beyond any value of a
// table a clerk keeps, and small enough that eight parts read at once, each
// inside a record this long, stay within a few hundred MB. A longer record
// is refused, never read whole into memory.
inline constexpr std::size_t kMostRecordBytes = std::size_t{16} << 20;

struct Dialect {
  char delimiter = ',';
  std::optional<char> quote = '"';  // none: quotes are ordinary characters
};

// Splits delimited text character by character. A field that starts with the
// quote is quoted: a doubled quote inside is one quote, delimiters and line
// breaks are kept, text after the closing quote is kept as written. A record
// ends at CR LF, LF or CR outside quotes; lines with no character are skipped.
class DelimitedReader final : public RecordSource {
 public:
  // maxFields bounds one record (a line of ten million commas must not take
  // the memory); more is an error naming the line. The dialect's characters
  // must be ASCII and distinct from CR and LF (checked by the driver).
  DelimitedReader(TextDecoder& decoder, const Dialect& dialect, std::string fileName, std::size_t maxFields,
                  std::int64_t firstLine = 1);

  bool next() override;
  const Record& record() const noexcept override { return record_; }
  // The line of the next character: where a following part's first record begins.
  std::int64_t nextLine() const noexcept { return line_; }
  // Whether a part of the file (not its end) ended inside a quoted field: then
  // the next part does not begin at a record, and next() returned false
  // without the record that was cut.
  bool endedInsideQuotes() const noexcept { return endedInsideQuotes_; }
  // The text is GB18030 as it stands (TextDecoder::handOutGb18030AsIs), of up
  // to 1.5 bytes of UTF-8 a byte: a record that might be over the limit read
  // as UTF-8 is refused already, and read again decoded, so that both ways
  // take and refuse the same records.
  void readGb18030AsIs() noexcept { mostRecordBytes_ = kMostRecordBytes / 3 * 2; }

 private:
  enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
  // A field whose text had to be put together in buffer_: a doubled quote,
  // text after the closing quote, or a block end inside its record.
  struct Copied {
    std::size_t field;  // in views_
    std::size_t begin;  // in buffer_
    std::size_t end;
  };
  bool refill();
  bool finish();
  // The current field ends; its text not yet copied is [run_, textEnd).
  void endField(const char* textEnd);
  void endCopiedField(const char* textEnd);
  // views_ is full: it grows, up to maxFields (beyond, an error).
  void makeRoom();
  // Steps over the delimiter or line break that ended a field: whether it
  // ended the record too.
  bool stopEndsRecord(const char*& p, const char* end);
  // Copies [run_, textEnd) to the end of buffer_, where the field goes on.
  void copyRun(const char* textEnd) {
    buffer_.append(run_, static_cast<std::size_t>(textEnd - run_));
    copying_ = true;
  }
  // The block ends inside a record: what of the record lies in it goes to
  // buffer_, since the decoder's next block takes its place.
  void keepRecordText(const char* end);
  // Refuses a record whose text in buffer_ is over the limit, naming the
  // column being read.
  void checkLength(std::size_t column) const;
  [[noreturn]] void fail(const std::string& problem, std::int64_t line, std::int64_t column = 0) const;

  TextDecoder& decoder_;
  std::string fileName_;        // for errors
  std::size_t maxFields_;
  std::size_t mostRecordBytes_ = kMostRecordBytes;
  char delimiter_;
  int quote_;                   // -1 when there is none
  std::string_view block_;      // decoded text not yet read
  bool atEnd_ = false;          // the decoder has no more text
  bool endedInsideQuotes_ = false;
  LineBreaks breaks_;
  std::int64_t line_ = 1;       // line of the next character
  std::int64_t fieldLine_ = 0;  // line where the current field began
  State state_ = State::FieldStart;
  bool fieldQuoted_ = false;
  // A field's text is a view into the decoder's block while it can be: one
  // run of it, not yet copied, is [run_, the place read to), or up to closeAt_
  // in QuoteInQuoted. Once copying_, what came before that run is at
  // buffer_[fieldBegin_, end).
  const char* run_ = nullptr;
  const char* closeAt_ = nullptr;  // the quote that may close the field
  bool copying_ = false;
  std::size_t fieldBegin_ = 0;
  std::string buffer_;            // texts of the record's copied fields, back to back
  std::vector<Copied> copied_;    // ... whose views_ get their text when the record ends
  std::vector<FieldView> views_;  // the record's fields first; a copied one has no text until then
  std::size_t fields_ = 0;        // ... how many
  Record record_;
};

}  // namespace store::text
