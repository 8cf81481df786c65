#pragma once
// Code page 936 text to UTF-8, read as GB18030 (its superset) and fast: ASCII
// is copied, two-byte characters come from a table that ICU fills one lead
// byte at a time, and the rare four-byte characters go through ICU itself.
// The mapping is ICU's GB18030, and the single byte 0x80 is the euro sign,
// as code page 936 has it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "icu_converter.h"

namespace store::text {

class Gb18030ToUtf8 {
 public:
  // An Error when ICU has no GB18030 converter.
  Gb18030ToUtf8();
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
  // characters that GB18030 writes back as the same two bytes. Done: all of
  // it; NeedMore: it ends inside a pair; Invalid: the bytes at `consumed`
  // need decoding (or are not text, which decode() tells).
  Stop ownForm(const unsigned char* in, std::size_t n, std::size_t& consumed);
  // The bytes of the last Invalid stop, as they are in the file.
  const std::string& badBytes() const noexcept { return badBytes_; }

  // Where in the last decode's output a euro sign came from the single byte
  // 0x80 rather than A2 E3: widths counted in the file's bytes need it.
  const std::vector<std::size_t>& singleByteEuros() const noexcept { return singleByteEuros_; }

 private:
  struct Entry {
    std::uint8_t length;  // UTF-8 bytes; 0 when ICU maps no character
    char bytes[3];
    bool ownForm;         // GB18030 writes the character as this pair
  };
  void fillRow(unsigned char lead);
  void markOwnForms(unsigned char lead, Entry* row);
  bool convertOne(const unsigned char* in, std::size_t n, char*& out);

  IcuConverter converter_;
  std::array<std::unique_ptr<Entry[]>, 256> rows_;  // by lead byte, indexed by trail byte
  std::string badBytes_;
  std::vector<std::size_t> singleByteEuros_;
};

}  // namespace store::text
