#pragma once
// The table name an import derives from the chosen file, and the rule that
// accepts it and the folder. The window and the converter share these, so a
// file converts under the same name whichever door it came through.

#include <string>
#include <string_view>

namespace store {

// The name part with every ".txt" removed, then every ".TXT" (exact case,
// left to right, no overlaps): "a.txt.txt" -> "a", "my.txtdata.txt" -> "mydata".
std::string tableNameOf(std::string_view namePart);
// Removes every occurrence of `what` from `text`, scanning left to right.
std::string removeAll(std::string_view text, std::string_view what);
// Not empty, and every character (UTF-8) a letter of any script, a digit or "_".
bool isAcceptableTableName(std::string_view name);
// No apostrophe, semicolon or closing square bracket: those would end the
// statement's pieces the folder is written into.
bool isAcceptableFolder(std::string_view folder);

}  // namespace store
