#pragma once
// The Text driver's first pass and what it decides from every record: the
// encoding, the columns, their names and types. The file is read in parts on
// several threads; the parts' findings add up to what one pass in file order
// would find, and the same errors come out (the first in file order, with its
// line, record, column and value).

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/column_guess.h"
#include "text/schema/declared_types.h"
#include "text/part_reader.h"
#include "text/text_format.h"
#include "text/value_rule.h"

namespace store::fs {
class File;
}

namespace store::text {

// More work on each data record of one part of the first pass, for a caller
// that learns more than the types there. A finding that fails is kept and
// reported by the caller once the whole pass is known good; or, for a
// failure that must stop the pass where it is met, thrown: it then counts as
// a reader's error does, the first in file order, named with its true line.
class PartObserver {
 public:
  virtual ~PartObserver() = default;
  // row counts the part's data records from 1; shapes[i] is what the type
  // guess found in field i, when that is not null.
  virtual void observe(const Record& record, std::int64_t row, const std::vector<ValueShape>& shapes) = 0;
  // False for a caller that takes no types from the pass (a template gives
  // the fields): the values' types are then not guessed, the scan's guesses
  // and the shapes are empty.
  virtual bool needsTypes() const { return true; }
  // The part was read to its end; what is only needed while reading may go.
  virtual void finish() {}
  // Before the first record: texts come in GB18030 as they stand
  // (TextDecoder::handOutGb18030AsIs), not in UTF-8.
  virtual void takeGb18030AsIs() {}
  // Whether a finding failed, whose words may then name a value that is not
  // UTF-8: the part is read again decoded.
  virtual bool failed() const { return false; }
  // After a part read as it stands: the values kept for messages, as decode
  // gives them in UTF-8 (it may throw, for a value it cannot decode).
  virtual void showValuesDecoded(const std::function<std::string(std::string_view gb)>& /*decode*/) {}
};
using ObserverMaker = std::function<std::unique_ptr<PartObserver>()>;

// A part of the file that begins at a record.
struct FilePart {
  ByteRange bytes;
  std::int64_t firstLine = 1;  // line where its first record begins
  std::int64_t firstRow = 1;   // number of its first data record, from 1
  std::int64_t rows = 0;       // data records in it
  bool header = false;         // its first record names the columns
};

struct Scan {
  Charset charset;                        // resolved, never Detect
  std::vector<std::string> header;        // the first record, when it names the columns
  std::vector<ColumnGuess> guesses;       // one per column of the widest record
  std::int64_t records = 0;               // data records, the header not counted
  std::optional<DeclaredTypes> declared;  // the Schema.ini's column types, every value checked
  std::vector<FilePart> parts;            // in file order
  std::vector<std::unique_ptr<PartObserver>> observers;  // one per part, when an ObserverMaker was given
  std::shared_ptr<Gb18030Rows> gb18030Rows;  // for later readers of a GB18030 file's parts; null for others
};

// Bytes of the file in each part of the first pass (the last may be longer),
// at most: parts are cut a little shorter where that makes them a whole
// number of rounds of the threads that read them.
inline constexpr std::int64_t kPartBytes = std::int64_t{4} << 20;

// The first pass. A file with no byte order mark that is not UTF-8 is read
// again as GB18030. bytesRead is called on this thread now and then with the
// bytes read so far; it may throw to stop the pass. partBytes: see kPartBytes.
// gb18030AsIs: a GB18030 file whose records split as they stand
// (splitsGb18030AsIs) and that declares no columns is read without decoding
// its texts, part by part, and a part that holds text which must be decoded
// (or any fault) is read again decoded: the scan is the same either way,
// and only tests that show that ask for false.
Scan scanFile(fs::File& file, const TextFormat& format, const std::string& path, std::size_t maxFields,
              const std::function<void(std::int64_t bytesRead)>& bytesRead, const ObserverMaker& observe = {},
              std::int64_t partBytes = kPartBytes, bool gb18030AsIs = true);

// The error for a file that no longer reads as its first pass read it.
[[noreturn]] void changedWhileRead(const std::string& path, std::int64_t line = 0, std::int64_t column = 0,
                                   std::string_view value = {});

struct ColumnPlan {
  std::string name;  // the working table's column name
  ColumnType type;
  std::string given;  // the name the header or Schema.ini gave it, spaces around it removed; empty when none
};

// Declared columns take the Schema.ini's names and types; the others the
// header's names (or F-names) and the types their values decide.
std::vector<ColumnPlan> planColumns(const Scan& scan);

// Why each planned column is text although its values are mostly numbers
// or dates (ColumnGuess::whyText); empty for the others and for the columns
// the Schema.ini types.
std::vector<std::string> typeReasons(const Scan& scan, std::size_t columns);

// Each planned column's first value that is not empty (ColumnGuess::firstValue).
std::vector<std::string> firstValues(const Scan& scan, std::size_t columns);

}  // namespace store::text
