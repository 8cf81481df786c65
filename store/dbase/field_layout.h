#pragma once
// How a working table's columns become dBASE IV fields: the type, width and
// scale of each field, decided from the declared types and the survey of
// the data, and the format's limits, checked before anything is written.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/column_survey.h"
#include "column_type.h"

namespace store::dbase {

// Float comes only from a template (--like): dBASE IV's F, written as N is.
enum class FieldType : char { Character = 'C', Numeric = 'N', Float = 'F', Date = 'D', Logical = 'L', Memo = 'M' };

// One field of the table, as its descriptor in the header tells it, with
// the column it comes from.
struct FieldDescriptor {
  std::string name;    // GB18030, at most 10 bytes
  std::string column;  // the working table's column name, UTF-8, for messages
  FieldType type = FieldType::Character;
  int width = 0;
  int scale = 0;        // Numeric only
  ColumnType declared;  // what the working table says
};

// The fields for the surveyed columns (columns: their names in the table,
// names: the field names already made). Applies the 255-field, 4000-byte
// (moving the widest C fields to M) and 2 GiB limits; each limit error
// names the file, the field and the limit.
std::vector<FieldDescriptor> decideFields(const std::vector<ColumnSurvey>& surveys,
                                          const std::vector<std::string>& columns,
                                          const std::vector<std::string>& names, std::int64_t records,
                                          const std::string& file);

// Refuses a table whose .dbf or .dbt would reach dBASE's 2 GiB limit, naming
// the file and, when given, the memo field that grows the .dbt most.
void checkFileSizes(const std::vector<FieldDescriptor>& fields, std::int64_t records, std::int64_t memoBlocks,
                    const std::string& file, std::string_view largestMemo = {});

// 1 + the sum of the widths.
int recordLength(const std::vector<FieldDescriptor>& fields) noexcept;
// The first field that ends beyond the 4000-byte record limit; for a record that is too long.
std::size_t firstFieldPastRecordLimit(const std::vector<FieldDescriptor>& fields) noexcept;
bool hasMemo(const std::vector<FieldDescriptor>& fields) noexcept;
// Header, descriptors and terminator.
std::int64_t headerLength(const std::vector<FieldDescriptor>& fields) noexcept;
// The memo blocks the memo fields' values take (surveys: one per field).
std::int64_t memoBlocksOf(const std::vector<ColumnSurvey>& surveys,
                          const std::vector<FieldDescriptor>& fields) noexcept;

// Where each part's memos begin when a table is written in parts (byPart:
// each part's surveys), and last the first block after them all.
std::vector<std::uint32_t> firstMemoBlocks(const std::vector<std::vector<ColumnSurvey>>& byPart,
                                           const std::vector<FieldDescriptor>& fields);
// The same from the blocks each part's memos take.
std::vector<std::uint32_t> firstMemoBlocks(const std::vector<std::int64_t>& blocksByPart);

}  // namespace store::dbase
