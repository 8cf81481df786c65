/*
 * Converts one field by its column's declared rule or its planned type, and on success turns whole
 * reals in numeric columns into integers.
 */
#include "text/value_rule.h"

#include <cmath>

#include "text/schema/declared_types.h"
#include "text/text_scan.h"

namespace store::text {

void applyAffinity(const ColumnType& type, StoredValue& value) noexcept {
  const bool numericAffinity = type.kind == ColumnKind::Integer || type.kind == ColumnKind::Decimal ||
                               type.kind == ColumnKind::Date || type.kind == ColumnKind::Logical;
  if (!numericAffinity || value.kind != StoredValue::Kind::Real) return;
  constexpr double kLimit = 9223372036854775808.0;  // 2^63: SQLite keeps only those strictly inside
  const double r = value.real;
  // The negated test also sends NaN back, and the range must hold before the cast, which is
  // undefined outside int64. 2.5 stays a real; 2.0 goes on to become 2.
  if (!(r > -kLimit && r < kLimit) || r != std::trunc(r)) return;
  const auto whole = static_cast<std::int64_t>(r);
  if (whole == INT64_MIN || whole == INT64_MAX) return;
  value.kind = StoredValue::Kind::Integer;
  value.integer = whole;
}

bool storedValue(const DeclaredTypes& declared, const std::vector<ColumnPlan>& plan, std::size_t i,
                 const FieldView& field, StoredValue& value) {
  bool ok;
  if (declared.typesColumn(i)) {
    ok = declared.convert(i, field, value);
  } else {
    value.kind = StoredValue::Kind::Null;
    StoreInto sink{value};
    // tellValue returns true even when a number did not read whole; only sink.read shows that.
    ok = tellValue(plan[i].type, field, sink) && sink.read;
  }
  if (ok) applyAffinity(plan[i].type, value);
  return ok;
}

}  // namespace store::text
