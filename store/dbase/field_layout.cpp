/*
 * Decides the type, width and scale of each field from what the survey found in its column, then
 * holds the result against the format's limits. First the number of fields is checked, then each
 * column is decided alone, then wide texts become memos until the record fits, and last the sizes
 * of both files are computed. That order matters because each step relies on the one before it.
 * The remaining functions derive lengths and memo block positions from the decided fields.
 */
#include "dbase/field_layout.h"

#include <algorithm>

#include "dbase/dbase_format.h"
#include "error.h"

namespace store::dbase {
namespace {

// A text field, or a memo when the text is too wide for one.
void decideText(FieldDescriptor& f, int width) noexcept {
  // A memo field has a fixed width in the record, however long its texts are.
  f.type = width > kMaxCharacterWidth ? FieldType::Memo : FieldType::Character;
  f.width = f.type == FieldType::Memo ? kMemoWidth : width;
}

void decideField(FieldDescriptor& f, const ColumnSurvey& s) noexcept {
  // At least 1, so a column without any text doesn't become a field of width 0.
  const int textWidth = std::max(1, s.textBytes);
  switch (s.declared.kind) {
    case ColumnKind::Integer:
    case ColumnKind::Decimal:
    case ColumnKind::Double: {
      // A declared scale is a minimum: DECIMAL with scale 2 whose values show one fraction digit
      // still gets 2.
      int scale = std::max(s.scale, s.declared.kind == ColumnKind::Decimal ? s.declared.scale : 0);
      // The fraction needs its digits and the point: 5 characters before it and scale 2 make a
      // width of 8.
      int width = s.integerChars + (scale > 0 ? scale + 1 : 0);
      // A text, or a number too wide for N, keeps every value exactly as text.
      if (s.anyText || width > kMaxNumericWidth) {
        decideText(f, textWidth);
      } else {
        f.type = FieldType::Numeric;
        f.width = width;
        f.scale = scale;
      }
      break;
    }
    case ColumnKind::Date:
      // One value that is no date is enough to make the whole column text; logicals below follow
      // the same rule.
      if (s.allDates) {
        f.type = FieldType::Date;
        f.width = kDateWidth;
      } else {
        decideText(f, textWidth);
      }
      break;
    case ColumnKind::Logical:
      if (s.allLogical) {
        f.type = FieldType::Logical;
        f.width = kLogicalWidth;
      } else {
        decideText(f, textWidth);
      }
      break;
    // A declared width is used as it is; the surveyed width counts only when none was declared.
    case ColumnKind::Text: decideText(f, s.declared.width > 0 ? s.declared.width : textWidth); break;
    // One more than the widest character field, so decideText is bound to choose a memo even if
    // the texts are short.
    case ColumnKind::Memo: decideText(f, kMaxCharacterWidth + 1); break;
  }
}

void checkFieldCount(const std::vector<ColumnSurvey>& surveys, const std::vector<std::string>& columns,
                     const std::string& file) {
  // Index kMaxFields is the first column past the limit, and it is read only when there are that
  // many columns.
  if (surveys.size() > static_cast<std::size_t>(kMaxFields))
    throw FileError(file, "表有 " + std::to_string(surveys.size()) + " 个字段，超过了 dBASE IV 每表最多 " +
                         std::to_string(kMaxFields) + " 个字段的上限（从第 " + std::to_string(kMaxFields + 1) +
                         " 个字段“" + columns[kMaxFields] + "”起）");
}

// Too long a record: the widest texts go to the memo file until it fits.
void fitRecordLength(std::vector<FieldDescriptor>& fields, const std::string& file) {
  // Each round turns one text into a memo and shortens the record. Only texts wider than a memo
  // field qualify, so the loop ends either with a record that fits or with none left to move.
  while (recordLength(fields) > kMaxRecordBytes) {
    FieldDescriptor* widest = nullptr;
    // The comparison is strict, so of equally wide texts the first one moves.
    for (FieldDescriptor& f : fields)
      if (f.type == FieldType::Character && f.width > kMemoWidth && (!widest || f.width > widest->width)) widest = &f;
    if (!widest) {
      // The record is over the limit here, so the index is that of a real field.
      const std::size_t at = firstFieldPastRecordLimit(fields);
      throw FileError(file, "记录长度 " + std::to_string(recordLength(fields)) + " 字节，超过了 dBASE IV 每条记录最多 " +
                           std::to_string(kMaxRecordBytes) + " 字节的上限（在第 " + std::to_string(at + 1) +
                           " 个字段“" + fields[at].column + "”处超出）");
    }
    widest->type = FieldType::Memo;
    widest->width = kMemoWidth;
  }
}

// The memo field whose values take the most blocks, for the message of a .dbt that grows too large.
std::string largestMemo(const std::vector<ColumnSurvey>& surveys, const std::vector<FieldDescriptor>& fields) {
  // Index 0 is only a start and may not be a memo; the second condition below lets the first memo
  // replace it even with no more blocks. The caller asks only when there are memo blocks, so a
  // memo field exists.
  std::size_t largest = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].type != FieldType::Memo) continue;
    if (surveys[i].memoBlocks > surveys[largest].memoBlocks || fields[largest].type != FieldType::Memo) largest = i;
  }
  return fields[largest].column;
}

}  // namespace

// The surveys, columns and names run in parallel: entry i of each describes field i.
std::vector<FieldDescriptor> decideFields(const std::vector<ColumnSurvey>& surveys,
                                          const std::vector<std::string>& columns,
                                          const std::vector<std::string>& names, std::int64_t records,
                                          const std::string& file) {
  checkFieldCount(surveys, columns, file);
  std::vector<FieldDescriptor> fields(surveys.size());
  for (std::size_t i = 0; i < surveys.size(); ++i) {
    fields[i].name = names[i];
    fields[i].column = columns[i];
    fields[i].declared = surveys[i].declared;
    decideField(fields[i], surveys[i]);
  }
  // Must come before the memo blocks are counted, since it can turn more texts into memos.
  fitRecordLength(fields, file);
  const std::int64_t memoBlocks = memoBlocksOf(surveys, fields);
  checkFileSizes(fields, records, memoBlocks, file, memoBlocks > 0 ? largestMemo(surveys, fields) : std::string());
  return fields;
}

void checkFileSizes(const std::vector<FieldDescriptor>& fields, std::int64_t records, std::int64_t memoBlocks,
                    const std::string& file, std::string_view largestMemo) {
  // Sizes are computed in 64 bits, so a result past the limit can be compared and shown. A file of
  // exactly the limit is refused too.
  const std::int64_t dbfBytes = tableFileLength(fields.size(), records, recordLength(fields));
  if (dbfBytes >= kMaxFileBytes)
    throw FileError(file, "输出将有 " + std::to_string(dbfBytes) + " 字节，达到了 dBASE 文件 2 GiB（" +
                              std::to_string(kMaxFileBytes) + " 字节）的上限");
  const std::int64_t dbtBytes = memoFileLength(memoBlocks);
  if (dbtBytes >= kMaxFileBytes)
    throw FileError(file, "备注文件将有 " + std::to_string(dbtBytes) + " 字节，达到了 2 GiB（" +
                              std::to_string(kMaxFileBytes) + " 字节）的上限" +
                              (largestMemo.empty() ? std::string() : "（最大的备注字段是“" + std::string(largestMemo) + "”）"));
}

int recordLength(const std::vector<FieldDescriptor>& fields) noexcept {
  // Starts at 1 for the mark byte in front of the fields.
  int length = 1;
  for (const FieldDescriptor& f : fields) length += f.width;
  return length;
}

// Adds widths until the next one would pass the limit. When all fields fit, the result is the
// number of fields, which is no valid index.
std::size_t firstFieldPastRecordLimit(const std::vector<FieldDescriptor>& fields) noexcept {
  int length = 1;
  std::size_t at = 0;
  while (at < fields.size() && length + fields[at].width <= kMaxRecordBytes) length += fields[at++].width;
  return at;
}

bool hasMemo(const std::vector<FieldDescriptor>& fields) noexcept {
  return std::any_of(fields.begin(), fields.end(), [](const FieldDescriptor& f) { return f.type == FieldType::Memo; });
}

std::int64_t headerLength(const std::vector<FieldDescriptor>& fields) noexcept {
  return dbase::headerLength(fields.size());
}

// Surveys carry a block count for columns that didn't become memos as well; those are left out.
std::int64_t memoBlocksOf(const std::vector<ColumnSurvey>& surveys,
                          const std::vector<FieldDescriptor>& fields) noexcept {
  std::int64_t blocks = 0;
  for (std::size_t i = 0; i < fields.size(); ++i)
    if (fields[i].type == FieldType::Memo) blocks += surveys[i].memoBlocks;
  return blocks;
}

// Counts each part's blocks by the fields decided for the whole table, so all parts agree on which
// columns are memos.
std::vector<std::uint32_t> firstMemoBlocks(const std::vector<std::vector<ColumnSurvey>>& byPart,
                                           const std::vector<FieldDescriptor>& fields) {
  std::vector<std::int64_t> blocks;
  for (const std::vector<ColumnSurvey>& part : byPart) blocks.push_back(memoBlocksOf(part, fields));
  return firstMemoBlocks(blocks);
}

// Returns one entry more than there are parts: part p owns the blocks from first[p] up to, but not
// including, first[p + 1]. Parts with 3, 0 and 5 blocks give 1, 4, 4, 9, so a part without memos
// gets an empty run.
std::vector<std::uint32_t> firstMemoBlocks(const std::vector<std::int64_t>& blocksByPart) {
  std::vector<std::uint32_t> first(blocksByPart.size() + 1, 1);  // block 0 is the header
  for (std::size_t p = 0; p < blocksByPart.size(); ++p)
    first[p + 1] = first[p] + static_cast<std::uint32_t>(blocksByPart[p]);
  return first;
}

}  // namespace store::dbase
