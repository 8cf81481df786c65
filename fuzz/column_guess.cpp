// ColumnGuess over any column of values: the type decided from every
// value must take every one of them, and store each without loss. Integers
// print back as written, decimals as written at the column's scale, dates as
// the same calendar day, texts byte for byte.
//
// Input: values separated by LF; a value starting with 0x01 counts as quoted.

#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/column_guess.h"
#include "column_type.h"
#include "memory_file.h"
#include "support/text_util.h"
#include "support/utf8.h"

using namespace store;
using namespace store::text;
using fuzzing::require;

namespace {

// "12.5" at scale 3 reads "12.500"; "-0.5" stays "-0.500".
std::string atScale(std::string_view number, int scale) {
  std::string text(number);
  std::size_t point = text.find('.');
  int have = point == std::string::npos ? 0 : static_cast<int>(text.size() - point - 1);
  if (point == std::string::npos && scale > 0) text += '.';
  text.append(static_cast<std::size_t>(scale - have), '0');
  return text;
}

// Year, month and day of a date written with any one-character separators.
std::array<int, 3> dayOf(std::string_view date) {
  std::array<int, 3> v{-1, -1, -1};
  std::size_t at = 0;
  for (int& part : v) {
    auto [end, ec] = std::from_chars(date.data() + at, date.data() + date.size(), part);
    if (ec != std::errc()) return {-1, -1, -1};
    at = static_cast<std::size_t>(end - date.data()) + 1;
  }
  return v;
}

bool allZero(std::string_view number) { return number.find_first_not_of("-0.") == std::string_view::npos; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  std::vector<FieldView> fields;
  for (std::size_t at = 0; at <= input.size();) {
    std::size_t end = input.find('\n', at);
    if (end == std::string_view::npos) end = input.size();
    std::string_view value = input.substr(at, end - at);
    bool quoted = !value.empty() && value[0] == '\x01';
    if (quoted) value.remove_prefix(1);
    if (isValidUtf8(value)) fields.push_back(FieldView{value, quoted});
    at = end + 1;
  }
  ColumnGuess guess;
  for (const FieldView& f : fields) guess.observe(f);
  const ColumnType type = guess.decide();

  for (const FieldView& f : fields) {
    StoredValue stored;
    require(convertValue(type, f, stored));
    if (f.isNull()) {
      require(stored.kind == StoredValue::Kind::Null);
      continue;
    }
    std::string_view trimmed = trimSpaces(f.text);
    switch (type.kind) {
      case ColumnKind::Integer:
        require(stored.kind == StoredValue::Kind::Integer);
        require(std::to_string(stored.integer) == trimmed || (trimmed == "-0" && stored.integer == 0));
        // The direct route writes a decided integer from its text too.
        for (int scale : {0, 2}) {
          std::string fromText, printed;
          require(fitsNumber(type, trimmed) && decidedNumberText(type, trimmed, scale, fromText) &&
                  fromText == formatInteger(stored.integer, scale, printed));
        }
        break;
      case ColumnKind::Decimal: {
        require(stored.kind == StoredValue::Kind::Real && type.scale >= 0 && type.precision <= kMaxDecimalDigits);
        std::string printed = formatDecimal(stored.real, type.scale);
        // A negative zero reads back as zero: the same number.
        require(printed == atScale(trimmed, type.scale) || (allZero(trimmed) && allZero(printed)));
        // The direct route writes a decided decimal from its text: the same bytes, at any scale.
        std::string fromText;
        require(fitsNumber(type, trimmed) && decidedNumberText(type, trimmed, type.scale, fromText) &&
                fromText == printed);
        require(decidedNumberText(type, trimmed, 0, fromText) && fromText == formatDecimal(stored.real, 0));
        break;
      }
      case ColumnKind::Date:
        require(stored.kind == StoredValue::Kind::Text && stored.text.size() == 10);
        require(dayOf(stored.text) == dayOf(trimmed));
        break;
      default:
        require(type.kind == ColumnKind::Text && stored.kind == StoredValue::Kind::Text && stored.text == f.text);
    }
  }
  return 0;
}
