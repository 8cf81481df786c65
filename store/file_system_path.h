#pragma once
// Paths are UTF-8 inside the program. These are the only ways between them
// and the system's own form: on Windows that is UTF-16, and mingw's
// std::filesystem::path(std::string) would take UTF-8 bytes one by one as
// characters of the ANSI code page, so a Chinese name never reaches the
// system whole. Never build a std::filesystem::path from a std::string
// directly.

#include <filesystem>
#include <string>
#include <string_view>

namespace store::fs {

std::filesystem::path nativePath(std::string_view utf8);
std::string utf8Path(const std::filesystem::path& path);

#ifdef _WIN32
// UTF-8 <-> UTF-16 for the W functions. An invalid sequence is replaced
// (U+FFFD), so the call fails naming a file that cannot exist.
std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view wide);
#endif

}  // namespace store::fs
