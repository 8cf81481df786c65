#pragma once
// What follows when a file with no byte order mark, read as UTF-8 on trial,
// turns out not to be: GB18030, unless most of it plainly is UTF-8 (files
// joined from two systems), which read as GB18030 would come out garbled
// throughout without an error.

#include <cstdint>
#include <string>

#include "error.h"

namespace store::fs {
class File;
}

namespace store::text {

// Where a file first stops being UTF-8.
struct Utf8Break {
  std::int64_t line = 1;       // the line of the first byte that is not UTF-8
  std::string bytes;           // it and up to three after it, as hexBytes names them
  std::int64_t multiByte = 0;  // well-formed characters of two or more bytes before it
};

// So many well-formed multi-byte characters before the first fault that the
// file was written as UTF-8: GBK text meets one of them now and then by
// chance, a run of eight about once in a million files.
inline constexpr std::int64_t kMostlyUtf8 = 8;

// Reads the file from its start to its first byte that is not UTF-8 (a
// character cut by the file's end counts as one).
Utf8Break firstUtf8Break(fs::File& file);

// e again, naming also where UTF-8 failed when e is about bytes GB18030
// cannot decode.
[[noreturn]] void throwNotGb18030Either(const FileError& e, const Utf8Break& at);

// For a file the trial found is not UTF-8: an error naming the first line
// and bytes that are not when the file is mostly UTF-8; otherwise what
// readAsGb18030 returns, where a GB18030 decoding error also names where
// UTF-8 failed.
template <typename Read>
auto afterUtf8Trial(fs::File& file, const std::string& path, Read&& readAsGb18030) {
  const Utf8Break at = firstUtf8Break(file);
  if (at.multiByte >= kMostlyUtf8) throw FileError(path, "文件是 UTF-8 编码，但第 " + std::to_string(at.line) +
                                                             " 行不是：从字节 " + at.bytes +
                                                             " 起不是 UTF-8（可能是把另一种编码的文件拼接了进来）。"
                                                             "请把整个文件存为同一种编码后再导入");
  try {
    return readAsGb18030();
  } catch (const FileError& e) {
    throwNotGb18030Either(e, at);
  }
}

}  // namespace store::text
