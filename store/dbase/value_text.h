#pragma once
// The text a value takes in a Character or Memo field, in UTF-8: numbers as
// the user reads them in the grid (decimals with at least their declared
// scale), never rounded.

#include <cstdint>
#include <string>
#include <string_view>

#include "column_type.h"

namespace store::dbase {

// Written into scratch and returned.
std::string_view valueText(const ColumnType& declared, std::int64_t value, std::string& scratch);
std::string_view valueText(const ColumnType& declared, double value, std::string& scratch);

}  // namespace store::dbase
