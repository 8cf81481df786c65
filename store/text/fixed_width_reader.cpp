#include "text/fixed_width_reader.h"

#include <algorithm>

#include "error.h"
#include "text/stop_scan.h"
#include "text/text_decoder.h"
#include "support/utf8.h"

namespace store::text {

namespace {
constexpr std::size_t kMaxUtf8PerUnit = 4;             // a character of one unit takes at most 4 UTF-8 bytes
constexpr std::size_t kTrailingAllowance = 1 << 20;   // trailing spaces tolerated beyond the widths
constexpr char32_t kEuroSign = 0x20AC;
}  // namespace

FixedWidthReader::FixedWidthReader(TextDecoder& decoder, std::vector<int> widths, std::string fileName,
                                   std::int64_t firstLine)
    : decoder_(decoder), widths_(std::move(widths)), fileName_(std::move(fileName)), line_(firstLine) {
  for (int width : widths_) maxLineBytes_ += static_cast<std::size_t>(width) * kMaxUtf8PerUnit;
  maxLineBytes_ += kTrailingAllowance;
}

bool FixedWidthReader::refill() {
  if (atEnd_) return false;
  try {
    block_ = decoder_.next();
    blockStart_ = block_.data();
    blockEuros_ = decoder_.singleByteEuros();
    nextEuro_ = 0;
  } catch (const DecodeFault& fault) {
    throw FileError(fileName_, fault.what(), line_);
  }
  atEnd_ = block_.empty();
  return !atEnd_;
}

bool FixedWidthReader::next() {
  buffer_.clear();
  lineEuros_.clear();
  std::string_view line;
  const StopScan lineEnd('\r', '\n', '\n');
  for (;;) {
    if (block_.empty() && !refill()) break;
    const char* const blockEnd = block_.data() + block_.size();
    const char* const stop = lineEnd.find(block_.data(), blockEnd);
    const auto end = static_cast<std::size_t>(stop - block_.data());
    if (stop == blockEnd) {
      if (buffer_.size() + block_.size() > maxLineBytes_)
        throw FileError(fileName_, "这一行比各列宽度之和长得多，不像是定长格式", line_);
      take(block_.size());
      block_ = {};
      breaks_.other();
      continue;
    }
    if (end > 0) breaks_.other();
    if (!breaks_.ended(block_[end])) {  // the LF of a CR LF
      block_.remove_prefix(1);
      continue;
    }
    if (buffer_.empty()) {  // the line lies whole in the block: read in place
      noteEuros(end, 0);
      line = block_.substr(0, end);
    } else {
      take(end);
      line = buffer_;
    }
    block_.remove_prefix(end + 1);
    record_.line = line_++;
    if (line.empty()) continue;  // a line with no character
    cut(line);
    return true;
  }
  if (buffer_.empty()) return false;
  record_.line = line_++;
  cut(buffer_);
  return true;
}

// Units the character at line[at] takes, and where the next one starts.
int FixedWidthReader::unitsOf(std::string_view line, std::size_t at, std::size_t& next) {
  if (!unitsKnown_) {
    const Charset& charset = decoder_.charset();
    if (charset.kind == Charset::Kind::Gb18030) bytes_.emplace("GB18030");
    if (charset.kind == Charset::Kind::Other) bytes_.emplace(charset.converterName);
    unitsKnown_ = true;
  }
  next = at;
  char32_t c = nextCharacter(line, next);
  // Code page 936 writes a euro sign as one byte, GB18030 as two; the line
  // knows which each one was.
  if (c == kEuroSign && std::find(lineEuros_.begin(), lineEuros_.end(), at) != lineEuros_.end()) return 1;
  return bytes_ ? bytes_->ofCharacter(c) : 1;
}

// Where a euro sign in block_[0, length) was the single byte 0x80, as
// places in the line, which has `at` bytes before them.
void FixedWidthReader::noteEuros(std::size_t length, std::size_t at) {
  const auto from = static_cast<std::size_t>(block_.data() - blockStart_);
  for (; nextEuro_ < blockEuros_.size() && blockEuros_[nextEuro_] < from + length; ++nextEuro_)
    lineEuros_.push_back(at + blockEuros_[nextEuro_] - from);
}

// Moves block_[0, length) to the end of buffer_, the euro signs with it.
void FixedWidthReader::take(std::size_t length) {
  noteEuros(length, buffer_.size());
  buffer_.append(block_.substr(0, length));
}

void FixedWidthReader::cut(std::string_view line) {
  views_.assign(widths_.size(), FieldView{});
  std::size_t at = 0;
  for (std::size_t k = 0; k < widths_.size() && at < line.size(); ++k) {
    const std::size_t start = at;
    // ASCII is a unit a byte: the run of it that the column begins with is passed at once.
    const std::size_t asciiEnd = std::min(line.size(), start + static_cast<std::size_t>(std::max(widths_[k], 0)));
    while (at < asciiEnd && static_cast<unsigned char>(line[at]) < 0x80) ++at;
    int taken = static_cast<int>(at - start);
    while (at < line.size() && taken < widths_[k]) {
      std::size_t next = at + 1;
      int units = 1;
      if (static_cast<unsigned char>(line[at]) >= 0x80) units = std::max(1, unitsOf(line, at, next));
      if (taken + units > widths_[k])
        throw FileError(fileName_, "第 " + std::to_string(k + 1) + " 列的宽度 " + std::to_string(widths_[k]) +
                                       " 结束在一个字符的中间", record_.line, static_cast<std::int64_t>(k + 1),
                        std::string(line.substr(start, next - start)));
      taken += units;
      at = next;
    }
    std::size_t end = at;
    while (end > start && line[end - 1] == ' ') --end;
    views_[k].text = line.substr(start, end - start);
  }
  if (line.find_first_not_of(' ', at) != std::string_view::npos)
    throw FileError(fileName_, "这一行比各列宽度之和长，多出的内容不属于任何列", record_.line, 0,
                    std::string(line.substr(at)));
  record_.fields = views_;
}

}  // namespace store::text
