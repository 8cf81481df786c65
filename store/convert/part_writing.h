#pragma once
// The second pass of a conversion without a working database: every part
// the first pass read is read again on a thread of its own, its records
// written at their place in the .dbf and its memos in its own run of blocks.
// The routes differ only in how a record's values become its fields.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "dbase/dbase_writer.h"
#include "dbase/field_layout.h"
#include "text/text_scan.h"

namespace store::fs {
class File;
}

namespace store::convert {

// Puts one record's values into the record writer, at `row` of the table.
// Throws at a value that no longer fits what the first pass found.
class RecordEncoder {
 public:
  virtual ~RecordEncoder() = default;
  virtual void encode(const text::Record& record, std::int64_t row, dbase::RecordWriter& writer) = 0;
};
// One for each part; asIs: its texts come in GB18030 as they stand.
using EncoderMaker = std::function<std::unique_ptr<RecordEncoder>(bool asIs)>;

// Throws the route's error for a source that changed since the first pass;
// line 0 when no line is known.
using ChangedSource = void (*)(const std::string& path, std::int64_t line);

struct PartsToWrite {
  fs::File& source;
  std::int64_t sourceBytes;  // the source's size in the first pass
  const text::TextFormat& format;
  const text::Scan& scan;
  const std::string& path;  // the source, named in errors
  std::size_t maxFields;
  const std::vector<dbase::FieldDescriptor>& fields;
  const std::vector<std::uint32_t>& firstBlock;  // dbase::firstMemoBlocks of the parts
  const std::string& writerFile;  // named by the record writer's errors
  ChangedSource changed;
};

// Rows written and source bytes read so far.
using PartsProgress = std::function<void(std::int64_t rows, std::int64_t bytesRead)>;

// Writes every part into dbf (and dbt), on as many threads as pay. asIs:
// each part is first read from GB18030 as it stands, and one that meets text
// which must be decoded, or any fault (whose words name values as decoded
// text), is written again decoded, with the same result or error as if it
// had been read so from the start. progress is called on this thread now and
// then and may throw to stop the pass. The errors are the first in file order.
void writeParts(const PartsToWrite& parts, fs::File& dbf, fs::File* dbt, bool asIs, const EncoderMaker& encoder,
                const PartsProgress& progress);

}  // namespace store::convert
