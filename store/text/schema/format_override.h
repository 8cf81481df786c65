#pragma once
// The converter's options over a file's format: each takes the place of the
// same key of the file's Schema.ini section, and says so.

#include <string>
#include <vector>

#include "format_options.h"
#include "text/text_format.h"

namespace store::text {

// Applies options to format (the Schema.ini's, or the defaults); returns a
// note for each key of a Schema.ini section an option overrode.
std::vector<std::string> applyOptions(TextFormat& format, const FormatOptions& options);

// The charset a CharacterSet= value names; an Error naming the value otherwise.
Charset charsetNamed(const std::string& name);

}  // namespace store::text
