#pragma once
// How a text file is laid out: the defaults of the Text driver, or what a
// Schema.ini section beside the file says.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "column_type.h"

namespace store::text {

struct Charset {
  enum class Kind {
    Detect,   // byte order mark, else valid UTF-8, else GB18030
    Utf8,
    Utf16LE,
    Utf16BE,
    Gb18030,  // code page 936 ("ANSI", "OEM", 936, or detected): read as GB18030, its
              // superset, with the single byte 0x80 as the euro sign, as 936 has it
    Other,    // another Windows code page, by its converter name
  };
  Kind kind = Kind::Detect;
  std::string converterName;  // for Other: the ICU name, e.g. "windows-1252"
};

// A column the Schema.ini names: its name, its type and, for fixed-width
// files, its width.
struct DeclaredColumn {
  std::string name;
  std::optional<ColumnType> type;  // none: decided from the data
  int width = 0;                   // fixed width; for Text also the .dbf width
  std::string typeName;            // the type as the Schema.ini wrote it ("Short"), for messages
  std::int64_t minimum = 0;        // Integer: the least value the declared type holds
  std::int64_t maximum = 0;        // Integer: the greatest value the declared type holds
  double largest = 0;              // Single, Double: the greatest magnitude the declared type holds
};

struct TextFormat {
  enum class Layout { Delimited, FixedLength };
  Layout layout = Layout::Delimited;
  char delimiter = ',';            // Delimited only
  std::optional<char> quote = '"';  // none: quotes are ordinary characters
  bool header = false;             // first record gives the column names
  Charset charset;
  std::vector<DeclaredColumn> columns;  // from ColN= entries, in order
  std::string dateTimeFormat;           // e.g. "yyyy-mm-dd"; empty: the default date forms
  char decimalSymbol = '.';
  bool headerDeclared = false;          // ColNameHeader= was given: header overrides the statement's HDR
  bool formatDeclared = false;          // Format= was given
  bool charsetDeclared = false;         // CharacterSet= was given
  std::string schemaPath;               // the Schema.ini this came from; empty for the defaults
};

}  // namespace store::text
