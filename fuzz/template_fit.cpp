// A receiving system's template (--like) from any header bytes, and any
// values against its fields. The header is read or refused with a FileError,
// never more; a layout it gives is one dBASE IV holds. A value that fits is
// stored exactly: a text gives back itself (less the trailing blanks the
// field pads with anyway), a number the same number (only zeros that end its
// fraction may go), a date a real day, a logical T or F.
//
// Input: two bytes (little-endian) giving the header's length, the header,
// then values separated by LF, each led by a byte choosing its field; a
// line of that byte alone is a null.

#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "support/calendar.h"
#include "text/column_guess.h"
#include "text/schema/date_format.h"
#include "dbase/dbase_format.h"
#include "dbase/dbase_names.h"
#include "error.h"
#include "dbase/field_fit.h"
#include "dbase/field_layout.h"
#include "support/gb18030.h"
#include "memory_file.h"
#include "dbase/template_header.h"
#include "support/text_util.h"

using namespace store;
using namespace store::dbase;
using fuzzing::require;

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

void checkLayout(const TemplateLayout& layout) {
  require(!layout.fields.empty() && layout.fields.size() <= static_cast<std::size_t>(kMaxFields));
  require(layout.notes.size() == layout.fields.size());
  require(recordLength(layout.fields) <= kMaxRecordBytes);
  // No two names a reader matching them without regard to case takes for one.
  Gb18030 gb;
  std::set<std::u16string> names;
  for (const FieldDescriptor& f : layout.fields) {
    require(!f.name.empty() && f.name.size() <= kMaxNameBytes && f.name.find('\0') == std::string::npos);
    require(!f.column.empty());
    require(names.insert(nameKey(f.name, gb)).second);
    switch (f.type) {
      case FieldType::Character: require(f.width >= 1 && f.width <= kMaxCharacterWidth); break;
      case FieldType::Numeric:
      case FieldType::Float:
        require(f.width >= 1 && f.width <= kMaxNumericWidth && (f.scale == 0 || f.scale + 2 <= f.width));
        break;
      case FieldType::Date: require(f.width == kDateWidth); break;
      case FieldType::Logical: require(f.width == kLogicalWidth); break;
      case FieldType::Memo: require(f.width == kMemoWidth); break;
    }
  }
}

// A number's value as its digits: no sign for zero, no leading zeros before
// the point, no zeros ending the fraction, no point without a fraction.
std::string numberForm(std::string_view number, char point) {
  bool negative = !number.empty() && number[0] == '-';
  if (negative) number.remove_prefix(1);
  std::size_t at = number.find(point);
  std::string whole(number.substr(0, at));
  std::string fraction = at == std::string_view::npos ? std::string() : std::string(number.substr(at + 1));
  whole.erase(0, std::min(whole.find_first_not_of('0'), whole.size()));
  fraction.erase(fraction.find_last_not_of('0') + 1);
  if (whole.empty() && fraction.empty()) return "0";
  return (negative ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

void checkFit(const FieldDescriptor& f, std::string_view value, bool isNull, const std::string& out, Gb18030& gb) {
  if (isNull) return require(out.empty());
  const std::string_view trimmed = trimSpaces(value);
  switch (f.type) {
    case FieldType::Character:
    case FieldType::Memo: {
      std::string_view kept = value;
      if (f.type == FieldType::Character) {
        require(out.size() <= static_cast<std::size_t>(f.width));
        kept = kept.substr(0, kept.find_last_not_of(' ') + 1);
      }
      std::string again;
      require(gb.encode(kept, again) && again == out);
      return;
    }
    case FieldType::Numeric:
    case FieldType::Float: {
      if (trimmed.empty()) return require(out.empty());
      require(out.size() <= static_cast<std::size_t>(f.width));
      const std::size_t point = out.find('.');
      require(f.scale == 0 ? point == std::string::npos : out.size() - point - 1 == static_cast<std::size_t>(f.scale));
      require(numberForm(out, '.') == numberForm(trimmed, '.'));
      return;
    }
    case FieldType::Date: {
      if (trimmed.empty()) return require(out.empty());
      require(out.size() == 8 && std::all_of(out.begin(), out.end(), isDigit));
      require(isCalendarDate(std::stoi(out.substr(0, 4)), std::stoi(out.substr(4, 2)), std::stoi(out.substr(6, 2))));
      return;
    }
    case FieldType::Logical: return require(trimmed.empty() ? out.empty() : out == "T" || out == "F");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t headerBytes = std::min<std::size_t>(data[0] | (data[1] << 8), size - 2);
  const std::string_view header(reinterpret_cast<const char*>(data) + 2, headerBytes);
  const std::string_view values(reinterpret_cast<const char*>(data) + 2 + headerBytes, size - 2 - headerBytes);

  std::optional<TemplateLayout> layout;
  {
    fuzzing::MemoryFile file(header);
    try {
      layout = readTemplate(file.path());
    } catch (const FileError&) {
      return 0;  // refused, naming the template
    }
  }
  checkLayout(*layout);

  // As the converter reads a file without DateTimeFormat.
  ValueReading reading;
  reading.readDate = [compact = text::DateFormat::compile("yyyymmdd")](std::string_view value, char (&iso)[10]) {
    if (text::normaliseDate(value, iso)) return true;
    std::optional<std::string> date = compact.read(value);
    if (date) std::copy(date->begin(), date->end(), iso);
    return date.has_value();
  };
  FieldFit fit(layout->fields, reading);
  Gb18030 gb;
  std::string out, problem;
  for (std::size_t at = 0; at < values.size();) {
    std::size_t end = std::min(values.find('\n', at), values.size());
    const std::string_view line = values.substr(at, end - at);
    at = end + 1;
    if (line.empty()) continue;
    const std::size_t field = static_cast<unsigned char>(line[0]) % layout->fields.size();
    const bool isNull = line.size() == 1;
    const std::string_view value = line.substr(1);
    problem.clear();
    if (fit.fit(field, value, isNull, out, problem)) {
      require(problem.empty());
      checkFit(layout->fields[field], value, isNull, out, gb);
    } else {
      require(!problem.empty() && !isNull);
    }
  }
  return 0;
}
