#include "dbase/dbase_names.h"

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <algorithm>
#include <set>

#include "error.h"

namespace store::dbase {
namespace {

std::string cut(const std::string& gbName, std::size_t maxBytes) {
  return gbName.substr(0, gb18030Cut(gbName, maxBytes));
}

}  // namespace

std::u16string nameKey(const std::string& gbName, Gb18030& gb) {
  std::u16string wide;
  if (!gb.decode(gbName, wide)) {
    // Lone low surrogates for the bytes past ASCII: never the key of a name that decodes.
    wide.clear();
    for (const char c : gbName) {
      const auto byte = static_cast<unsigned char>(c);
      wide += byte < 0x80 ? static_cast<char16_t>(byte >= 'A' && byte <= 'Z' ? byte + 32 : byte)
                          : static_cast<char16_t>(0xDC00 + byte);
    }
    return wide;
  }
  std::u16string folded(wide.size() * 3 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  int32_t n = u_strFoldCase(folded.data(), static_cast<int32_t>(folded.size()), wide.data(),
                            static_cast<int32_t>(wide.size()), U_FOLD_CASE_DEFAULT, &status);
  if (U_FAILURE(status)) return wide;
  folded.resize(static_cast<std::size_t>(n));
  return folded;
}

std::vector<std::string> fieldNames(const std::vector<std::string>& columns, Gb18030& gb,
                                    const std::string& file) {
  std::vector<std::string> full(columns.size());
  std::vector<bool> ownName(columns.size(), false);  // the column's whole name, neither cut nor made up
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!gb.encode(columns[i], full[i]))
      throw FileError(file, "列名不是有效的 UTF-8 文本，无法转换为 GB18030", 0,
                      static_cast<std::int64_t>(i + 1));
    // A NUL would end the name early in the descriptor.
    full[i] = full[i].substr(0, full[i].find('\0'));
    ownName[i] = !full[i].empty() && full[i].size() <= kMaxNameBytes;
    if (full[i].empty()) full[i] = "F" + std::to_string(i + 1);
  }

  std::vector<std::string> names(columns.size());
  std::vector<bool> clash(columns.size(), false);
  // Whole names are claimed before cut or made-up ones, so a field is never
  // given another column's exact name; then every name as cut, so a suffix
  // never takes a name a later column keeps.
  std::set<std::u16string> taken;
  for (bool whole : {true, false}) {
    for (std::size_t i = 0; i < columns.size(); ++i) {
      if (ownName[i] != whole) continue;
      names[i] = cut(full[i], kMaxNameBytes);
      clash[i] = !taken.insert(nameKey(names[i], gb)).second;
    }
  }
  for (std::size_t i = 0; i < columns.size(); ++i) {
    if (!clash[i]) continue;
    for (int n = 1;; ++n) {
      std::string suffix = std::to_string(n);
      std::string candidate = cut(full[i], kMaxNameBytes - suffix.size()) + suffix;
      if (taken.insert(nameKey(candidate, gb)).second) {
        names[i] = std::move(candidate);
        break;
      }
    }
  }
  return names;
}

namespace {

std::string utf8Of(const std::u16string& wide) {
  std::string utf8(wide.size() * 3 + 1, '\0');
  int32_t length = 0;
  UErrorCode status = U_ZERO_ERROR;
  u_strToUTF8(utf8.data(), static_cast<int32_t>(utf8.size()), &length, wide.data(), static_cast<int32_t>(wide.size()),
              &status);
  return U_SUCCESS(status) ? utf8.substr(0, static_cast<std::size_t>(length)) : std::string();
}

}  // namespace

// A name as the user reads it: GB18030, the code page these tables are made
// in. Character by character, so that a byte which does not decode is the
// only one escaped.
std::string readableName(const std::string& gbName, Gb18030& gb) {
  std::u16string wide;
  if (gb.decode(gbName, wide)) return utf8Of(wide);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  for (std::size_t at = 0; at < gbName.size();) {
    const std::size_t length = std::min(gb18030CharacterLength(gbName, at), gbName.size() - at);
    const auto c = static_cast<unsigned char>(gbName[at]);
    if (c >= 0x20 && c < 0x7F) {
      shown += static_cast<char>(c);
      ++at;
    } else if (c >= 0x80 && gb.decode(std::string_view(gbName).substr(at, length), wide) && !wide.empty()) {
      shown += utf8Of(wide);
      at += length;
    } else {
      shown += std::string("\\x") + kHex[c >> 4] + kHex[c & 15];
      ++at;
    }
  }
  return shown;
}

}  // namespace store::dbase
