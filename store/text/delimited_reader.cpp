#include "delimited_reader.h"

#include "error.h"
#include "text_decoder.h"

namespace store::text {

DelimitedReader::DelimitedReader(TextDecoder& decoder, const Dialect& dialect, std::string fileName,
                                 std::size_t maxFields, std::int64_t firstLine)
    : decoder_(decoder),
      fileName_(std::move(fileName)),
      maxFields_(maxFields),
      delimiter_(dialect.delimiter),
      quote_(dialect.quote ? static_cast<unsigned char>(*dialect.quote) : -1),
      line_(firstLine) {
  for (unsigned char c : {static_cast<unsigned char>(delimiter_), static_cast<unsigned char>('\r'),
                          static_cast<unsigned char>('\n')})
    stopUnquoted_[c] = true;
  stopQuoted_[static_cast<unsigned char>('\r')] = stopQuoted_[static_cast<unsigned char>('\n')] = true;
  if (quote_ >= 0) stopQuoted_[quote_] = true;
}

void DelimitedReader::fail(const std::string& problem, std::int64_t line, std::int64_t column) const {
  throw FileError(fileName_, problem, line, column);
}

bool DelimitedReader::refill() {
  if (atEnd_) return false;
  try {
    block_ = decoder_.next();
  } catch (const DecodeFault& fault) {
    fail(fault.what(), line_, static_cast<std::int64_t>(spans_.size() + 1));
  }
  atEnd_ = block_.empty();
  return !atEnd_;
}

void DelimitedReader::endField() {
  if (spans_.size() >= maxFields_)
    fail("一条记录的字段超过了 " + std::to_string(maxFields_) + " 个", record_.line);
  spans_.push_back({fieldBegin_, buffer_.size(), fieldQuoted_});
  fieldBegin_ = buffer_.size();
  fieldQuoted_ = false;
}

bool DelimitedReader::next() {
  buffer_.clear();
  spans_.clear();
  state_ = State::FieldStart;
  fieldQuoted_ = false;
  fieldBegin_ = 0;
  bool inRecord = false;

  auto finish = [&] {
    views_.clear();
    for (const FieldSpan& s : spans_)
      views_.push_back({std::string_view(buffer_).substr(s.begin, s.end - s.begin), s.quoted});
    record_.fields = views_;
    return true;
  };

  for (;;) {
    if (block_.empty() && !refill()) break;
    const char* p = block_.data();
    const char* const end = p + block_.size();
    while (p < end) {
      const auto c = static_cast<unsigned char>(*p);
      switch (state_) {
        case State::FieldStart:
          if (!inRecord) {
            if (isLineBreak(static_cast<char>(c))) {  // a line with no character: skipped
              if (breaks_.ended(static_cast<char>(c))) ++line_;
              ++p;
              continue;
            }
            inRecord = true;
            record_.line = line_;
          }
          fieldLine_ = line_;
          if (static_cast<int>(c) == quote_) {
            state_ = State::Quoted;
            fieldQuoted_ = true;
            breaks_.other();
            ++p;
          } else {
            state_ = State::Unquoted;
          }
          break;

        case State::Unquoted: {
          takeRun(p, end, stopUnquoted_);
          if (p == end) break;
          const char stop = *p++;
          endField();
          if (stop == delimiter_) {
            state_ = State::FieldStart;
            breaks_.other();
            break;
          }
          if (breaks_.ended(stop)) ++line_;
          block_ = std::string_view(p, static_cast<std::size_t>(end - p));
          return finish();
        }

        case State::Quoted: {
          takeRun(p, end, stopQuoted_);
          if (p == end) break;
          const char stop = *p++;
          if (static_cast<unsigned char>(stop) == quote_) {
            state_ = State::QuoteInQuoted;
            breaks_.other();
          } else {  // a line break kept inside the field
            buffer_ += stop;
            if (breaks_.ended(stop)) ++line_;
          }
          break;
        }

        case State::QuoteInQuoted:
          if (static_cast<int>(c) == quote_) {
            buffer_ += static_cast<char>(c);
            state_ = State::Quoted;
            ++p;
          } else {
            state_ = State::Unquoted;  // text after the closing quote is kept as written
          }
          break;
      }
    }
    block_ = {};
  }

  if (state_ == State::Quoted && !decoder_.endsAtFileEnd()) {
    endedInsideQuotes_ = true;
    return false;
  }
  if (state_ == State::Quoted) fail("以引号开始的字段直到文件末尾都没有闭合", fieldLine_, static_cast<std::int64_t>(spans_.size() + 1));
  if (!inRecord) return false;
  endField();
  return finish();
}

}  // namespace store::text
