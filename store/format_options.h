#pragma once
// How every file of a run is to be read when no Schema.ini says so, or in
// place of what one says: the converter's --tab, --delimiter, --header and
// --charset, each standing for one key of a Schema.ini section.

#include <optional>
#include <string>

namespace store {

struct FormatOptions {
  std::optional<char> delimiter;  // Format=TabDelimited or Delimited(c)
  std::string delimiterOption;    // as the user wrote it ("--tab", "--delimiter ;"), for the notes
  bool header = false;            // ColNameHeader=True
  std::string charset;            // CharacterSet=, in the Schema.ini's names (936, 65001, UNICODE, ANSI, OEM ...)

  bool any() const noexcept { return delimiter || header || !charset.empty(); }
};

// An Error when name is no CharacterSet= a Schema.ini could give.
void checkCharsetName(const std::string& name);

}  // namespace store
