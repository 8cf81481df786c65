#pragma once
// Texts between the engine's UTF-8 and the UTF-16 the W functions take.

#include <string>
#include <string_view>

namespace ui {

std::wstring wide(std::string_view utf8);
std::string utf8(std::wstring_view text);

}  // namespace ui
