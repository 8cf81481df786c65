#pragma once
// Code page 936 text to UTF-8, read as GB18030 (its superset) and fast: ASCII
// is copied, two-byte characters come from a table that ICU fills one lead
// byte at a time, and the rare four-byte characters go through ICU itself.
// The mapping is ICU's GB18030, and the single byte 0x80 is the euro sign,
// as code page 936 has it.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "support/icu_converter.h"

namespace store::text {

// GB18030's two-byte characters, a row for each lead byte, each filled
// through ICU the first time a decoder meets it. The decoders of one file's
// parts share one: filled for each part anew, the rows cost a few percent of
// reading a large file. A filled row never changes, and any thread may ask
// for one.
class Gb18030Rows {
 public:
  struct Entry {
    std::uint8_t length;  // UTF-8 bytes; 0 when ICU maps no character
    char bytes[3];
    bool ownForm;         // GB18030 writes the character as this pair, one code page 936 has
  };
  // An Error when ICU has no GB18030 converter.
  Gb18030Rows();
  ~Gb18030Rows();
  Gb18030Rows(const Gb18030Rows&) = delete;
  Gb18030Rows& operator=(const Gb18030Rows&) = delete;

  // The row of a lead byte (0x81 to 0xFE), indexed by trail byte.
  const Entry* row(unsigned char lead) {
    const Entry* filled = rows_[lead].load(std::memory_order_acquire);
    return filled ? filled : fill(lead);
  }

 private:
  const Entry* fill(unsigned char lead);
  void markOwnForms(unsigned char lead, Entry* row);

  std::mutex filling_;       // one row filled at a time, through converter_
  IcuConverter converter_;
  std::array<std::unique_ptr<Entry[]>, 256> owned_;
  std::array<std::atomic<const Entry*>, 256> rows_{};  // by lead byte; null until filled
};

class Gb18030ToUtf8 {
 public:
  // An Error when ICU has no GB18030 converter. rows: shared with the other
  // decoders of the same file; null: rows of its own.
  explicit Gb18030ToUtf8(std::shared_ptr<Gb18030Rows> rows = nullptr);
  ~Gb18030ToUtf8();
  Gb18030ToUtf8(const Gb18030ToUtf8&) = delete;
  Gb18030ToUtf8& operator=(const Gb18030ToUtf8&) = delete;

  static constexpr std::size_t kMaxGrowth = 3;  // the euro byte 0x80 is three bytes of UTF-8

  enum class Stop {
    Done,      // all of the input was whole characters
    NeedMore,  // the input ends inside a character
    Invalid,   // not GB18030 at `consumed`; badBytes() tells which
    Nul,       // a NUL at `consumed`
  };
  // Decodes in[0, n) into out, which has room for kMaxGrowth * n bytes. consumed and
  // produced say how far it got.
  Stop decode(const unsigned char* in, std::size_t n, char* out, std::size_t& consumed, std::size_t& produced);
  // How far in[0, n) is text that is its own GB18030 form, which a writer of
  // GB18030 may copy as it stands: ASCII other than NUL, and two-byte
  // characters that GB18030 writes back as the same two bytes and that code
  // page 936 has too (isOutsideCp936: those are noted). Done: all of
  // it; NeedMore: it ends inside a pair; Invalid: the bytes at `consumed`
  // need decoding (or are not text, which decode() tells).
  Stop ownForm(const unsigned char* in, std::size_t n, std::size_t& consumed);
  // The bytes of the last Invalid stop, as they are in the file.
  const std::string& badBytes() const noexcept { return badBytes_; }

  // Where in the last decode's output a euro sign came from the single byte
  // 0x80 rather than A2 E3: widths counted in the file's bytes need it.
  const std::vector<std::size_t>& singleByteEuros() const noexcept { return singleByteEuros_; }

 private:
  using Entry = Gb18030Rows::Entry;
  // The entry of a pair, through a look-up of this decoder's own for rows met before.
  const Entry& entry(unsigned char lead, unsigned char trail) {
    if (!rows_[lead]) rows_[lead] = shared_->row(lead);
    return rows_[lead][trail];
  }
  bool convertOne(const unsigned char* in, std::size_t n, char*& out);

  IcuConverter converter_;
  std::shared_ptr<Gb18030Rows> shared_;
  std::array<const Entry*, 256> rows_{};  // by lead byte, indexed by trail byte; null until met
  std::string badBytes_;
  std::vector<std::size_t> singleByteEuros_;
};

}  // namespace store::text
