#pragma once
// The converter's route: a text file straight to a dBASE IV table, with no
// working database between. The Text driver's first pass decides the types
// and, through LayoutSurvey, the export's survey; the dBASE driver decides
// the fields from it; the second pass encodes every record at its place in
// the .dbf (and every memo at its block) part by part, on several threads.
// The bytes are those the window's route writes for the same file.

#include <cstdint>

#include "conversion.h"
#include "text/text_scan.h"

namespace store::convert {

// partBytes: how the file is cut for both passes (text::kPartBytes; tests cut
// finer). gb18030AsIs: both passes may read GB18030 texts as they stand
// (scanFile), which changes nothing but the time; tests that show that ask for false.
ConversionResult convertTextFile(const ConversionRequest& request, const ProgressCallback& progress,
                                 std::int64_t partBytes = text::kPartBytes, bool gb18030AsIs = true);

}  // namespace store::convert
