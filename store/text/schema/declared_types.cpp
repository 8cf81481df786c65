#include "declared_types.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "error.h"
#include "text_util.h"

namespace store::text {
namespace {

constexpr int kMaxCharacterBytes = 254;  // the widest dBASE character field

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

struct Truth {
  std::string_view word;
  bool value;
};
constexpr Truth kTruths[] = {{"true", true}, {"yes", true}, {"1", true},  {"-1", true}, {"t", true}, {"y", true},
                             {"false", false}, {"no", false}, {"0", false}, {"f", false}, {"n", false}};

// "+12", "-0012" as a whole number; false for anything else or an overflow.
bool readInteger(std::string_view s, std::int64_t& out) noexcept {
  bool negative = !s.empty() && s[0] == '-';
  if (!s.empty() && (s[0] == '-' || s[0] == '+')) s.remove_prefix(1);
  if (s.empty() || !isDigit(s[0])) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  if (ec != std::errc() || end != s.data() + s.size()) return false;
  if (negative) out = -out;
  return true;
}

std::int64_t unitsIn(std::string_view utf8) noexcept {
  std::int64_t n = 0;
  for (char c : utf8) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

}  // namespace

DeclaredTypes::DeclaredTypes(const TextFormat& format, std::string path)
    : columns_(format.columns),
      dateTimeFormat_(format.dateTimeFormat),
      decimalSymbol_(format.decimalSymbol),
      path_(std::move(path)),
      widest_(format.columns.size(), 0) {
  if (!dateTimeFormat_.empty()) dateFormat_ = DateFormat::compile(dateTimeFormat_);
}

bool DeclaredTypes::read(const DeclaredColumn& column, const FieldView& field, StoredValue& out) const {
  out.kind = StoredValue::Kind::Null;
  if (field.isNull()) return true;
  const std::string_view value = trimSpaces(field.text);
  switch (column.type->kind) {
    case ColumnKind::Logical:
      for (const Truth& truth : kTruths)
        if (equalsIgnoreCase(value, truth.word)) {
          out.kind = StoredValue::Kind::Integer;
          out.integer = truth.value ? 1 : 0;
          return true;
        }
      return false;
    case ColumnKind::Integer:
      out.kind = StoredValue::Kind::Integer;
      return readInteger(value, out.integer) && out.integer >= column.minimum && out.integer <= column.maximum;
    case ColumnKind::Decimal:
    case ColumnKind::Double: {
      scratch_.clear();
      int integerDigits = 0, fractionDigits = 0;  // integer digits counted from the first that is not 0
      bool point = false, digits = false, exponent = false;
      for (std::size_t i = 0; i < value.size(); ++i) {
        char c = value[i];
        if (c == decimalSymbol_ && !point && !exponent) {
          point = true;
          scratch_ += '.';
          continue;
        }
        if (c == '.' && decimalSymbol_ != '.') return false;  // a thousands mark, or a wrong point
        if (isDigit(c)) {
          digits = true;
          if (exponent) {
          } else if (point) {
            ++fractionDigits;
          } else if (integerDigits || c != '0') {
            ++integerDigits;
          }
        } else if ((c == 'e' || c == 'E') && column.type->kind == ColumnKind::Double && digits && !exponent) {
          exponent = true;
        } else if (!((c == '-' || c == '+') && (i == 0 || exponent))) {
          return false;
        }
        if (c != '+') scratch_ += c;
      }
      if (!digits) return false;
      if (column.type->kind == ColumnKind::Decimal &&
          (fractionDigits > column.type->scale || integerDigits > column.type->precision - column.type->scale))
        return false;
      auto [end, ec] = std::from_chars(scratch_.data(), scratch_.data() + scratch_.size(), out.real);
      out.kind = StoredValue::Kind::Real;
      return ec == std::errc() && end == scratch_.data() + scratch_.size() && std::isfinite(out.real);
    }
    case ColumnKind::Date: {
      out.kind = StoredValue::Kind::Text;
      out.text = std::string_view(out.date, sizeof out.date);
      if (!dateFormat_) return normaliseDate(value, out.date);
      std::optional<std::string> date = dateFormat_->read(value);
      if (date) date->copy(out.date, sizeof out.date);
      return date.has_value();
    }
    case ColumnKind::Text:
    case ColumnKind::Memo:
      out.kind = StoredValue::Kind::Text;
      out.text = field.text;
      return true;
  }
  return false;
}

std::string DeclaredTypes::expectation(const DeclaredColumn& column) const {
  const std::string point = std::string("小数点为“") + decimalSymbol_ + "”";
  switch (column.type->kind) {
    case ColumnKind::Logical: return "须是 True/False、Yes/No 或 1/0";
    case ColumnKind::Integer:
      return "须是 " + std::to_string(column.minimum) + " 到 " + std::to_string(column.maximum) + " 之间的整数";
    case ColumnKind::Decimal:
      return "须是整数部分最多 " + std::to_string(column.type->precision - column.type->scale) + " 位、小数最多 " +
             std::to_string(column.type->scale) + " 位的金额，" + point;
    case ColumnKind::Double: return "须是数字，" + point;
    case ColumnKind::Date:
      return dateFormat_ ? "须是按 " + dateTimeFormat_ + " 书写的真实日期" : "须是写作 YYYY-MM-DD 或 YYYY/MM/DD 的真实日期";
    case ColumnKind::Text:
    case ColumnKind::Memo: break;
  }
  return {};
}

void DeclaredTypes::check(std::size_t index, const FieldView& field, std::int64_t record, std::int64_t line,
                          const Charset& charset) {
  const DeclaredColumn& column = columns_[index];
  if (!column.type) return;
  auto misfit = [&](const std::string& why) {
    throw FileError(path_,
                    "第 " + std::to_string(record) + " 条记录：列“" + column.name + "”的值不符合 Schema.ini 声明的类型 " +
                        column.typeName + "，" + why,
                    line,
                    static_cast<std::int64_t>(index + 1), std::string(field.text));
  };
  StoredValue value;
  if (!read(column, field, value)) misfit(expectation(column));
  if (column.type->kind != ColumnKind::Text || column.width == 0 || field.isNull()) return;

  if (!gb18030_) gb18030_.emplace("GB18030");
  const std::int64_t gbBytes = gb18030_->ofText(field.text);
  std::int64_t units = gbBytes;
  if (charset.kind == Charset::Kind::Other) {
    if (!codePage_) codePage_.emplace(charset.converterName);
    units = codePage_->ofText(field.text);
  } else if (charset.kind != Charset::Kind::Gb18030) {
    units = unitsIn(field.text);
  }
  const bool countsBytes = charset.kind == Charset::Kind::Gb18030 || charset.kind == Charset::Kind::Other;
  if (units > column.width)
    misfit("长度 " + std::to_string(units) + (countsBytes ? " 字节" : " 个字符") + "，超过了宽度 " +
           std::to_string(column.width));
  if (gbBytes > kMaxCharacterBytes)
    misfit("在 dBASE 文件中占 " + std::to_string(gbBytes) + " 字节，超过了字符字段最多 " +
           std::to_string(kMaxCharacterBytes) + " 字节（更长的文字请用 Memo）");
  widest_[index] = std::max(widest_[index], gbBytes);
}

void DeclaredTypes::absorb(const DeclaredTypes& other) {
  for (std::size_t i = 0; i < widest_.size() && i < other.widest_.size(); ++i)
    widest_[i] = std::max(widest_[i], other.widest_[i]);
}

ColumnType DeclaredTypes::typeOf(std::size_t index) const {
  ColumnType type = *columns_[index].type;
  if (type.kind == ColumnKind::Text && type.width > 0)
    type.width = static_cast<int>(std::max<std::int64_t>(type.width, widest_[index]));
  return type;
}

bool DeclaredTypes::convert(std::size_t index, const FieldView& field, StoredValue& out) const {
  return read(columns_[index], field, out);
}

}  // namespace store::text
