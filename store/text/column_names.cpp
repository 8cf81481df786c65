/*
 * Works in two passes: the first gathers the trimmed header names, the second hands out names from
 * left to right, so that a generated or suffixed name cannot take one the header gives to a later
 * column.
 */
#include "text/column_names.h"

#include <unordered_set>

#include "support/text_util.h"

namespace store::text {

std::vector<std::string> columnNames(const std::vector<std::string>& header, std::size_t count) {
  std::vector<std::string> given(count);
  std::unordered_set<std::string> reserved;  // lower-cased header names, kept by their first column
  for (std::size_t i = 0; i < count && i < header.size(); ++i) {
    given[i] = std::string(trimSpaces(header[i]));
    if (!given[i].empty()) reserved.insert(toLowerAscii(given[i]));
  }

  std::unordered_set<std::string> used;
  std::vector<std::string> names;
  names.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const bool fromHeader = !given[i].empty();
    const std::string base = fromHeader ? given[i] : "F" + std::to_string(i + 1);
    std::string name = base;
    std::string key = toLowerAscii(name);
    // With the header "A", blank, "F2", the blank second column would be F2, which is reserved, so
    // it becomes "F22" and the third column keeps "F2".
    if (used.count(key) || (!fromHeader && reserved.count(key))) {
      for (int suffix = 2;; ++suffix) {
        name = base + std::to_string(suffix);
        key = toLowerAscii(name);
        if (!used.count(key) && !reserved.count(key)) break;
      }
    }
    used.insert(key);
    names.push_back(std::move(name));
  }
  return names;
}

}  // namespace store::text
