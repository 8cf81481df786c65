#pragma once
// Column names of an imported table.

#include <cstddef>
#include <string>
#include <vector>

namespace store::text {

// Names for `count` columns: the header's names where it has them (spaces
// around them removed), "F1", "F2" ... by position elsewhere. Blank names
// take their position's F-name; a name already taken, compared without
// regard to ASCII case as SQLite does, gets the first free numeric suffix
// ("金额", "金额2"). The result has no two equal names.
std::vector<std::string> columnNames(const std::vector<std::string>& header, std::size_t count);

}  // namespace store::text
