#pragma once
// Recognises the statement texts the program hands the engine, by their form.
// Identifiers and paths come out as plain values; they reach SQLite only as
// quoted identifiers and the file system only as exact paths.

#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace store {

// Select * Into T From [Text;HDR=No;FMT=Delimited;Database=D].F
struct TextImportStatement {
  std::string table;                                         // T
  std::vector<std::pair<std::string, std::string>> options;  // Text;HDR=No;... as key, value ("Text" -> "")
  std::string folder;                                        // D, the Database option
  std::string fileName;                                      // F, as written
  bool header = false;                                       // HDR=Yes
};

// select * into T in 'D' 'DBASE IV;' from S
struct DbaseExportStatement {
  std::string table;   // T: the output's base name
  std::string folder;  // D
  std::string source;  // S: the working table
};

// select * from T
struct SelectAllStatement {
  std::string table;
};

using Statement = std::variant<TextImportStatement, DbaseExportStatement, SelectAllStatement>;

// An error naming the statement when it is none of the forms above.
Statement parseStatement(std::string_view text);

}  // namespace store
