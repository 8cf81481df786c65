/*
 * Turns integers and doubles into text, passing on a scale only when the declared type is Decimal.
 */
#include "dbase/value_text.h"

namespace store::dbase {

std::string_view valueText(const ColumnType& declared, std::int64_t value, std::string& scratch) {
  return formatInteger(value, declared.kind == ColumnKind::Decimal ? declared.scale : 0, scratch);
}

std::string_view valueText(const ColumnType& declared, double value, std::string& scratch) {
  if (declared.kind == ColumnKind::Decimal) return formatDecimal(value, declared.scale, scratch);
  // The returned view refers to scratch, so changing scratch invalidates it.
  scratch = formatShortest(value);
  return scratch;
}

}  // namespace store::dbase
