#include "text/text_decoder.h"

#include <unicode/ucnv.h>

#include <cstring>

#include "error.h"
#include "file_system.h"
#include "text/gb18030_to_utf8.h"
#include "support/icu_converter.h"
#include "support/text_util.h"
#include "support/utf8.h"
#include "support/worker_threads.h"

namespace store::text {
namespace {

constexpr std::size_t kMaxUtf8PerUnit = 3;  // a UTF-16 unit never needs more (a pair needs 4 for 2)

enum class Scan { Complete, Incomplete, Invalid, Nul };

// How far s[0, n) is whole UTF-8 characters without NUL. Incomplete: the
// bytes after `valid` may still become a character with more bytes.
Scan scanUtf8(const unsigned char* s, std::size_t n, std::size_t& valid) noexcept {
  constexpr std::uint64_t kHigh = 0x8080808080808080ULL;
  constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
  std::size_t i = 0;
  while (i < n) {
    while (i + 8 <= n) {
      std::uint64_t w;
      std::memcpy(&w, s + i, 8);
      if ((w & kHigh) != 0 || ((w - kOnes) & ~w & kHigh) != 0) break;
      i += 8;
    }
    if (i >= n) break;
    unsigned char c = s[i];
    if (c < 0x80) {
      if (c == 0) {
        valid = i;
        return Scan::Nul;
      }
      ++i;
      continue;
    }
    char32_t character = 0;
    const Utf8Step step = nextUtf8(s, n, i, character);
    if (step != Utf8Step::Character) {
      valid = i;
      return step == Utf8Step::Incomplete ? Scan::Incomplete : Scan::Invalid;
    }
  }
  valid = n;
  return Scan::Complete;
}

bool isHigh(char16_t u) noexcept { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) noexcept { return u >= 0xDC00 && u <= 0xDFFF; }


const char* icuName(const Charset& charset) {
  switch (charset.kind) {
    case Charset::Kind::Utf16LE: return "UTF-16LE";
    case Charset::Kind::Utf16BE: return "UTF-16BE";
    case Charset::Kind::Gb18030: return "GB18030";
    case Charset::Kind::Other: return charset.converterName.c_str();
    default: return "UTF-8";
  }
}

const std::string kNulProblem = "含有 NUL 字符，不是文本文件";

}  // namespace

std::string hexBytes(const char* bytes, std::size_t n) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::size_t i = 0; i < n; ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    if (i) text += ' ';
    text += "0x";
    text += kDigits[b >> 4];
    text += kDigits[b & 0xF];
  }
  return text;
}

std::string charsetName(const Charset& charset) {
  return charset.kind == Charset::Kind::Detect ? "自动识别" : icuName(charset);
}

struct TextDecoder::Converter {
  IcuConverter handle;
  bool flushed = false;  // the end of the input was passed to ICU
};

TextDecoder::TextDecoder(fs::File& file, const Charset& charset, std::size_t blockBytes)
    : TextDecoder(file, charset, ByteRange{}, blockBytes) {}

TextDecoder::TextDecoder(fs::File& file, const Charset& charset, ByteRange range, std::size_t blockBytes)
    : file_(file),
      range_(range),
      at_(range.begin),
      charset_(charset),
      blockBytes_(std::max<std::size_t>(blockBytes, kMinBlockBytes)),
      rawBlock_(ScratchBuffer::forFileReads(blockBytes_)),
      raw_(rawBlock_.as<char>()),
      rawOffset_(range.begin) {
  if (range_.end >= 0 && range_.end >= file_.size()) range_.end = -1;
}

namespace {

enum class Mark { None, Utf8, Utf16LE, Utf16BE };

Mark markOf(const char* bytes, std::size_t n) noexcept {
  auto starts = [&](std::string_view mark) { return n >= mark.size() && std::memcmp(bytes, mark.data(), mark.size()) == 0; };
  if (starts("\xEF\xBB\xBF")) return Mark::Utf8;
  if (starts("\xFF\xFE")) return Mark::Utf16LE;
  if (starts("\xFE\xFF")) return Mark::Utf16BE;
  return Mark::None;
}

// Detection follows a byte order mark, and so do the Unicode charsets: the
// mark knows the byte order better than a declaration, so a big-endian file
// declared UNICODE is still read as big-endian. Code pages keep theirs.
bool followsMark(Charset::Kind kind) noexcept {
  using Kind = Charset::Kind;
  return kind == Kind::Detect || kind == Kind::Utf8 || kind == Kind::Utf16LE || kind == Kind::Utf16BE;
}

Charset::Kind kindOf(Mark mark) noexcept {
  switch (mark) {
    case Mark::Utf16LE: return Charset::Kind::Utf16LE;
    case Mark::Utf16BE: return Charset::Kind::Utf16BE;
    default: return Charset::Kind::Utf8;
  }
}

}  // namespace

Charset charsetByMark(fs::File& file, const Charset& given) {
  if (!followsMark(given.kind)) return given;
  char bytes[3];
  std::size_t n = 0;
  while (n < sizeof bytes) {
    std::size_t got = file.readAt(bytes + n, sizeof bytes - n, static_cast<std::int64_t>(n));
    if (got == 0) break;
    n += got;
  }
  const Mark mark = markOf(bytes, n);
  if (mark == Mark::None) return given;
  return Charset{kindOf(mark), {}};
}

TextDecoder::~TextDecoder() = default;

// Moves the undecoded bytes to the front and reads once into the free space.
// A 0x1A that ends what was read is held back, out of the decoders' sight,
// until the next read tells whether it is the file's last byte: DOS-era
// programs end a file with it, and there it is the end, not a character.
std::size_t TextDecoder::fill(std::size_t keep) {
  const bool held = heldEndMark_;
  // Nothing was decoded since the mark was last kept for want of room: what
  // lies before it is a character cut short, which a 0x1A cannot finish, so
  // it is not text whether or not the mark ends the file.
  const bool stuck = waitingForRoom_ && rawBegin_ == 0;
  waitingForRoom_ = false;
  heldEndMark_ = false;
  const std::size_t carried = keep + (held ? 1 : 0);
  if (carried && rawBegin_) std::memmove(raw_, raw_ + rawBegin_, carried);
  rawOffset_ += static_cast<std::int64_t>(rawBegin_);
  rawBegin_ = 0;
  rawEnd_ = carried;
  if (eof_) return 0;
  if (rawEnd_ == blockBytes_) {
    if (held && !stuck) {  // no room to look past the mark: the text before it goes first
      --rawEnd_;
      heldEndMark_ = waitingForRoom_ = true;
    }
    return 0;
  }
  std::size_t want = blockBytes_ - rawEnd_;
  if (range_.end >= 0) want = static_cast<std::size_t>(std::min<std::int64_t>(static_cast<std::int64_t>(want), range_.end - at_));
  std::size_t n = want == 0 ? 0 : file_.readAt(raw_ + rawEnd_, want, at_);
  at_ += static_cast<std::int64_t>(n);
  bytesRead_ += static_cast<std::int64_t>(n);
  if (n == 0) {
    eof_ = true;
    if (held) --rawEnd_;  // it was the last byte
    return 0;
  }
  rawEnd_ += n;
  if (endMarkEnds_ && endsAtFileEnd() && raw_[rawEnd_ - 1] == kEndOfFileMark) {
    heldEndMark_ = true;
    --rawEnd_;
  }
  return n;
}

// Up to `count` bytes from raw_[rawPosition] on, read from the file itself:
// what an error shows must not depend on where a block or a part ends.
std::string TextDecoder::fileBytesAt(std::size_t rawPosition, std::size_t count) {
  std::string bytes(count, '\0');
  bytes.resize(file_.readAt(bytes.data(), count, rawOffset_ + static_cast<std::int64_t>(rawPosition)));
  return bytes;
}

void TextDecoder::start() {
  started_ = true;
  while (!eof_ && rawEnd_ < 3) fill(rawEnd_);
  using Kind = Charset::Kind;
  const bool detecting = charset_.kind == Kind::Detect;
  const Mark mark = range_.begin == 0 ? markOf(raw_, rawEnd_) : Mark::None;
  if (followsMark(charset_.kind)) {
    if (mark != Mark::None) charset_.kind = kindOf(mark);
    else if (charset_.kind == Kind::Detect) charset_.kind = Kind::Utf8;
    onTrial_ = detecting && mark == Mark::None;
  }
  if (charset_.kind == Kind::Utf8 && mark == Mark::Utf8) rawBegin_ = 3;
  if ((charset_.kind == Kind::Utf16LE && mark == Mark::Utf16LE) || (charset_.kind == Kind::Utf16BE && mark == Mark::Utf16BE))
    rawBegin_ = 2;
  // In UTF-16 a byte 0x1A is half of a character.
  endMarkEnds_ = charset_.kind != Kind::Utf16LE && charset_.kind != Kind::Utf16BE;
  if (!endMarkEnds_ && heldEndMark_) {
    heldEndMark_ = false;
    ++rawEnd_;
  }
  if (charset_.kind == Kind::Utf8) return;
  if (charset_.kind == Kind::Gb18030) {
    gb18030_ = std::make_unique<Gb18030ToUtf8>(sharedRows_);
    outBlock_ = ScratchBuffer(Gb18030ToUtf8::kMaxGrowth * blockBytes_);
    out_ = outBlock_.as<char>();
    return;
  }

  converter_.reset(new Converter{IcuConverter(icuName(charset_), "不支持的字符集“" + charsetName(charset_) + "”")});
  unitsBlock_ = ScratchBuffer(blockBytes_ * sizeof(char16_t));
  units_ = unitsBlock_.as<char16_t>();
  outBlock_ = ScratchBuffer(blockBytes_ * kMaxUtf8PerUnit);
  out_ = outBlock_.as<char>();
}

std::span<const std::size_t> TextDecoder::singleByteEuros() const noexcept {
  if (!gb18030_) return {};
  return gb18030_->singleByteEuros();
}

std::string_view TextDecoder::next() {
  if (stopRequested_ && stopRequested_()) throw Stopped();
  if (!pendingFault_.empty()) throw DecodeFault(pendingFault_);
  if (!started_) start();
  if (asIs_) {
    if (!gb18030_) throw NotOwnForm();
    return nextGb18030AsIs();
  }
  if (gb18030_) return nextGb18030();
  return converter_ ? nextConverted() : nextUtf8();
}

std::string_view TextDecoder::nextGb18030() {
  for (;;) {
    fill(rawEnd_ - rawBegin_);
    std::size_t consumed = 0, produced = 0;
    const auto stop =
        gb18030_->decode(reinterpret_cast<const unsigned char*>(raw_), rawEnd_, out_, consumed, produced);
    rawBegin_ = consumed;
    using Stop = Gb18030ToUtf8::Stop;
    if (stop == Stop::Invalid || (stop == Stop::NeedMore && eof_)) {
      std::string bad = stop == Stop::Invalid ? gb18030_->badBytes() : fileBytesAt(consumed, 4);
      if (stop == Stop::NeedMore) {
        // Cut short at the end of this decoder's range: the file may go on, and
        // the character's bytes are judged as a reader of the whole file would.
        Gb18030ToUtf8 whole;
        std::size_t wholeConsumed = 0, wholeProduced = 0;
        char scratch[4 * Gb18030ToUtf8::kMaxGrowth];
        if (whole.decode(reinterpret_cast<const unsigned char*>(bad.data()), bad.size(), scratch, wholeConsumed,
                         wholeProduced) == Stop::Invalid && wholeConsumed == 0)
          bad = whole.badBytes();
      }
      pendingFault_ = std::string(kUndecodableGb18030) + hexBytes(bad.data(), bad.size());
    } else if (stop == Stop::Nul) {
      pendingFault_ = kNulProblem;
    }
    if (produced > 0) return {out_, produced};
    if (!pendingFault_.empty()) throw DecodeFault(pendingFault_);
    if (eof_ && rawBegin_ == rawEnd_) return {};
  }
}

std::string_view TextDecoder::nextGb18030AsIs() {
  for (;;) {
    fill(rawEnd_ - rawBegin_);
    std::size_t consumed = 0;
    const auto stop = gb18030_->ownForm(reinterpret_cast<const unsigned char*>(raw_), rawEnd_, consumed);
    using Stop = Gb18030ToUtf8::Stop;
    if (stop == Stop::Invalid || (stop == Stop::NeedMore && eof_)) throw NotOwnForm();
    rawBegin_ = consumed;
    if (consumed > 0) return {raw_, consumed};
    if (eof_ && rawBegin_ == rawEnd_) return {};
  }
}

std::string_view TextDecoder::nextUtf8() {
  for (;;) {
    fill(rawEnd_ - rawBegin_);
    std::size_t valid = 0;
    Scan scan = scanUtf8(reinterpret_cast<const unsigned char*>(raw_), rawEnd_, valid);
    if (scan == Scan::Incomplete && eof_) scan = Scan::Invalid;
    if (scan == Scan::Invalid) {
      if (onTrial_) throw NotUtf8();
      const std::string shown = fileBytesAt(valid, 4);
      pendingFault_ = "不是有效的 UTF-8 文本（字节 " +
                      hexBytes(shown.data(), shown.size()) + "）";
    } else if (scan == Scan::Nul) {
      pendingFault_ = kNulProblem;
    }
    if (valid > 0) {
      rawBegin_ = valid;
      return {raw_, valid};
    }
    if (!pendingFault_.empty()) throw DecodeFault(pendingFault_);
    if (eof_) return {};
  }
}

std::string_view TextDecoder::nextConverted() {
  UConverter* conv = converter_->handle.get();
  for (;;) {
    if (rawBegin_ == rawEnd_) fill(0);
    if (eof_ && rawBegin_ == rawEnd_ && converter_->flushed) {
      if (highSurrogate_) throw DecodeFault("UTF-16 代理项不成对");
      return {};
    }
    const char* src = raw_ + rawBegin_;
    const char* srcEnd = raw_ + rawEnd_;
    auto* target = reinterpret_cast<UChar*>(units_);
    UChar* targetStart = target;
    UErrorCode err = U_ZERO_ERROR;
    const bool flush = eof_;
    ucnv_toUnicode(conv, &target, targetStart + blockBytes_, &src, srcEnd, nullptr, flush, &err);
    rawBegin_ = static_cast<std::size_t>(src - raw_);
    if (flush && err != U_BUFFER_OVERFLOW_ERROR) converter_->flushed = true;
    if (U_FAILURE(err) && err != U_BUFFER_OVERFLOW_ERROR) {
      char bad[32];
      int8_t badLen = sizeof bad;
      UErrorCode ignored = U_ZERO_ERROR;
      ucnv_getInvalidChars(conv, bad, &badLen, &ignored);
      pendingFault_ = "含有无法按 " + charsetName(charset_) + " 解码" +
                      (badLen > 0 ? "的字节 " + hexBytes(bad, static_cast<std::size_t>(badLen)) : std::string());
    }

    char* out = out_;
    for (const char16_t* u = units_; u != reinterpret_cast<char16_t*>(target); ++u) {
      char16_t unit = *u;
      if (highSurrogate_) {
        if (!isLow(unit)) {
          pendingFault_ = "UTF-16 代理项不成对";
          break;
        }
        appendUtf8(out, 0x10000 + ((char32_t(highSurrogate_) - 0xD800) << 10) + (unit - 0xDC00));
        highSurrogate_ = 0;
      } else if (isHigh(unit)) {
        highSurrogate_ = unit;
      } else if (isLow(unit)) {
        pendingFault_ = "UTF-16 代理项不成对";
        break;
      } else if (unit == 0) {
        pendingFault_ = kNulProblem;
        break;
      } else if (unit == 0xFFFE) {
        pendingFault_ = "含有字符 U+FFFE，这不是文本（字节顺序可能弄反了）";
        break;
      } else {
        appendUtf8(out, unit);
      }
    }
    std::size_t length = static_cast<std::size_t>(out - out_);
    if (length > 0) return {out_, length};
    if (!pendingFault_.empty()) throw DecodeFault(pendingFault_);
  }
}

}  // namespace store::text
