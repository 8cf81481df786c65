/*
 * Derives a table name from a file's name part and refuses names or folders that cannot be used.
 * tableNameOf only strips text and may return something empty or unusable, so its result still has
 * to pass requireAcceptableNames, which tests the table before the folder and throws on the first
 * refusal.
 */
#include "import_names.h"

#include <unicode/uchar.h>
#include <unicode/utf8.h>

#include "error.h"
#include "support/text_util.h"

namespace store {
namespace {

// Removes every occurrence of `what` from `text`, scanning left to right.
std::string removeAll(std::string_view text, std::string_view what) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (text.substr(i, what.size()) == what) {
      i += what.size();
    } else {
      out += text[i++];
    }
  }
  return out;
}

}  // namespace

std::string trimmed(std::string_view text) { return std::string(trimBlanks(text)); }

std::string tableNameOf(std::string_view namePart) {
  // Neither pass rescans what it has joined: "a.t.txtxt" becomes "a.txt", which
  // isAcceptableTableName then refuses for its dot.
  return removeAll(removeAll(namePart, ".txt"), ".TXT");
}

bool isAcceptableTableName(std::string_view name) {
  if (name.empty()) return false;
  const auto* s = reinterpret_cast<const uint8_t*>(name.data());
  int32_t length = static_cast<int32_t>(name.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // U8_NEXT moves i past the whole sequence, so the loop needs no increment.
    U8_NEXT(s, i, length, c);
    if (c < 0) return false;  // not UTF-8
    if (c != '_' && !u_isalpha(c) && !u_isdigit(c)) return false;
  }
  return true;
}

bool isAcceptableFolder(std::string_view folder) {
  return folder.find_first_of("';]") == std::string_view::npos;
}

void requireAcceptableNames(const std::string& file, std::string_view table, std::string_view folder) {
  if (!isAcceptableTableName(table))
    throw FileError(file, "表名“" + std::string(table) +
                              "”不可用：文件名去掉“.txt”后不能为空，且只能由字母、数字和下划线组成");
  if (!isAcceptableFolder(folder)) throw FileError(file, "所在文件夹含有撇号、分号或右方括号（' ; ]），无法转换");
}

}  // namespace store
