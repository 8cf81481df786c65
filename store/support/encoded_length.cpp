/*
 * Measures how many bytes UTF-8 text takes in another character set by converting each non-ASCII
 * character with ICU. Results for the basic plane are kept in a table, so a repeated character
 * costs one lookup. Measuring changes both the table and the converter, so threads must not share
 * an object without a lock.
 */
#include "support/encoded_length.h"

#include <unicode/ucnv.h>

#include "error.h"
#include "support/utf8.h"

namespace store {
namespace {
constexpr std::uint8_t kUnknown = 0xFF;
constexpr std::size_t kBasicPlane = 0x10000;
}  // namespace

EncodedLength::EncodedLength(const std::string& converterName)
    : converter_(converterName, "不支持的字符集“" + converterName + "”"), basic_(kBasicPlane, kUnknown) {}

EncodedLength::EncodedLength(EncodedLength&&) noexcept = default;
EncodedLength& EncodedLength::operator=(EncodedLength&&) noexcept = default;
EncodedLength::~EncodedLength() = default;

int EncodedLength::ofCharacter(char32_t c) {
  if (c < 0x80) return 1;
  if (c < kBasicPlane && basic_[c] != kUnknown) return basic_[c];
  UChar units[2];
  std::int32_t count = 0;
  if (c < kBasicPlane) {
    units[count++] = static_cast<UChar>(c);
  } else {
    // Splits into a surrogate pair: U+1F600 becomes 0xD83D and 0xDE00.
    units[count++] = static_cast<UChar>(0xD7C0 + (c >> 10));
    units[count++] = static_cast<UChar>(0xDC00 | (c & 0x3FF));
  }
  char bytes[16];
  UErrorCode status = U_ZERO_ERROR;
  ucnv_resetFromUnicode(converter_.get());
  std::int32_t length = ucnv_fromUChars(converter_.get(), bytes, sizeof bytes, units, count, &status);
  int result = U_SUCCESS(status) ? length : 0;
  // A failure is stored too, as 0, and isn't tried again; lengths of at most 16 can't collide with
  // kUnknown.
  if (c < kBasicPlane) basic_[c] = static_cast<std::uint8_t>(result);
  return result;
}

std::int64_t EncodedLength::ofText(std::string_view utf8) {
  std::int64_t total = 0;
  for (std::size_t at = 0; at < utf8.size();) {
    if (static_cast<unsigned char>(utf8[at]) < 0x80) {
      ++total;
      ++at;
      continue;
    }
    int n = ofCharacter(nextCharacter(utf8, at));
    // One character without an encoding makes the whole text -1, not a partial sum.
    if (n == 0) return -1;
    total += n;
  }
  return total;
}

}  // namespace store
