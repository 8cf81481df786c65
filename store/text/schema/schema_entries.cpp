/*
 * Parses two kinds of Schema.ini values: a column's entry, made of a name, an optional type and an
 * optional width, and a character set. parseColumn() works from left to right, with nextToken()
 * cutting each word off the front of the same remaining text. Refusals go through fail(), which
 * throws, so the code after a check can rely on what was checked.
 */
#include "text/schema/schema_entries.h"


#include <array>
#include <charconv>
#include <limits>
#include <memory>

#include "error.h"
#include "support/icu_converter.h"
#include "support/text_util.h"

namespace store::text::schema {
namespace {

constexpr int kMaxFieldWidth = 65535;  // a fixed-width field wider than this is a mistake, not data

// The range is used only for Integer kinds and largest only for Double ones, so the zeros in the
// other rows limit nothing.
struct TypeEntry {
  std::string_view name;
  ColumnKind kind;
  std::int64_t minimum;  // Integer kinds: the declared type's range
  std::int64_t maximum;
  double largest = 0;    // Single, Double: the greatest magnitude the declared type holds
};

// The Schema.ini types with their synonyms; Integer is the 16-bit Short, as in
// the engine these files were written for.
constexpr std::array kTypes = {
    TypeEntry{"bit", ColumnKind::Logical, 0, 0},
    TypeEntry{"byte", ColumnKind::Integer, 0, 255},
    TypeEntry{"short", ColumnKind::Integer, -32768, 32767},
    TypeEntry{"integer", ColumnKind::Integer, -32768, 32767},
    TypeEntry{"long", ColumnKind::Integer, std::numeric_limits<std::int32_t>::min(),
              std::numeric_limits<std::int32_t>::max()},
    TypeEntry{"currency", ColumnKind::Decimal, 0, 0},
    TypeEntry{"single", ColumnKind::Double, 0, 0, std::numeric_limits<float>::max()},
    TypeEntry{"double", ColumnKind::Double, 0, 0, std::numeric_limits<double>::max()},
    TypeEntry{"float", ColumnKind::Double, 0, 0, std::numeric_limits<double>::max()},
    TypeEntry{"datetime", ColumnKind::Date, 0, 0},
    TypeEntry{"date", ColumnKind::Date, 0, 0},
    TypeEntry{"text", ColumnKind::Text, 0, 0},
    TypeEntry{"char", ColumnKind::Text, 0, 0},
    TypeEntry{"memo", ColumnKind::Memo, 0, 0},
    TypeEntry{"longchar", ColumnKind::Memo, 0, 0},
};

// Fifteen digits with four after the point leave eleven before it, so 99999999999.9999 is the
// largest amount accepted.
constexpr int kCurrencyPrecision = 15;  // what a decimal column keeps exactly
constexpr int kCurrencyScale = 4;

// Splits off the next word, or a name in double quotes; empty at the end.
std::string_view nextToken(std::string_view& rest, bool& quoted, const Place& place) {
  // Both rest and the returned token are views into the caller's text, which must outlive them.
  rest = trimSpaces(rest);
  quoted = !rest.empty() && rest.front() == '"';
  if (quoted) {
    // From "Unit Price" Currency, written with those quotes, the token is the two words without
    // quotes. A quote cannot be part of a name, as the next one ends it.
    auto close = rest.find('"', 1);
    if (close == std::string_view::npos) fail(place, "列名的引号没有结束", std::string(rest));
    std::string_view token = rest.substr(1, close - 1);
    rest.remove_prefix(close + 1);
    // A word joined directly to the closing quote is refused rather than taken as the type.
    if (!rest.empty() && rest.front() != ' ' && rest.front() != '\t')
      fail(place, "列名的引号后面须有空格", std::string(rest));
    return token;
  }
  std::size_t end = 0;
  while (end < rest.size() && rest[end] != ' ' && rest[end] != '\t') ++end;
  std::string_view token = rest.substr(0, end);
  rest.remove_prefix(end);
  return token;
}

int parseWidth(std::string_view text, const Place& place) {
  int width = 0;
  // The digits must fill the whole text: "10pt" fails at the p, and so does the empty text left
  // when nothing follows Width. A number too large for int is caught through ec.
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), width);
  if (text.empty() || text.front() == '-' || text.front() == '+' || ec != std::errc() ||
      end != text.data() + text.size() || width < 1 || width > kMaxFieldWidth)
    fail(place, "Width 后面须是 1 到 " + std::to_string(kMaxFieldWidth) + " 之间的整数", std::string(text));
  return width;
}

// Accepts one to five digits without a leading zero, so that only a plain number is put behind the
// converter prefixes: "1252" passes, "01252" does not.
bool isCodePageNumber(std::string_view text) {
  if (text.empty() || text.size() > 5 || text.front() == '0') return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// The canonical ICU name of a converter, or empty when ICU has none by that name.
std::string converterName(const std::string& name) {
  // The canonical name is the same for every alias of a converter, which lets two charsets be
  // compared by name.
  auto converter = IcuConverter::find(name);
  return converter ? converter->canonicalName() : "";
}

}  // namespace

void fail(const Place& place, const std::string& problem, const std::string& value) {
  throw FileError(place.path, problem, place.line, 0, value);
}

DeclaredColumn parseColumn(std::string_view value, const Place& place) {
  DeclaredColumn column;
  std::string_view rest = value;
  bool quoted = false;
  std::string_view name = nextToken(rest, quoted, place);
  // A quoted name made only of blanks is refused as well as a missing one.
  if (trimSpaces(name).empty()) fail(place, "列的条目须以列名开头", std::string(value));
  column.name = std::string(name);

  std::string_view word = nextToken(rest, quoted, place);
  // The type may be left out: a second word of "width" goes straight to the width below, and the
  // column stays untyped.
  if (!word.empty() && !equalsIgnoreCase(word, "width")) {
    const TypeEntry* found = nullptr;
    for (const TypeEntry& type : kTypes)
      if (equalsIgnoreCase(word, type.name)) found = &type;
    if (!found)
      fail(place,
           "不认识的列类型（可用 Bit、Byte、Short、Long、Currency、Single、Double、DateTime、Text、Memo，"
           "或 Char、Float、Integer、LongChar、Date）" +
               std::string(trimSpaces(rest).empty() ? "" : "；含空格的列名须加双引号"),
           std::string(word));
    ColumnType type;
    type.kind = found->kind;
    if (found->kind == ColumnKind::Decimal) {
      type.precision = kCurrencyPrecision;
      type.scale = kCurrencyScale;
    }
    column.type = type;
    // Kept as the entry spells it, since DeclaredTypes shows it in its messages.
    column.typeName = std::string(word);
    column.minimum = found->minimum;
    column.maximum = found->maximum;
    column.largest = found->largest;
    word = nextToken(rest, quoted, place);
  }
  if (!word.empty()) {
    if (!equalsIgnoreCase(word, "width")) fail(place, "列类型后面只能跟 Width 和宽度", std::string(word));
    std::string_view number = nextToken(rest, quoted, place);
    column.width = parseWidth(number, place);
    // Only a Text type takes over the width and its limit. For other types, or none, the width
    // stays in column.width and may go up to kMaxFieldWidth.
    if (column.type && column.type->kind == ColumnKind::Text) {
      if (column.width > kMaxTextWidth)
        fail(place, "Text 列的宽度不能超过 " + std::to_string(kMaxTextWidth) + "（更长的文字请用 Memo）",
             std::string(number));
      column.type->width = column.width;
    }
  }
  if (!trimSpaces(rest).empty()) fail(place, "列的条目末尾有多余的内容", std::string(trimSpaces(rest)));
  return column;
}

Charset parseCharacterSet(std::string_view value, const Place& place) {
  Charset charset;
  // The numbers with a meaning of their own must be matched before the general code page branch,
  // which would accept them too and look for a converter. 936 and 54936 end up as different kinds.
  if (equalsIgnoreCase(value, "ansi") || equalsIgnoreCase(value, "oem") || value == "936") {
    charset.kind = Charset::Kind::Gb18030;
  } else if (value == "54936") {  // GB18030 itself, which has no single byte 0x80
    charset.kind = Charset::Kind::Other;
    charset.converterName = converterName("GB18030");
  } else if (equalsIgnoreCase(value, "unicode") || value == "1200") {
    charset.kind = Charset::Kind::Utf16LE;
  } else if (value == "1201") {
    charset.kind = Charset::Kind::Utf16BE;
  } else if (value == "65001") {
    charset.kind = Charset::Kind::Utf8;
  } else if (isCodePageNumber(value)) {
    std::string number(value);
    // The first prefix ICU knows decides: for 1252 "windows-1252" is tried first, and "cp1252"
    // only when that finds nothing.
    for (const char* prefix : {"windows-", "cp", "ibm-"}) {
      charset.converterName = converterName(prefix + number);
      if (!charset.converterName.empty()) break;
    }
    if (charset.converterName.empty()) fail(place, "不认识的代码页", number);
    charset.kind = Charset::Kind::Other;
  } else {
    fail(place, "不认识的字符集（可用 ANSI、OEM、UNICODE 或代码页编号，如 65001）", std::string(value));
  }
  return charset;
}

}  // namespace store::text::schema
