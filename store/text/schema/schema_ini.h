#pragma once
// Schema.ini beside a text file: its section for that file decides the format.

#include <optional>
#include <string>

#include "text/text_format.h"

namespace store::text {

// The format the Schema.ini in `folder` gives `fileName`, or none when there
// is no such file or no section for it. A malformed entry is an error naming
// the Schema.ini and the line.
std::optional<TextFormat> schemaFormatFor(const std::string& folder, const std::string& fileName);

}  // namespace store::text
