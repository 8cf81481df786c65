#pragma once
// The values of single Schema.ini entries: column entries and character sets.
// Only the Schema.ini reader uses these.

#include <cstdint>
#include <string>
#include <string_view>

#include "text/text_format.h"

namespace store::text::schema {

// Where an entry stands, for errors.
struct Place {
  const std::string& path;  // the Schema.ini
  std::int64_t line;        // 1-based line of the entry
};

// An error naming the Schema.ini, the line and the offending value.
[[noreturn]] void fail(const Place& place, const std::string& problem, const std::string& value = {});

// "Name Type [Width n]" (the name may be in double quotes; the type and the
// width may be left out). An error at `place` for an unknown type, a bad width
// or anything left over.
DeclaredColumn parseColumn(std::string_view value, const Place& place);

// ANSI / OEM (code page 936), UNICODE (UTF-16 LE), or a Windows code page
// number. An error at `place` when the number names no code page ICU knows.
Charset parseCharacterSet(std::string_view value, const Place& place);

}  // namespace store::text::schema
