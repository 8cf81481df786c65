#include "text/utf8_trial.h"

#include <algorithm>
#include <vector>

#include "file_system.h"
#include "text/text_decoder.h"
#include "support/utf8.h"

namespace store::text {

Utf8Break firstUtf8Break(fs::File& file) {
  constexpr std::size_t kBlock = std::size_t{64} << 10;
  constexpr std::size_t kShown = 4;
  std::vector<unsigned char> bytes(kBlock + kShown);
  Utf8Break found;
  std::size_t kept = 0;
  std::int64_t at = 0;
  for (;;) {
    const std::size_t n = file.readAt(bytes.data() + kept, kBlock, at);
    at += static_cast<std::int64_t>(n);
    const std::size_t size = kept + n;
    std::size_t i = 0;
    char32_t c = 0;
    while (i < size) {
      const unsigned char b = bytes[i];
      if (b < 0x80) {
        found.line += b == '\n';
        ++i;
        continue;
      }
      const std::size_t from = i;
      const Utf8Step step = nextUtf8(bytes.data(), size, i, c);
      if (step == Utf8Step::Character) {
        ++found.multiByte;
        continue;
      }
      if (step == Utf8Step::Incomplete && n > 0) break;  // the next block may finish it
      // The bytes shown are read again, so a fault at a block's end shows those after it too.
      char shown[kShown];
      const std::size_t count = file.readAt(shown, kShown, at - static_cast<std::int64_t>(size - from));
      found.bytes = hexBytes(shown, count);
      return found;
    }
    if (n == 0) return found;  // all of it is UTF-8, which the trial would not have refused
    kept = size - i;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(size),
              bytes.begin());
  }
}

void throwNotGb18030Either(const FileError& e, const Utf8Break& at) {
  if (!e.problem().starts_with(kUndecodableGb18030) || at.bytes.empty()) throw e;
  throw FileError(e.file(),
                  e.problem() + "；按 UTF-8 读也不行：第 " + std::to_string(at.line) + " 行的字节 " + at.bytes +
                      " 不是 UTF-8",
                  e.line(), e.column(), e.value());
}

}  // namespace store::text
