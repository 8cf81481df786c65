#pragma once
// The one rule for line breaks: CR LF, LF and CR each end a line, so an LF
// right after a CR ends none of its own. Readers feed it what streams past
// and count the lines it says were ended.

namespace store::text {

constexpr bool isLineBreak(char c) noexcept { return c == '\r' || c == '\n'; }

class LineBreaks {
 public:
  // A CR or LF went past: whether it ended a line (false for the LF of a CR LF).
  constexpr bool ended(char c) noexcept {
    const bool ends = c == '\r' || !afterCR_;
    afterCR_ = c == '\r';
    return ends;
  }
  // Anything else went past.
  constexpr void other() noexcept { afterCR_ = false; }

 private:
  bool afterCR_ = false;
};

}  // namespace store::text
