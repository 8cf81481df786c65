/*
 * Converts names in both directions by a sizing call and then a filling call on Windows, and hands
 * the bytes through unchanged elsewhere, so only there can a malformed name come back different.
 */
#include "file_system_path.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace store::fs {

#ifdef _WIN32

std::wstring wide(std::string_view utf8) {
  // The system call rejects a length of zero, so empty text is answered here.
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  // An explicit length means no terminator is counted: "中.dbf" is 7 bytes and gives n = 5.
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, out.data(), n);
  return out;
}

std::string utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  // An unpaired surrogate becomes U+FFFD, so such a name does not survive the round trip.
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
  return out;
}

std::filesystem::path nativePath(std::string_view text) { return std::filesystem::path(wide(text)); }
std::string utf8Path(const std::filesystem::path& path) { return utf8(path.native()); }

#else

// The system takes a name's bytes as they are (a name need not be UTF-8).
std::filesystem::path nativePath(std::string_view text) { return std::filesystem::path(std::string(text)); }
std::string utf8Path(const std::filesystem::path& path) { return path.native(); }

#endif

}  // namespace store::fs
