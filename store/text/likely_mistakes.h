#pragma once
// Likely mistakes the first pass shows in a file read as the format says, in
// words a user reads with what to write instead: a tab-delimited file read
// as one column, a line of column names read as data, numbers kept text by
// the way a spreadsheet writes them. Notes only: nothing of the import changes.

#include <cstddef>
#include <string>
#include <vector>

#include "text/text_format.h"
#include "text/text_scan.h"

namespace store::fs {
class File;
}

namespace store::text {

// At most this many records from the file's start are read again to look
// at their values; the first pass has already counted the rest.
inline constexpr std::int64_t kLookedAtRecords = 1000;

std::vector<std::string> likelyMistakes(fs::File& file, const TextFormat& format, const Scan& scan,
                                        const std::vector<ColumnPlan>& plan, const std::string& path,
                                        std::size_t maxFields);

}  // namespace store::text
