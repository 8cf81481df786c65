#include "text/gb18030_to_utf8.h"

#include <unicode/ucnv.h>
#include <unicode/utf16.h>

#include <algorithm>
#include <bit>
#include <cstring>

#include "error.h"
#include "support/gb18030.h"
#include "text/simd.h"
#include "support/utf8.h"

namespace store::text {
namespace {

constexpr std::uint64_t kHighBits = 0x8080808080808080ULL;
constexpr std::uint64_t kLowBits = 0x0101010101010101ULL;

// How many bytes of in[0, n) from its start are ASCII other than NUL: a
// block at a time, as most of a file's bytes are.
std::size_t plainAsciiRun(const unsigned char* in, std::size_t n) noexcept {
  std::size_t i = 0;
#ifdef TXT2DBF_SSE2
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    const auto stops = static_cast<unsigned>(_mm_movemask_epi8(x) | _mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())));
    if (stops) return i + static_cast<std::size_t>(std::countr_zero(stops));
  }
#endif
  for (; i + 8 <= n; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, in + i, 8);
    if ((w & kHighBits) != 0 || ((w - kLowBits) & ~w & kHighBits) != 0) break;
  }
  while (i < n && in[i] != 0 && in[i] < 0x80) ++i;
  return i;
}

bool isTrail(unsigned char t) noexcept { return t >= 0x40 && t <= 0xFE && t != 0x7F; }
bool isFourByteSecond(unsigned char t) noexcept { return t >= 0x30 && t <= 0x39; }

// Code page 936 writes the euro sign as the single byte 0x80, where GB18030
// has no character (it writes it as A2 E3).
constexpr unsigned char kEuroByte = 0x80;
constexpr char kEuroUtf8[] = "\xE2\x82\xAC";

}  // namespace

Gb18030Rows::Gb18030Rows() : converter_("GB18030", "找不到 GB18030 字符集的转换器") {}

Gb18030Rows::~Gb18030Rows() = default;

Gb18030ToUtf8::Gb18030ToUtf8(std::shared_ptr<Gb18030Rows> rows)
    : converter_("GB18030", "找不到 GB18030 字符集的转换器"),
      shared_(rows ? std::move(rows) : std::make_shared<Gb18030Rows>()) {}

Gb18030ToUtf8::~Gb18030ToUtf8() = default;

// One whole character through ICU; false when ICU finds it invalid.
bool Gb18030ToUtf8::convertOne(const unsigned char* in, std::size_t n, char*& out) {
  UChar units[4];
  UChar* target = units;
  const char* source = reinterpret_cast<const char*>(in);
  UErrorCode err = U_ZERO_ERROR;
  ucnv_reset(converter_.get());
  ucnv_toUnicode(converter_.get(), &target, units + 4, &source, source + n, nullptr, true, &err);
  if (U_FAILURE(err) || source != reinterpret_cast<const char*>(in) + n || target == units) return false;
  for (UChar* u = units; u != target; ++u) {
    char32_t cp = *u;
    if (U16_IS_LEAD(*u) && u + 1 != target && U16_IS_TRAIL(u[1])) {
      cp = U16_GET_SUPPLEMENTARY(*u, u[1]);
      ++u;
    } else if (U16_IS_SURROGATE(*u) || cp == 0) {
      return false;
    }
    appendUtf8(out, cp);
  }
  return true;
}

// The row's pairs go through ICU in one call, or a few when one is invalid:
// one call a pair added about a quarter to the time of decoding a 4 MB
// part. A pair gets an entry only where it alone gave one character of the
// BMP; the others are left to convertOne, which decides each on its own.
const Gb18030Rows::Entry* Gb18030Rows::fill(unsigned char lead) {
  std::lock_guard lock(filling_);
  if (const Entry* filled = rows_[lead].load(std::memory_order_relaxed)) return filled;  // filled meanwhile
  constexpr std::size_t kTrails = 190;  // 0x40 to 0xFE without 0x7F
  char pairs[2 * kTrails];
  std::size_t n = 0;
  for (unsigned t = 0x40; t <= 0xFE; ++t) {
    if (t == 0x7F) continue;
    pairs[n++] = static_cast<char>(lead);
    pairs[n++] = static_cast<char>(t);
  }
  UChar units[2 * kTrails];
  std::int32_t offsets[2 * kTrails];
  auto row = std::make_unique<Entry[]>(256);
  const char* const last = pairs + n;
  for (const char* from = pairs; from < last;) {
    const char* source = from;
    UChar* target = units;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_reset(converter_.get());
    ucnv_toUnicode(converter_.get(), &target, units + 2 * kTrails, &source, last, offsets, true, &err);
    const std::ptrdiff_t made = target - units;
    for (std::ptrdiff_t j = 0; j < made; ++j) {
      const std::int32_t at = offsets[j];
      const bool alone = at >= 0 && at % 2 == 0 && (j == 0 || offsets[j - 1] < at) &&
                         (j + 1 == made || offsets[j + 1] >= at + 2);
      if (!alone || U16_IS_SURROGATE(units[j]) || units[j] == 0) continue;
      Entry& e = row[static_cast<unsigned char>(from[at + 1])];
      char* o = e.bytes;
      appendUtf8(o, units[j]);
      e.length = static_cast<std::uint8_t>(o - e.bytes);
    }
    if (!U_FAILURE(err)) break;
    // ICU stopped inside or just after the pair it found invalid: go on after that pair.
    from += ((source - from - 1) / 2 + 1) * 2;
  }
  markOwnForms(lead, row.get());
  const Entry* filled = row.get();
  owned_[lead] = std::move(row);
  rows_[lead].store(filled, std::memory_order_release);
  return filled;
}

// The row's characters go back through ICU in one call, or a few when one
// has no GB18030 form: a character is its pair's own form when the bytes ICU
// makes of it are that pair. A pair code page 936 lacks is not, so that the
// text holding it is decoded and measured, which notes it.
void Gb18030Rows::markOwnForms(unsigned char lead, Entry* row) {
  constexpr std::size_t kTrails = 190;
  UChar units[kTrails];
  unsigned char trails[kTrails];
  std::size_t n = 0;
  for (unsigned t = 0x40; t <= 0xFE; ++t) {
    const Entry& e = row[t];
    if (e.length < 2) continue;  // none, or ASCII, never a pair's form
    std::size_t at = 0;
    char32_t c = 0;
    if (nextUtf8(reinterpret_cast<const unsigned char*>(e.bytes), e.length, at, c) != Utf8Step::Character ||
        c > 0xFFFF)
      continue;
    units[n] = static_cast<UChar>(c);
    trails[n++] = static_cast<unsigned char>(t);
  }
  char bytes[4 * kTrails];
  std::int32_t offsets[4 * kTrails];
  for (std::size_t from = 0; from < n;) {
    const UChar* source = units + from;
    char* target = bytes;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter_.get());
    ucnv_fromUnicode(converter_.get(), &target, bytes + sizeof bytes, &source, units + n, offsets, true, &err);
    const std::ptrdiff_t made = target - bytes;
    // Each unit's bytes are those whose offset names it, in a run.
    for (std::ptrdiff_t k = 0; k < made;) {
      std::ptrdiff_t end = k + 1;
      while (end < made && offsets[end] == offsets[k]) ++end;
      const std::size_t unit = from + static_cast<std::size_t>(offsets[k]);
      if (offsets[k] >= 0 && end - k == 2 && static_cast<unsigned char>(bytes[k]) == lead &&
          static_cast<unsigned char>(bytes[k + 1]) == trails[unit] && !isOutsideCp936(bytes + k, 2))
        row[trails[unit]].ownForm = true;
      k = end;
    }
    if (!U_FAILURE(err)) break;
    // ICU stopped just after the unit it could not write: go on after it.
    from = std::max(from + 1, static_cast<std::size_t>(source - units));
  }
}

Gb18030ToUtf8::Stop Gb18030ToUtf8::ownForm(const unsigned char* in, std::size_t n, std::size_t& consumed) {
  std::size_t i = 0;
  while (i < n) {
    i += plainAsciiRun(in + i, n - i);
    while (i + 1 < n && in[i] > kEuroByte && in[i] != 0xFF && isTrail(in[i + 1])) {
      if (!entry(in[i], in[i + 1]).ownForm) break;
      i += 2;
    }
    if (i >= n) break;
    const unsigned char c = in[i];
    if (c < 0x80 && c != 0) {
      ++i;
      continue;
    }
    consumed = i;
    const bool cut = c > kEuroByte && c != 0xFF && i + 1 == n;
    return cut ? Stop::NeedMore : Stop::Invalid;
  }
  consumed = n;
  return Stop::Done;
}

Gb18030ToUtf8::Stop Gb18030ToUtf8::decode(const unsigned char* in, std::size_t n, char* out, std::size_t& consumed,
                                          std::size_t& produced) {
  std::size_t i = 0;
  char* o = out;
  singleByteEuros_.clear();
  auto stop = [&](Stop why, std::size_t badLength = 0) {
    consumed = i;
    produced = static_cast<std::size_t>(o - out);
    badBytes_.resize(badLength);  // assign() here draws a false -Wrestrict from GCC 12
    std::memcpy(badBytes_.data(), in + i, badLength);
    return why;
  };
  while (i < n) {
    const std::size_t ascii = plainAsciiRun(in + i, n - i);
    std::memcpy(o, in + i, ascii);
    o += ascii;
    i += ascii;
    // Two-byte characters from the table, one after another: Chinese text.
    while (i + 1 < n && in[i] > kEuroByte && in[i] != 0xFF && isTrail(in[i + 1])) {
      const Entry& e = entry(in[i], in[i + 1]);
      if (!e.length) break;
      std::memcpy(o, e.bytes, 3);  // the room allows the full copy
      o += e.length;
      i += 2;
    }
    if (i >= n) break;
    const unsigned char c = in[i];
    if (c < 0x80) {
      if (c == 0) return stop(Stop::Nul);
      *o++ = static_cast<char>(c);
      ++i;
      continue;
    }
    if (c == kEuroByte) {
      singleByteEuros_.push_back(static_cast<std::size_t>(o - out));
      std::memcpy(o, kEuroUtf8, 3);
      o += 3;
      ++i;
      continue;
    }
    if (c == 0xFF) return stop(Stop::Invalid, 1);
    if (i + 1 >= n) return stop(Stop::NeedMore);
    const unsigned char t = in[i + 1];
    if (isTrail(t)) {  // a pair the table has no character for
      if (!convertOne(in + i, 2, o)) return stop(Stop::Invalid, 2);
      i += 2;
    } else if (isFourByteSecond(t)) {
      if (i + 3 >= n) return stop(Stop::NeedMore);
      if (!convertOne(in + i, 4, o)) return stop(Stop::Invalid, 4);
      i += 4;
    } else {
      return stop(Stop::Invalid, 1);
    }
  }
  return stop(Stop::Done);
}

}  // namespace store::text
