#pragma once
// How many bytes a character takes in a code page: fixed-width fields of code
// page files are counted in bytes, and dBASE widths in GB18030 bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/icu_converter.h"

namespace store {

class EncodedLength {
 public:
  // For an ICU converter name ("GB18030", "windows-950-2000" ...); an error
  // when ICU has no such converter.
  explicit EncodedLength(const std::string& converterName);
  EncodedLength(EncodedLength&&) noexcept;
  EncodedLength& operator=(EncodedLength&&) noexcept;
  ~EncodedLength();

  // Bytes of one Unicode character in the code page; 0 when it has none.
  int ofCharacter(char32_t c);
  // Bytes of well-formed UTF-8 text in the code page, or -1 when a character
  // has none there.
  std::int64_t ofText(std::string_view utf8);

 private:
  IcuConverter converter_;
  std::vector<std::uint8_t> basic_;  // lengths of the Basic Multilingual Plane, 0xFF until asked
};

}  // namespace store
