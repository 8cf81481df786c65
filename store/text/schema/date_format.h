#pragma once
// A date layout a Schema.ini gives with DateTimeFormat=, such as "yyyymmdd",
// "dd/mm/yyyy" or "yyyy年m月d日", and the reading of values by it.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace store::text {

class DateFormat {
 public:
  // The layout of `pattern` (letters y, m, d in any case; every other
  // character but a digit is literal). An error in Chinese when the pattern
  // holds a time, a two-digit year, a month name, misses a part, or places a
  // one-or-two-digit part where its end cannot be told.
  static DateFormat compile(std::string_view pattern);

  // The date as 'YYYY-MM-DD' when `value` (spaces around it aside) is a real
  // calendar date written in this layout; none otherwise.
  std::optional<std::string> read(std::string_view value) const;

 private:
  enum class Part { Year, Month, Day, Literal };
  struct Piece {
    Part part = Part::Literal;
    int minDigits = 0;    // digits the part needs
    int maxDigits = 0;    // digits the part may take
    std::string literal;  // Literal: the exact bytes
  };
  std::vector<Piece> pieces_;
};

}  // namespace store::text
