#include "text/schema/schema_ini.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <charconv>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_set>

#include "text/schema/date_format.h"
#include "error.h"
#include "file_system.h"
#include "file_system_path.h"
#include "support/gb18030.h"
#include "text/line_breaks.h"
#include "text/schema/schema_entries.h"
#include "text/text_decoder.h"
#include "support/text_util.h"

namespace store::text {
namespace {

using schema::fail;
using schema::Place;

constexpr std::string_view kSchemaName = "Schema.ini";
constexpr std::int64_t kMaxSchemaBytes = 16 * 1024 * 1024;  // far beyond any real Schema.ini

// Keys the engine these files come from knows, which do not change what a
// value is: they shape how it prints, or (the currency signs) they would make
// a value fit that otherwise fails loudly as a misfit.
constexpr std::string_view kIgnoredKeys[] = {
    "maxscanrows",   "numberdigits",      "numberleadingzeros",     "currencysymbol",
    "currencyposformat", "currencydigits", "currencynegformat", "currencythousandsymbol",
    "currencydecimalsymbol",
};

struct Line {
  std::int64_t number;  // 1-based
  std::string text;     // UTF-8, without its line break
};

bool equalsFolded(std::string_view a, std::string_view b) {
  auto ua = icu::UnicodeString::fromUTF8(icu::StringPiece(a.data(), static_cast<std::int32_t>(a.size())));
  auto ub = icu::UnicodeString::fromUTF8(icu::StringPiece(b.data(), static_cast<std::int32_t>(b.size())));
  return ua.caseCompare(ub, U_FOLD_CASE_DEFAULT) == 0;
}

// A name as equalsFolded compares it: names equal so have equal keys.
std::string foldedKey(std::string_view name) {
  auto text = icu::UnicodeString::fromUTF8(icu::StringPiece(name.data(), static_cast<std::int32_t>(name.size())));
  std::string key;
  text.foldCase(U_FOLD_CASE_DEFAULT).toUTF8String(key);
  return key;
}

// The Schema.ini of the folder, whatever the case of its name. Two files whose
// names differ only in case are an error: either could be the one meant.
std::optional<std::string> locate(const std::string& folder) {
  std::error_code ec;
  std::filesystem::directory_iterator it(fs::nativePath(folder.empty() ? "." : folder), ec);
  std::optional<std::string> found;
  for (; !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    std::string name = fs::utf8Path(it->path().filename());
    if (!equalsIgnoreCase(name, kSchemaName) || !it->is_regular_file(ec)) continue;
    std::string path = fs::joinPath(folder, name);
    if (found) throw FileError(path, "与“" + *found + "”同名（只差大小写），无法确定用哪一个");
    found = path;
  }
  return found;
}

// Splits UTF-8 text at CR LF, LF or CR and keeps each line, numbered from 1.
std::vector<Line> splitLines(std::string_view text) {
  std::vector<Line> lines;
  std::int64_t number = 1;
  std::size_t start = 0;
  LineBreaks breaks;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!isLineBreak(text[i])) {
      breaks.other();
      continue;
    }
    if (breaks.ended(text[i])) lines.push_back({number++, std::string(text.substr(start, i - start))});
    start = i + 1;
  }
  lines.push_back({number, std::string(text.substr(start))});
  return lines;
}

// The line at the end of text: one more than the line breaks in it.
std::int64_t lineAtEnd(std::string_view text) {
  std::int64_t line = 1;
  LineBreaks breaks;
  for (char c : text) {
    if (!isLineBreak(c)) breaks.other();
    else if (breaks.ended(c)) ++line;
  }
  return line;
}

// The whole file as UTF-8 through the Text driver's own decoder, so a
// Schema.ini is read in exactly the encodings its text files are.
std::string decodeAll(fs::File& file, const Charset& charset, const std::string& path) {
  file.seek(0);
  TextDecoder decoder(file, charset);
  std::string text;
  try {
    for (std::string_view piece = decoder.next(); !piece.empty(); piece = decoder.next()) text += piece;
  } catch (const DecodeFault& fault) {
    throw FileError(path, fault.what(), lineAtEnd(text));
  }
  return text;
}

// The file's lines as UTF-8: a byte order mark decides, else valid UTF-8,
// else GB18030. Bytes that are not text are an error naming the line.
std::vector<Line> readLines(const std::string& path) {
  fs::File file = fs::File::openForReading(path);
  std::int64_t size = file.size();
  if (size > kMaxSchemaBytes) throw FileError(path, "文件太大，不像是 Schema.ini");
  std::string bytes(static_cast<std::size_t>(size), '\0');
  bytes.resize(file.read(bytes.data(), bytes.size()));
  const bool utf16 = bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
  if (!utf16 && bytes.find('\0') != std::string::npos) throw FileError(path, "含有 NUL 字节，不是文本文件");
  try {
    return splitLines(decodeAll(file, Charset{}, path));
  } catch (const NotUtf8&) {
    return splitLines(decodeAll(file, Charset{Charset::Kind::Gb18030, {}}, path));
  }
}

struct Entry {
  std::int64_t line;
  std::string key;      // lower case
  std::string written;  // the key as the file writes it, for messages
  std::string value;    // spaces around it removed
};

struct Section {
  std::int64_t line = 0;       // the line of its [name]
  std::vector<Entry> entries;  // in the file's order
};

// The entries of the section named `fileName`, or none when there is no such
// section. Lines of other sections are not read, so a fault there cannot stop
// this file's import.
std::optional<Section> sectionFor(const std::vector<Line>& lines, const std::string& fileName,
                                  const std::string& path) {
  std::optional<Section> section;
  bool inside = false;
  for (const Line& line : lines) {
    std::string_view text = trimSpaces(line.text);
    if (text.empty() || text.front() == ';' || text.front() == '#') continue;
    if (text.front() == '[') {
      if (text.back() != ']') fail({path, line.number}, "节名缺少“]”", std::string(text));
      inside = equalsFolded(trimSpaces(text.substr(1, text.size() - 2)), fileName);
      if (inside && section) fail({path, line.number}, "同一个文件的节出现了两次", std::string(text));
      if (inside) section = Section{line.number, {}};
      continue;
    }
    if (!inside) continue;
    auto equals = text.find('=');
    std::string_view key = equals == std::string_view::npos ? std::string_view{} : trimSpaces(text.substr(0, equals));
    if (key.empty()) fail({path, line.number}, "条目须写成“键=值”", std::string(text));
    section->entries.push_back({line.number, toLowerAscii(key), std::string(key),
                                 std::string(trimSpaces(text.substr(equals + 1)))});
  }
  return section;
}

// The N of a "ColN" key, or 0 when the key is not one.
int columnNumber(std::string_view key) {
  if (!key.starts_with("col") || key.size() == 3 || key[3] == '0') return 0;
  int n = 0;
  auto [end, ec] = std::from_chars(key.data() + 3, key.data() + key.size(), n);
  return ec == std::errc() && end == key.data() + key.size() ? n : 0;
}

void applyFormat(TextFormat& format, std::string_view value, const Place& place) {
  if (equalsIgnoreCase(value, "csvdelimited")) {
    format.delimiter = ',';
  } else if (equalsIgnoreCase(value, "tabdelimited")) {
    format.delimiter = '\t';
  } else if (equalsIgnoreCase(value, "fixedlength")) {
    format.layout = TextFormat::Layout::FixedLength;
  } else if (value.size() >= 11 && equalsIgnoreCase(value.substr(0, 10), "delimited(") && value.back() == ')') {
    std::string_view inner = value.substr(10, value.size() - 11);
    if (inner.size() != 1 || !isAscii(inner))
      fail(place, "Delimited( ) 中须是一个 ASCII 字符", std::string(value));
    if (inner == "\"") fail(place, "双引号不能作分隔符", std::string(value));
    format.delimiter = inner.front();
  } else {
    fail(place, "不认识的格式（可用 CSVDelimited、TabDelimited、Delimited(x)、FixedLength）", std::string(value));
  }
}

char singleAsciiCharacter(std::string_view value, const Place& place, const std::string& what) {
  if (value.size() != 1 || !isAscii(value)) fail(place, what + "须是一个 ASCII 字符", std::string(value));
  return value.front();
}

// Checks that hold between entries: quote and delimiter apart, ColN numbered
// without gaps and named once each, widths where the layout needs them.
void checkWhole(TextFormat& format, const std::map<int, std::pair<std::int64_t, DeclaredColumn>>& columns,
                std::int64_t sectionLine, std::int64_t quoteLine, const std::string& path) {
  int expected = 1;
  std::unordered_set<std::string> names;  // folded: a section may declare thousands of columns
  for (const auto& [n, entry] : columns) {
    const auto& [line, column] = entry;
    if (n != expected) fail({path, line}, "缺少 Col" + std::to_string(expected) + "，列须从 Col1 起连续编号");
    if (!names.insert(foldedKey(column.name)).second) fail({path, line}, "列名重复", column.name);
    if (format.layout == TextFormat::Layout::FixedLength && column.width == 0)
      fail({path, line}, "固定宽度格式的每一列都须给出 Width");
    format.columns.push_back(column);
    ++expected;
  }
  if (format.layout == TextFormat::Layout::FixedLength && format.columns.empty())
    fail({path, sectionLine}, "固定宽度格式须用 Col1=… 给出各列的宽度");
  if (format.layout == TextFormat::Layout::Delimited && format.quote == format.delimiter)
    fail({path, quoteLine}, "文本限定符不能与分隔符相同", std::string(1, format.delimiter));
}

TextFormat interpret(const std::vector<Entry>& entries, std::int64_t sectionLine, const std::string& path) {
  TextFormat format;
  format.schemaPath = path;
  std::map<std::string, std::int64_t> seen;
  std::map<int, std::pair<std::int64_t, DeclaredColumn>> columns;
  std::int64_t quoteLine = sectionLine;
  for (const Entry& entry : entries) {
    Place place{path, entry.line};
    if (!seen.emplace(entry.key, entry.line).second)
      fail(place, "键重复（第 " + std::to_string(seen[entry.key]) + " 行已有）", entry.written);
    const std::string& key = entry.key;
    std::string_view value = entry.value;
    if (int n = columnNumber(key); n > 0) {
      columns.emplace(n, std::make_pair(entry.line, schema::parseColumn(value, place)));
    } else if (key == "format") {
      applyFormat(format, value, place);
      format.formatDeclared = true;
    } else if (key == "colnameheader") {
      if (!equalsIgnoreCase(value, "true") && !equalsIgnoreCase(value, "false"))
        fail(place, "ColNameHeader 须是 True 或 False", entry.value);
      format.header = equalsIgnoreCase(value, "true");
      format.headerDeclared = true;
    } else if (key == "characterset") {
      format.charset = schema::parseCharacterSet(value, place);
      format.charsetDeclared = true;
    } else if (key == "textdelimiter") {
      quoteLine = entry.line;
      if (equalsIgnoreCase(value, "none")) format.quote.reset();
      else format.quote = singleAsciiCharacter(value, place, "TextDelimiter ");
    } else if (key == "datetimeformat") {
      try {
        DateFormat::compile(value);
      } catch (const Error& e) {
        fail(place, e.what());
      }
      format.dateTimeFormat = entry.value;
    } else if (key == "decimalsymbol") {
      char symbol = singleAsciiCharacter(value, place, "DecimalSymbol ");
      if ((symbol >= '0' && symbol <= '9') || symbol == '-' || symbol == '+' || symbol == ' ')
        fail(place, "小数点不能是数字、正负号或空格", entry.value);
      format.decimalSymbol = symbol;
    } else if (key == "maxscanrows") {
      int rows = 0;
      auto [end, ec] = std::from_chars(value.data(), value.data() + value.size(), rows);
      if (value.empty() || ec != std::errc() || end != value.data() + value.size() || rows < 0)
        fail(place, "MaxScanRows 须是不小于 0 的整数", entry.value);
    } else if (std::find(std::begin(kIgnoredKeys), std::end(kIgnoredKeys), key) == std::end(kIgnoredKeys)) {
      fail(place, "不认识的键", entry.written);
    }
  }
  checkWhole(format, columns, sectionLine, quoteLine, path);
  return format;
}

}  // namespace

std::optional<TextFormat> schemaFormatFor(const std::string& folder, const std::string& fileName) {
  std::optional<std::string> path = locate(folder);
  if (!path) return std::nullopt;
  std::vector<Line> lines = readLines(*path);
  std::optional<Section> section = sectionFor(lines, fileName, *path);
  if (!section) return std::nullopt;
  return interpret(section->entries, section->line, *path);
}

}  // namespace store::text
