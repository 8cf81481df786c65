#include "gb18030.h"

#include <algorithm>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "error.h"
#include "utf8.h"

namespace store {
namespace {

bool isAscii(std::string_view text) noexcept {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

}  // namespace

Gb18030::Gb18030() : converter_("GB18030", "无法加载 GB18030 字符集转换器") {}

Gb18030::~Gb18030() = default;

// GB18030 has no state between characters, so a text's form is its
// characters' forms one after another; each character is asked of ICU once.
// Anything but well-formed UTF-8 of the BMP goes to ICU whole, which decides.
bool Gb18030::encode(std::string_view utf8, std::string& out) {
  if (isAscii(utf8)) {
    out.append(utf8);
    return true;
  }
  const std::size_t start = out.size();
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  for (std::size_t at = 0; at < utf8.size();) {
    if (s[at] < 0x80) {
      out.push_back(static_cast<char>(s[at++]));
      continue;
    }
    char32_t c = 0;
    if (nextUtf8(s, utf8.size(), at, c) != Utf8Step::Character || c > 0xFFFF || !bmpCharacter(c, out)) {
      out.resize(start);
      return encodeWithIcu(utf8, out);
    }
  }
  return true;
}

bool Gb18030::bmpCharacter(char32_t c, std::string& out) {
  if (bmp_.empty()) bmp_.resize(0x10000);
  Known& known = bmp_[c];
  if (known.length == 0) {
    char16_t unit = static_cast<char16_t>(c);
    UErrorCode status = U_ZERO_ERROR;
    char buffer[8];
    ucnv_resetFromUnicode(converter_.get());
    int32_t n = ucnv_fromUChars(converter_.get(), buffer, sizeof buffer, &unit, 1, &status);
    if (U_FAILURE(status) || n < 1 || n > 4) return false;
    std::copy(buffer, buffer + n, known.bytes.begin());
    known.length = static_cast<std::uint8_t>(n);
  }
  out.append(known.bytes.data(), known.length);
  return true;
}

bool Gb18030::encodeWithIcu(std::string_view utf8, std::string& out) {
  UErrorCode status = U_ZERO_ERROR;
  // UTF-16 never needs more units than UTF-8 has bytes.
  wide_.resize(utf8.size());
  int32_t units = 0;
  u_strFromUTF8(wide_.data(), static_cast<int32_t>(wide_.size()), &units, utf8.data(),
                static_cast<int32_t>(utf8.size()), &status);
  if (U_FAILURE(status)) return false;
  // Each UTF-16 unit becomes at most 4 bytes (a surrogate pair takes 4 in all).
  std::size_t start = out.size();
  out.resize(start + 4 * static_cast<std::size_t>(units) + 1);
  ucnv_resetFromUnicode(converter_.get());
  int32_t bytes = ucnv_fromUChars(converter_.get(), out.data() + start, static_cast<int32_t>(out.size() - start),
                                  wide_.data(), units, &status);
  if (U_FAILURE(status)) {
    out.resize(start);
    return false;
  }
  out.resize(start + static_cast<std::size_t>(bytes));
  return true;
}

bool Gb18030::decode(std::string_view gb, std::u16string& out) {
  UErrorCode status = U_ZERO_ERROR;
  out.resize(gb.size() * 2 + 1);
  ucnv_resetToUnicode(converter_.get());
  int32_t units = ucnv_toUChars(converter_.get(), out.data(), static_cast<int32_t>(out.size()), gb.data(),
                                static_cast<int32_t>(gb.size()), &status);
  if (U_FAILURE(status)) return false;
  out.resize(static_cast<std::size_t>(units));
  return true;
}

namespace {

// Bytes of the GB18030 character at `at`: 1, 2, or 4 when a digit follows the lead byte.
std::size_t characterLength(std::string_view gb, std::size_t at) noexcept {
  auto lead = static_cast<unsigned char>(gb[at]);
  if (lead < 0x81 || lead > 0xFE || at + 1 >= gb.size()) return 1;
  auto second = static_cast<unsigned char>(gb[at + 1]);
  return (second >= 0x30 && second <= 0x39) ? 4 : 2;
}

}  // namespace

bool holdsFourByteCharacter(std::string_view gb) noexcept {
  for (std::size_t at = 0; at < gb.size();) {
    std::size_t length = characterLength(gb, at);
    if (length == 4) return true;
    at += length;
  }
  return false;
}

std::size_t gb18030Cut(std::string_view gb, std::size_t maxBytes) noexcept {
  std::size_t at = 0;
  while (at < gb.size()) {
    std::size_t length = characterLength(gb, at);
    if (at + length > maxBytes) break;
    at += length;
  }
  return std::min(at, gb.size());
}

}  // namespace store
