/*
 * Splits decoded text into records with a state machine that runs over the decoder's blocks and
 * carries its place from one call of next() to the following one. A field stays a view into the
 * block while its text is one unbroken run there; otherwise its pieces gather in buffer_, and its
 * view is set only when the record ends. A record's fields therefore hold until next() is called
 * again, which empties that buffer and may replace the block.
 */
#include "text/delimited_reader.h"

#include <algorithm>

#include "error.h"
#include "text/stop_scan.h"
#include "text/text_decoder.h"

namespace store::text {

// quote_ is an int so that -1 equals no unsigned char: without a quote character the Quoted state
// is never entered.
DelimitedReader::DelimitedReader(TextDecoder& decoder, const Dialect& dialect, std::string fileName,
                                 std::size_t maxFields, std::int64_t firstLine)
    : decoder_(decoder),
      fileName_(std::move(fileName)),
      maxFields_(maxFields),
      delimiter_(dialect.delimiter),
      quote_(dialect.quote ? static_cast<unsigned char>(*dialect.quote) : -1),
      line_(firstLine) {}

void DelimitedReader::fail(const std::string& problem, std::int64_t line, std::int64_t column) const {
  throw FileError(fileName_, problem, line, column);
}

bool DelimitedReader::refill() {
  if (atEnd_) return false;
  try {
    block_ = decoder_.next();
  } catch (const DecodeFault& fault) {
    fail(fault.what(), line_, static_cast<std::int64_t>(fields_ + 1));
  }
  atEnd_ = block_.empty();
  return !atEnd_;
}

void DelimitedReader::makeRoom() {
  // The size doubles from 16 up to the bound: with maxFields_ 20 it goes 16, then 20, and the 21st
  // field fails.
  if (views_.size() >= maxFields_)
    fail("一条记录的字段超过了 " + std::to_string(maxFields_) + " 个", record_.line);
  views_.resize(std::min(maxFields_, std::max<std::size_t>(16, 2 * views_.size())));
}

// Offsets are noted instead of a view, because later appends may move buffer_. The null text left
// in views_ marks the field as copied.
void DelimitedReader::endCopiedField(const char* textEnd) {
  if (textEnd != run_) copyRun(textEnd);
  copied_.push_back({fields_, fieldBegin_, buffer_.size()});
  views_[fields_++] = {{}, fieldQuoted_};
  fieldBegin_ = buffer_.size();
  copying_ = false;
}

inline void DelimitedReader::endField(const char* textEnd) {
  if (fields_ == views_.size()) makeRoom();
  if (copying_)
    endCopiedField(textEnd);
  else
    views_[fields_++] = {std::string_view(run_, static_cast<std::size_t>(textEnd - run_)), fieldQuoted_};
  fieldQuoted_ = false;
}

// On a line break the rest of the block is left in block_, where the next call of next() goes on.
inline bool DelimitedReader::stopEndsRecord(const char*& p, const char* end) {
  const char stop = *p++;
  if (stop == delimiter_) {
    breaks_.other();
    return false;
  }
  if (breaks_.ended(stop)) ++line_;
  block_ = std::string_view(p, static_cast<std::size_t>(end - p));
  return true;
}

void DelimitedReader::keepRecordText(const char* end) {
  // In FieldStart there is no run to copy, and run_ may still point at the field before. After a
  // possible closing quote the text ends at that quote, since only the next block tells whether it
  // is doubled.
  if (state_ != State::FieldStart) copyRun(state_ == State::QuoteInQuoted ? closeAt_ : end);
  // The finished fields' texts go before the current one's, which goes on.
  const std::size_t partial = buffer_.size() - fieldBegin_;
  // The offsets are noted as they will be after the rotation. If buffer_ is "ab" plus the partial
  // "de", with fieldBegin_ 2, a finished "xyz" is appended as "abdexyz" but noted at 2 to 5;
  // rotating gives "abxyzde", and the partial field begins at 5.
  std::size_t at = fieldBegin_;
  for (std::size_t i = 0; i < fields_; ++i) {
    const std::string_view text = views_[i].text;
    if (!text.data()) continue;  // already copied
    buffer_.append(text);
    copied_.push_back({i, at, at + text.size()});
    at += text.size();
    views_[i].text = {};
  }
  std::rotate(buffer_.begin() + static_cast<std::ptrdiff_t>(fieldBegin_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(fieldBegin_ + partial), buffer_.end());
  fieldBegin_ = at;
  run_ = closeAt_ = nullptr;
  checkLength(fields_ + 1);
}

void DelimitedReader::checkLength(std::size_t column) const {
  if (buffer_.size() > mostRecordBytes_)
    fail("这条记录长于 " + std::to_string(kMostRecordBytes >> 20) + " MiB，超过了一条记录（连同其中的备注）最多能有的长度",
         record_.line, static_cast<std::int64_t>(column));
}

bool DelimitedReader::finish() {
  checkLength(fields_);  // only text that crossed a block's end is in buffer_: a record within a block is short
  // Nothing is appended to buffer_ after this point, so views into it can be made now.
  for (const Copied& c : copied_) views_[c.field].text = std::string_view(buffer_).substr(c.begin, c.end - c.begin);
  record_.fields = std::span(views_.data(), fields_);
  return true;
}

bool DelimitedReader::next() {
  buffer_.clear();
  copied_.clear();
  fields_ = 0;
  state_ = State::FieldStart;
  fieldQuoted_ = false;
  copying_ = false;
  fieldBegin_ = 0;
  bool inRecord = false;
  const StopScan unquoted(delimiter_, '\r', '\n');
  const StopScan quoted(static_cast<char>(quote_), '\r', '\n');

  for (;;) {
    if (block_.empty() && !refill()) break;
    const char* p = block_.data();
    const char* const end = p + block_.size();
    run_ = closeAt_ = p;  // where a field the last block cut goes on
    while (p < end) {
      switch (state_) {
        case State::FieldStart: {
          const char c = *p;
          if (!inRecord) {
            if (isLineBreak(c)) {  // a line with no character: skipped
              // The LF of a CR LF whose CR ended the record before also comes here, and must not
              // count as a second line.
              if (breaks_.ended(c)) ++line_;
              ++p;
              continue;
            }
            inRecord = true;
            record_.line = line_;
          }
          if (static_cast<unsigned char>(c) == quote_) {
            fieldLine_ = line_;
            state_ = State::Quoted;
            fieldQuoted_ = true;
            breaks_.other();
            ++p;
          } else {
            // p stays where it is: a delimiter or line break here ends an empty field in the
            // Unquoted state.
            state_ = State::Unquoted;
          }
          run_ = p;
          break;
        }

        case State::Unquoted: {
          // Most fields are unquoted: they are read here one after another,
          // and a plain one's view is written through locals. As far as the
          // compiler knows, a view's store may change the reader's members,
          // which it would then read again after each field.
          const char* run = run_;
          FieldView* view = views_.data() + fields_;
          FieldView* room = views_.data() + views_.size();
          const int quote = quote_;
          for (;;) {
            const char* stop = unquoted.find(p, end);
            if (stop != p) breaks_.other();
            p = stop;
            if (p == end) break;
            if (view != room && !copying_) {
              *view++ = {std::string_view(run, static_cast<std::size_t>(p - run)), false};
            } else {  // put together in buffer_, or views_ is full
              fields_ = static_cast<std::size_t>(view - views_.data());
              run_ = run;
              endField(p);
              // endField may have grown views_ and so moved it; both pointers must be taken again.
              view = views_.data() + fields_;
              room = views_.data() + views_.size();
            }
            if (stopEndsRecord(p, end)) {
              fields_ = static_cast<std::size_t>(view - views_.data());
              return finish();
            }
            // A quote opens a quoted field only at its start, so FieldStart has to see it. At the
            // block's end the next character is not known yet, and FieldStart also keeps
            // keepRecordText from copying a run for a field not begun.
            if (p == end || static_cast<unsigned char>(*p) == quote) {
              state_ = State::FieldStart;
              break;
            }
            run = p;
          }
          fields_ = static_cast<std::size_t>(view - views_.data());
          run_ = run;
          break;
        }

        case State::Quoted: {
          const char* stop = quoted.find(p, end);
          if (stop != p) breaks_.other();
          p = stop;
          if (p == end) break;
          const char c = *p++;
          if (static_cast<unsigned char>(c) == quote_) {
            closeAt_ = p - 1;
            state_ = State::QuoteInQuoted;
            breaks_.other();
          } else if (breaks_.ended(c)) {  // a line break kept inside the field
            ++line_;
          }
          break;
        }

        case State::QuoteInQuoted: {
          const char c = *p;
          if (static_cast<unsigned char>(c) == quote_) {  // doubled: the second one stays in the text
            // For "a""b" this copies a, and the new run starts at the second quote, so the field
            // becomes a"b. When a block ended between the two quotes, run_ equals closeAt_ and
            // nothing is copied here.
            copyRun(closeAt_);
            run_ = p++;
            state_ = State::Quoted;
          } else if (c == delimiter_ || isLineBreak(c)) {
            endField(closeAt_);
            if (stopEndsRecord(p, end)) return finish();
            state_ = State::FieldStart;
          } else {  // text after the closing quote is kept as written
            // "a"b gives ab; from here on a quote is an ordinary character until the field ends.
            copyRun(closeAt_);
            run_ = p;
            state_ = State::Unquoted;
          }
          break;
        }
      }
    }
    if (inRecord) keepRecordText(end);
    block_ = {};
  }

  if (state_ == State::Quoted && !decoder_.endsAtFileEnd()) {
    endedInsideQuotes_ = true;
    return false;
  }
  // The line given is the opening quote's, as line_ has moved on to the end of the text. A closing
  // quote as the last character leaves the state QuoteInQuoted and is no error.
  if (state_ == State::Quoted) fail("以引号开始的字段直到文件末尾都没有闭合", fieldLine_, static_cast<std::int64_t>(fields_ + 1));
  if (!inRecord) return false;
  // keepRecordText has already copied the text, so the run is empty. A last line "a," without a
  // line break still gets its empty second field here.
  endField(run_);
  return finish();
}

}  // namespace store::text
