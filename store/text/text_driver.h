#pragma once
// The Text driver: reads a delimited text file into a new working table.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vocabulary.h"
#include "format_options.h"
#include "text/record_source.h"
#include "text/text_format.h"
#include "text/text_scan.h"

namespace store::fs {
class File;
}
namespace store::sqlite {
class Database;
}

namespace store::text {

struct ImportRequest {
  std::string table;     // the new table's name
  std::string folder;    // where the file lies (the statement's Database=)
  std::string fileName;  // the file's name in that folder
  bool header = false;   // HDR=Yes: the first record names the columns
  std::int64_t partBytes = kPartBytes;  // of each part of the first pass (see scanFile)
  FormatOptions options{};              // in place of the Schema.ini's keys, or of the defaults
};

// What an import found that a user should read.
struct ImportFindings {
  // Why each column is text although its values are mostly numbers or
  // dates ("第 1203 行“00123”有前导零"), empty for the others.
  std::vector<std::string> reasons;
  // The options that overrode the Schema.ini, and likely mistakes (likelyMistakes).
  std::vector<std::string> notes;
  std::vector<std::string> firstValues;  // by column (firstValues)
  std::vector<std::string> givenNames;   // the name the file gave each column (ColumnPlan::given)
};

// What an import may learn besides its table (the export's layout) it
// reads from the file once more, beside the second pass: the first pass has
// decided the columns by then, and most cores are idle while SQLite inserts.
struct LearningSource {
  fs::File& file;
  const TextFormat& format;
  const std::string& path;  // the file as the user named it
  std::size_t maxFields;
  const Scan& scan;
  const std::vector<ColumnPlan>& plan;
};

class LearningRun {
 public:
  // Stops the work and waits for it: an import that fails keeps nothing.
  virtual ~LearningRun() = default;
  // Waits for the work and keeps what it found with the table, in the
  // import's transaction once every row is in.
  virtual void keep(sqlite::Database& db, const std::string& table) = 0;
};

// Starts the work once the first pass has decided the columns.
using ImportLearning = std::function<std::unique_ptr<LearningRun>(const LearningSource& source)>;

// The file's format: what the Schema.ini beside it says, else the defaults
// with request.header, and request.options over either. notes, when given,
// gets a note for each Schema.ini key an option overrode.
TextFormat formatFor(const ImportRequest& request, std::vector<std::string>* notes = nullptr);
// An error naming the file when the format's delimiter or quote cannot be read.
void checkDialect(const TextFormat& format, const std::string& path);

// Makes `table` in db from the file and returns the number of records. The
// file's format is what the Schema.ini beside it says, else the defaults
// with request.header. Errors name the file and, where there is one, the
// line; on any error no table is left behind.
// findings, when given, gets what the user should read of it.
std::int64_t importFile(sqlite::Database& db, const ImportRequest& request,
                        const ProgressCallback& progress, ImportFindings* findings = nullptr,
                        const ImportLearning& learning = {});

// The same with the format given. The file is read twice: once to decide
// the encoding, columns and types from every record, once to insert. Progress
// counts the file's bytes in both, and the rows in the second.
std::int64_t importFile(sqlite::Database& db, const ImportRequest& request, const TextFormat& format,
                        const ProgressCallback& progress, ImportFindings* findings = nullptr,
                        const ImportLearning& learning = {});

}  // namespace store::text
