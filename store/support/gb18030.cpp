#include "support/gb18030.h"

#include <algorithm>
#include <cstring>

#include <unicode/ucnv.h>
#include <unicode/ustring.h>

#include "error.h"
#include "support/utf8.h"

namespace store {
namespace {

// The BMP character at s[at] of s[0, n), moving at past it; false when there
// is none there (not well-formed, or outside the BMP). The three-byte forms,
// CJK text's, are read here; the others by nextUtf8.
inline bool nextBmp(const unsigned char* s, std::size_t n, std::size_t& at, char32_t& c) noexcept {
  if ((s[at] & 0xF0) == 0xE0 && n - at >= 3 && (s[at + 1] & 0xC0) == 0x80 && (s[at + 2] & 0xC0) == 0x80) {
    c = (static_cast<char32_t>(s[at] & 0x0F) << 12) | (static_cast<char32_t>(s[at + 1] & 0x3F) << 6) |
        static_cast<char32_t>(s[at + 2] & 0x3F);
    if (c < 0x800 || (c >= 0xD800 && c <= 0xDFFF)) return false;  // overlong, or a surrogate
    at += 3;
    return true;
  }
  return nextUtf8(s, n, at, c) == Utf8Step::Character && c <= 0xFFFF;
}

// The three-byte UTF-8 character at s[at] (CJK text's), when s[0, n) has one
// there that is well-formed: its code point, or 0.
inline char32_t threeByteAt(const unsigned char* s, std::size_t n, std::size_t at) noexcept {
  if (n - at < 3 || (s[at] & 0xF0) != 0xE0 || ((s[at + 1] & 0xC0) | ((s[at + 2] & 0xC0) >> 2)) != 0xA0) return 0;
  const char32_t c = (static_cast<char32_t>(s[at] & 0x0F) << 12) | (static_cast<char32_t>(s[at + 1] & 0x3F) << 6) |
                     static_cast<char32_t>(s[at + 2] & 0x3F);
  return c < 0x800 || (c >= 0xD800 && c <= 0xDFFF) ? 0 : c;  // overlong, or a surrogate
}

}  // namespace

inline const Gb18030::Known* Gb18030::bmpCharacter(char32_t c) {
  if (!bmp_.empty() && bmp_[c].length != 0) return &bmp_[c];
  return askIcu(c);
}

Gb18030::Gb18030() : converter_("GB18030", "无法加载 GB18030 字符集转换器") {}

Gb18030::~Gb18030() = default;

// GB18030 has no state between characters, so a text's form is its
// characters' forms one after another; each character is asked of ICU once.
// Anything but well-formed UTF-8 of the BMP goes to ICU whole, which decides.
bool Gb18030::encode(std::string_view utf8, std::string& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t at = asciiPrefixOf(utf8.data(), n);
  if (at == n) {
    out.append(utf8);
    return true;
  }
  // A BMP character takes at most twice its UTF-8 bytes (U+0080: 2 -> 4);
  // each is copied as 4 bytes, of which the next character overwrites the
  // ones past its length. Made in scratch space kept between calls, then
  // appended: growing `out` would first clear what is then written over.
  if (scratch_.size() < 2 * n + 3) scratch_.resize(2 * n + 3);
  char* const begin = scratch_.data();
  char* o = begin;
  std::memcpy(o, s, at);
  o += at;
  while (at < n) {
    if (s[at] < 0x80) {
      *o++ = static_cast<char>(s[at++]);
      continue;
    }
    // A run of characters met before: Chinese text, one table look each.
    if (!bmp_.empty()) {
      for (char32_t c; (c = threeByteAt(s, n, at)) != 0 && bmp_[c].length != 0; at += 3) {
        std::memcpy(o, bmp_[c].bytes.data(), 4);
        o += bmp_[c].length;
      }
      if (at == n || s[at] < 0x80) continue;
    }
    char32_t c = 0;
    const Known* known = nextBmp(s, n, at, c) ? bmpCharacter(c) : nullptr;
    if (!known) return encodeWithIcu(utf8, out);
    std::memcpy(o, known->bytes.data(), known->bytes.size());
    o += known->length;
  }
  out.append(begin, static_cast<std::size_t>(o - begin));
  return true;
}

// By the same characters as encode. GB18030's one- and two-byte forms are
// those of code page 936; every other character takes four bytes.
bool Gb18030::measure(std::string_view utf8, Measure& out) {
  const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
  const std::size_t n = utf8.size();
  std::size_t at = asciiPrefixOf(utf8.data(), n);
  out = Measure{at, false};
  while (at < n) {
    if (s[at] < 0x80) {
      ++out.bytes;
      ++at;
      continue;
    }
    if (!bmp_.empty()) {
      bool outside = false;
      for (char32_t c; (c = threeByteAt(s, n, at)) != 0 && bmp_[c].length != 0; at += 3) {
        out.bytes += bmp_[c].length;
        outside = outside || bmp_[c].outsideCp936;
      }
      out.outsideCp936 = out.outsideCp936 || outside;
      if (at == n || s[at] < 0x80) continue;
    }
    char32_t c = 0;
    const Known* known = nextBmp(s, n, at, c) ? bmpCharacter(c) : nullptr;
    if (!known) {
      whole_.clear();
      if (!encodeWithIcu(utf8, whole_)) return false;
      out = Measure{whole_.size(), holdsCharacterOutsideCp936(whole_)};
      return true;
    }
    out.bytes += known->length;
    out.outsideCp936 = out.outsideCp936 || known->outsideCp936;
  }
  return true;
}

const Gb18030::Known* Gb18030::askIcu(char32_t c) {
  if (bmp_.empty()) bmp_.resize(0x10000);
  Known& known = bmp_[c];
  char16_t unit = static_cast<char16_t>(c);
  UErrorCode status = U_ZERO_ERROR;
  char buffer[8];
  ucnv_resetFromUnicode(converter_.get());
  int32_t n = ucnv_fromUChars(converter_.get(), buffer, sizeof buffer, &unit, 1, &status);
  if (U_FAILURE(status) || n < 1 || n > 4) return nullptr;
  std::copy(buffer, buffer + n, known.bytes.begin());
  known.length = static_cast<std::uint8_t>(n);
  known.outsideCp936 = isOutsideCp936(buffer, static_cast<std::size_t>(n));
  return &known;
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

std::size_t gb18030CharacterLength(std::string_view gb, std::size_t at) noexcept {
  auto lead = static_cast<unsigned char>(gb[at]);
  if (lead < 0x81 || lead > 0xFE || at + 1 >= gb.size()) return 1;
  auto second = static_cast<unsigned char>(gb[at + 1]);
  return (second >= 0x30 && second <= 0x39) ? 4 : 2;
}

bool isOutsideCp936(const char* gb, std::size_t length) noexcept {
  if (length == 4) return true;
  if (length != 2) return false;
  const auto lead = static_cast<unsigned char>(gb[0]);
  const auto trail = static_cast<unsigned char>(gb[1]);
  switch (lead) {
    case 0xA2: return trail == 0xE3;
    case 0xA8: return trail == 0xBC || trail == 0xBF;
    case 0xA9: return trail >= 0x89 && trail <= 0x95;
    case 0xFE: {
      if (trail < 0x50 || trail > 0x9F || trail == 0x7F) return false;
      // The pairs of this run GB18030 maps to private use, as code page 936 does.
      constexpr unsigned char kPrivateUse[] = {0x51, 0x52, 0x53, 0x59, 0x61, 0x66, 0x67,
                                               0x6C, 0x6D, 0x76, 0x7E, 0x90, 0x91};
      return std::find(std::begin(kPrivateUse), std::end(kPrivateUse), trail) == std::end(kPrivateUse);
    }
    default: return false;
  }
}

bool holdsCharacterOutsideCp936(std::string_view gb) noexcept {
  for (std::size_t at = asciiPrefixOf(gb.data(), gb.size()); at < gb.size();) {
    const std::size_t length = gb18030CharacterLength(gb, at);
    if (isOutsideCp936(gb.data() + at, length)) return true;
    at += length;
  }
  return false;
}

std::size_t gb18030Cut(std::string_view gb, std::size_t maxBytes) noexcept {
  std::size_t at = 0;
  while (at < gb.size()) {
    std::size_t length = gb18030CharacterLength(gb, at);
    if (at + length > maxBytes) break;
    at += length;
  }
  return std::min(at, gb.size());
}

}  // namespace store
