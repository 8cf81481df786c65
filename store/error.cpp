/*
 * Composes a file error's message once, at construction; the error keeps the parts separately too,
 * with the value uncut.
 */
#include "error.h"

namespace store {
namespace {

constexpr std::size_t kShownValueBytes = 80;  // a 100 MB field must not become a 100 MB message

std::string describe(const std::string& file, const std::string& problem, std::int64_t line,
                     std::int64_t column, const std::string& value) {
  std::string text = "文件“" + file + "”";
  if (line > 0) text += "第 " + std::to_string(line) + " 行";
  if (column > 0) text += (line > 0 ? "，第 " : "第 ") + std::to_string(column) + " 列";
  text += "：" + problem;
  if (!value.empty()) text += "（值：“" + shownValue(value) + "”）";
  return text;
}

}  // namespace

std::string shownValue(std::string_view value) {
  if (value.size() <= kShownValueBytes) return std::string(value);
  // The value is longer than 80 bytes here, so value[80] exists. With three-byte characters, bytes
  // 80 and 79 are continuations, so the cut falls back to 78, keeping 26 whole characters.
  std::size_t cut = kShownValueBytes;
  while (cut > 0 && (static_cast<unsigned char>(value[cut]) & 0xC0) == 0x80) --cut;
  return std::string(value.substr(0, cut)) + "…";
}

// The base is initialised first, so describe() reads the strings before the members move them
// away.
FileError::FileError(std::string file, std::string problem, std::int64_t line,
                     std::int64_t column, std::string value)
    : Error(describe(file, problem, line, column, value)),
      file_(std::move(file)),
      problem_(std::move(problem)),
      line_(line),
      column_(column),
      value_(std::move(value)) {}

}  // namespace store
