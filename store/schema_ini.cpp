/*
 * Answers every lookup with no format, whatever the two arguments are.
 */
#include "schema_ini.h"

namespace store::text {

std::optional<TextFormat> schemaFormatFor(const std::string&, const std::string&) { return std::nullopt; }

}  // namespace store::text
