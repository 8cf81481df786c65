#pragma once
// Delimited text, split into records.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "line_breaks.h"
#include "record_source.h"

namespace store::text {

class TextDecoder;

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

 private:
  enum class State { FieldStart, Unquoted, Quoted, QuoteInQuoted };
  struct FieldSpan {
    std::size_t begin;
    std::size_t end;
    bool quoted;
  };
  bool refill();
  void endField();
  // Takes the characters from p up to the next stop (or end) into the field.
  void takeRun(const char*& p, const char* end, const bool (&stops)[256]) {
    const char* run = p;
    while (p < end && !stops[static_cast<unsigned char>(*p)]) ++p;
    if (p != run) {
      buffer_.append(run, static_cast<std::size_t>(p - run));
      breaks_.other();
    }
  }
  [[noreturn]] void fail(const std::string& problem, std::int64_t line, std::int64_t column = 0) const;

  TextDecoder& decoder_;
  std::string fileName_;        // for errors
  std::size_t maxFields_;
  char delimiter_;
  int quote_;                   // -1 when there is none
  bool stopUnquoted_[256] = {};  // characters that end a run outside quotes
  bool stopQuoted_[256] = {};    // ... and inside quotes
  std::string_view block_;      // decoded text not yet read
  bool atEnd_ = false;          // the decoder has no more text
  bool endedInsideQuotes_ = false;
  LineBreaks breaks_;
  std::int64_t line_ = 1;       // line of the next character
  std::int64_t fieldLine_ = 0;  // line where the current field began
  State state_ = State::FieldStart;
  bool fieldQuoted_ = false;
  std::size_t fieldBegin_ = 0;
  std::string buffer_;               // the record's field texts, back to back
  std::vector<FieldSpan> spans_;     // the record's fields in buffer_
  std::vector<FieldView> views_;     // spans_ as views, built when the record ends
  Record record_;
};

}  // namespace store::text
