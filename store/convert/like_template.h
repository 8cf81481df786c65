#pragma once
// The converter's --like: a text file into a template's fields, on the same
// parallel parts as the direct route. The first pass fits every value to
// its field and counts what the table will hold (a misfit stops it, the
// first in file order); the second fits them again and writes each part at
// its place in the .dbf, its memos in its own blocks.

#include <cstdint>

#include "conversion.h"
#include "text/text_scan.h"

namespace store::convert {

// partBytes: how the file is cut for both passes (text::kPartBytes; tests cut
// finer). gb18030AsIs: both passes may read GB18030 texts as they stand,
// which changes nothing but the time; tests that show that ask for false.
ConversionResult convertLikeTemplate(const TableTemplate& table, const ConversionRequest& request,
                                     const ProgressCallback& progress, std::int64_t partBytes = text::kPartBytes,
                                     bool gb18030AsIs = true);

}  // namespace store::convert
