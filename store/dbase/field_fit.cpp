/*
 * Checks one text value against a field whose type, width and scale are already fixed, and
 * produces the bytes for that field or the reason it can't hold them. The fit method takes UTF-8
 * and branches on the field's type, leaving numbers to fitNumber, which works on the digits as
 * text. The fitGb18030 method lets C and M values through without conversion and hands ASCII
 * values of other types to fit. Results go into strings the caller owns, so a pair of buffers can
 * serve many values.
 */
#include "dbase/field_fit.h"

#include "dbase/template_header.h"
#include "support/text_util.h"

namespace store::dbase {
namespace {

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// One accepted spelling of a logical; fit compares the trimmed value with these.
struct Truth {
  std::string_view word;  // ASCII letters in any case
  bool value;
};
// The words receiving systems' files and spreadsheets write a logical as.
constexpr Truth kTruths[] = {{"T", true},     {"Y", true},    {"TRUE", true}, {"YES", true}, {"1", true},
                             {"是", true},    {"F", false},   {"N", false},   {"FALSE", false},
                             {"NO", false},   {"0", false},   {"否", false}};

std::string fieldName(const FieldDescriptor& f) { return "模板字段“" + f.column + "”" + fieldShape(f); }

}  // namespace

// The fields are kept by reference and must outlive this object.
FieldFit::FieldFit(const std::vector<FieldDescriptor>& fields, ValueReading reading)
    : fields_(fields), reading_(std::move(reading)) {}

// Expects a trimmed value. Digits are copied and never pass through a floating-point number, so
// none can change: "-12.5" for scale 2 becomes "-12.50".
bool FieldFit::fitNumber(const FieldDescriptor& f, std::string_view v, std::string& out, std::string& problem) const {
  const bool negative = !v.empty() && v[0] == '-';
  std::size_t at = negative ? 1 : 0;
  const std::size_t wholeStart = at;
  while (at < v.size() && isDigit(v[at])) ++at;
  const std::string_view whole = v.substr(wholeStart, at - wholeStart);
  std::string_view fraction;
  // Digits are required before the decimal symbol and, if there is one, after it: ".5", "5.", "+5"
  // and "1e3" are all refused.
  bool shaped = !whole.empty();
  if (shaped && at < v.size()) {
    shaped = v[at] == reading_.decimalSymbol;
    const std::size_t fractionStart = ++at;
    while (at < v.size() && isDigit(v[at])) ++at;
    fraction = v.substr(fractionStart, at - fractionStart);
    shaped = shaped && !fraction.empty() && at == v.size();
  }
  if (!shaped) {
    problem = "不是数字，不能写入" + fieldName(f);
    return false;
  }
  // "007" is refused, while "0" and "0.5" pass because their whole part is a single digit.
  if (whole.size() > 1 && whole[0] == '0') {
    problem = "有前导零，写入" + fieldName(f) + "会丢失（要保留前导零，模板的这个字段应为 C）";
    return false;
  }
  // Zeros that end the fraction are the same number without them: only a
  // digit that matters would be lost.
  fraction = fraction.substr(0, fraction.find_last_not_of('0') + 1);
  // Here "1.500" counts as one fraction digit and fits scale 1, while "1.25" doesn't. For a
  // fraction of zeros alone, npos + 1 wraps to 0 and leaves it empty.
  if (fraction.size() > static_cast<std::size_t>(f.scale)) {
    problem = "有 " + std::to_string(fraction.size()) + " 位小数，" + fieldName(f) + "只有 " +
              std::to_string(f.scale) + " 位小数（不做舍入）";
    return false;
  }
  const bool zero = whole.find_first_not_of('0') == std::string_view::npos &&
                    fraction.find_first_not_of('0') == std::string_view::npos;
  const bool sign = negative && !zero;  // "-0" is written as 0
  // Width 8 with scale 2 leaves 5 whole digits, or 4 with a minus sign. A narrow field can make
  // this negative, so the message shows at least 0.
  const int room = f.width - (f.scale > 0 ? f.scale + 1 : 0) - (sign ? 1 : 0);
  if (static_cast<int>(whole.size()) > room) {
    problem = "整数部分有 " + std::to_string(whole.size()) + " 位，" + fieldName(f) + "最多容纳 " +
              std::to_string(std::max(room, 0)) + " 位" + (sign ? "（负号占 1 位）" : "");
    return false;
  }
  out.clear();
  if (sign) out += '-';
  out.append(whole);
  if (f.scale > 0) {
    // The field takes a point even when the source text uses another decimal symbol.
    out += '.';
    out.append(fraction);
    out.append(static_cast<std::size_t>(f.scale) - fraction.size(), '0');
  }
  return true;
}

// A null or blank value succeeds with an empty result; the problem text is set only on failure.
bool FieldFit::fit(std::size_t field, std::string_view utf8, bool isNull, std::string& out, std::string& problem) {
  const FieldDescriptor& f = fields_[field];
  out.clear();
  if (isNull) return true;
  switch (f.type) {
    case FieldType::Character:
    case FieldType::Memo: {
      std::string_view text = utf8;
      if (f.type == FieldType::Character) text = characterText(text);
      if (!gb_.encode(text, out)) {
        problem = "不是有效的 UTF-8 文本，无法转换为 GB18030";
        return false;
      }
      // Width is measured after encoding, since byte counts differ: a common Chinese character
      // takes 3 bytes in UTF-8 and 2 in GB18030.
      if (f.type == FieldType::Character && out.size() > static_cast<std::size_t>(f.width)) {
        problem = "长 " + std::to_string(out.size()) + " 字节（GB18030），超过了" + fieldName(f) + "的宽度 " +
                  std::to_string(f.width) + " 字节（不做截断）";
        return false;
      }
      return true;
    }
    case FieldType::Numeric:
    case FieldType::Float: {
      const std::string_view value = trimSpaces(utf8);
      return value.empty() || fitNumber(f, value, out, problem);
    }
    case FieldType::Date: {
      const std::string_view value = trimSpaces(utf8);
      if (value.empty()) return true;
      char iso[10];
      if (!reading_.readDate(value, iso)) {
        problem = "不是日期，不能写入" + fieldName(f);
        return false;
      }
      // Takes year, month and day from YYYY-MM-DD and skips the hyphens.
      out.append(iso, 4).append(iso + 5, 2).append(iso + 8, 2);
      return true;
    }
    case FieldType::Logical: {
      const std::string_view value = trimSpaces(utf8);
      if (value.empty()) return true;
      for (const Truth& truth : kTruths)
        if (equalsIgnoreCase(value, truth.word)) {
          out = truth.value ? "T" : "F";
          return true;
        }
      problem = "不是逻辑值（T、F、Y、N、TRUE、FALSE、YES、NO、1、0、是、否，字母不分大小写），不能写入" + fieldName(f);
      return false;
    }
  }
  return true;
}

// For C and M fields the result is a view of the input, which must stay alive as long as the view
// is used; for the others it views scratch.
bool FieldFit::fitGb18030(std::size_t field, std::string_view gb, bool isNull, std::string& scratch,
                          std::string_view& out) {
  const FieldDescriptor& f = fields_[field];
  if (isNull) {
    out = {};
    return true;
  }
  // No byte of a two- or four-byte GB18030 character is a space: the text
  // ends where its decoded form would.
  if (f.type == FieldType::Character) gb = characterText(gb);
  if (f.type == FieldType::Character || f.type == FieldType::Memo) {
    out = gb;
    return f.type == FieldType::Memo || gb.size() <= static_cast<std::size_t>(f.width);
  }
  std::string problem;
  // ASCII reads the same in both encodings, so fit can take these bytes as UTF-8. Its problem text
  // is dropped here.
  if (!isAscii(gb) || !fit(field, gb, false, scratch, problem)) return false;
  out = scratch;
  return true;
}

}  // namespace store::dbase
