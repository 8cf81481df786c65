#pragma once
// The names an import is given: what the user typed, trimmed; the table name
// derived from the chosen file; and the rule that accepts it and the folder.
// The window and the converter share these, so a file converts under the
// same name whichever door it came through.

#include <string>
#include <string_view>

namespace store {

// Leading and trailing characters whose code is 32 or less removed, as an
// edit box's text is taken.
std::string trimmed(std::string_view text);
// The name part with every ".txt" removed, then every ".TXT" (exact case,
// left to right, no overlaps): "a.txt.txt" -> "a", "my.txtdata.txt" -> "mydata".
std::string tableNameOf(std::string_view namePart);
// Not empty, and every character (UTF-8) a letter of any script, a digit or "_".
bool isAcceptableTableName(std::string_view name);
// No apostrophe, semicolon or closing square bracket: those would end the
// statement's pieces the folder is written into.
bool isAcceptableFolder(std::string_view folder);
// A FileError naming file when its table name or folder is refused by the
// rules above, with the rule in words; the window and the converter say the same.
void requireAcceptableNames(const std::string& file, std::string_view table, std::string_view folder);

}  // namespace store
