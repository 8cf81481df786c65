#pragma once
// What a conversion decided about a table's layout, in words a user reads:
// the converter's --describe and the notes it prints while converting.

#include <cstdint>
#include <string>
#include <vector>

namespace store {

// One field as --describe shows it.
struct FieldLine {
  std::string name;  // as written, UTF-8
  char type = 'C';   // C, N, F, D, L or M
  int width = 0;
  int decimals = 0;
  std::string note;  // why, where a user would ask; empty otherwise
  std::string firstValue = {};  // its column's first value that is not empty, as the text file has it; empty: none
};

struct LayoutReport {
  std::int64_t records = 0;
  std::vector<FieldLine> fields;
  // Worth telling on every conversion: names cut or made unique, characters
  // outside code page 936, Schema.ini entries not used.
  std::vector<std::string> notes;
};

}  // namespace store
