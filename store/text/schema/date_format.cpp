/*
 * Turns a date pattern into a list of pieces, each a literal or a run of digits with a least and a
 * greatest count, and reads values by walking that list once from left to right. compile() refuses
 * a pattern that such a walk could not split, so read() never has to back up. The result has year,
 * month and day in a fixed order and width, whatever order the pattern had.
 */
#include "text/schema/date_format.h"

#include "error.h"
#include "support/calendar.h"
#include "support/text_util.h"

namespace store::text {
namespace {

bool isLetter(char c) noexcept { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }
char lower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::string twoDigits(int n) { return std::string{static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)}; }

}  // namespace

DateFormat DateFormat::compile(std::string_view pattern) {
  const std::string shown = "日期格式“" + std::string(pattern) + "”";
  DateFormat format;
  bool seen[3] = {false, false, false};
  std::size_t i = 0;
  while (i < pattern.size()) {
    char c = lower(pattern[i]);
    if (!isLetter(c)) {
      // A literal digit could be swallowed by the part before it: with "m1" the value "11" would
      // give both digits to the month.
      if (isDigit(c)) throw Error(shown + "中不能有数字");
      // The bytes of a character such as 年 are not ASCII letters, so they gather here one by one
      // into a single literal piece.
      if (format.pieces_.empty() || format.pieces_.back().part != Part::Literal) format.pieces_.push_back({});
      format.pieces_.back().literal += pattern[i++];
      continue;
    }
    std::size_t run = 1;
    while (i + run < pattern.size() && lower(pattern[i + run]) == c) ++run;
    Piece piece;
    if (c == 'y' && run == 4) {
      piece = {Part::Year, 4, 4, {}};
    } else if (c == 'y') {
      throw Error(shown + "的年份须写作 yyyy（两位年份分不清世纪）");
    } else if ((c == 'm' || c == 'd') && run <= 2) {
      piece = {c == 'm' ? Part::Month : Part::Day, static_cast<int>(run), 2, {}};
    } else if (c == 'm' || c == 'd') {
      throw Error(shown + "不能使用月份或星期的名称");
    } else {
      throw Error(shown + "只能包含年、月、日（yyyy、mm、dd），日期列不保存时间");
    }
    auto index = static_cast<std::size_t>(piece.part);
    if (seen[index]) throw Error(shown + "中年、月、日各只能出现一次");
    seen[index] = true;
    // A part of one or two digits must be followed by a literal or end the pattern. "d/m/yyyy" and
    // "yyyymmd" pass; "dmyyyy" fails, as "1112024" could be split in two ways.
    if (!format.pieces_.empty()) {
      const Piece& before = format.pieces_.back();
      if (before.part != Part::Literal && before.minDigits != before.maxDigits)
        throw Error(shown + "中一位或两位的部分后面须跟一个分隔符");
    }
    format.pieces_.push_back(piece);
    i += run;
  }
  if (!seen[0] || !seen[1] || !seen[2]) throw Error(shown + "须包含年、月、日（yyyy、mm、dd）");
  return format;
}

std::optional<std::string> DateFormat::read(std::string_view value) const {
  value = trimSpaces(value);
  int parts[3] = {0, 0, 0};
  std::size_t at = 0;
  for (const Piece& piece : pieces_) {
    if (piece.part == Part::Literal) {
      // at never passes value.size(), where substr would throw, because it moves on only after a
      // literal has matched in full.
      if (value.substr(at, piece.literal.size()) != piece.literal) return std::nullopt;
      at += piece.literal.size();
      continue;
    }
    int digits = 0, number = 0;
    while (digits < piece.maxDigits && at < value.size() && isDigit(value[at])) {
      number = number * 10 + (value[at++] - '0');
      ++digits;
    }
    if (digits < piece.minDigits) return std::nullopt;
    parts[static_cast<std::size_t>(piece.part)] = number;
  }
  // Anything left over, such as a time after the date, refuses the value.
  if (at != value.size()) return std::nullopt;
  auto [year, month, day] = parts;
  if (!isCalendarDate(year, month, day)) return std::nullopt;
  std::string out = std::to_string(year);
  // The year was read from exactly four digits, so it prints as one to four characters and the
  // subtraction cannot wrap: "0987" becomes 987 and is padded back.
  out.insert(0, 4 - out.size(), '0');
  return out + "-" + twoDigits(month) + "-" + twoDigits(day);
}

}  // namespace store::text
