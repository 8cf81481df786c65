#pragma once
// UTF-8 -> GB18030 (the superset of code page 936, so no character is lost),
// and cutting GB18030 text only at character boundaries.

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

struct UConverter;

namespace store {

class Gb18030 {
 public:
  // An error when ICU has no GB18030 converter.
  Gb18030();
  Gb18030(Gb18030&&) noexcept = default;
  Gb18030& operator=(Gb18030&&) noexcept = default;
  ~Gb18030();

  // Appends the GB18030 form of utf8 to out; false (out unchanged) when
  // utf8 is not well-formed UTF-8.
  bool encode(std::string_view utf8, std::string& out);
  // Replaces out with the UTF-16 form of GB18030 bytes; false when they are not valid.
  bool decode(std::string_view gb, std::u16string& out);

 private:
  struct Closer {
    void operator()(UConverter* c) const noexcept;
  };
  std::unique_ptr<UConverter, Closer> converter_;
  std::u16string wide_;  // reused between calls
};

// The longest prefix of GB18030 text that is at most maxBytes long and ends
// at a character boundary.
std::size_t gb18030Cut(std::string_view gb, std::size_t maxBytes) noexcept;

}  // namespace store
