#pragma once
// Small text helpers shared inside the engine.

#include <cstddef>
#include <string>
#include <string_view>

namespace store {

// ASCII case folding only: keywords, keys and file extensions.
bool equalsIgnoreCase(std::string_view a, std::string_view b) noexcept;
std::string toLowerAscii(std::string_view text);
// Leading and trailing ASCII spaces and tabs removed.
std::string_view trimSpaces(std::string_view text) noexcept;
}  // namespace store
