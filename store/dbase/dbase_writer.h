#pragma once
// The .dbf itself, laid out as dbase_format.h tells: the header with its
// field descriptors, and the records.

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/buffered_output.h"
#include "vocabulary.h"
#include "dbase/field_layout.h"
#include "support/gb18030.h"
#include "dbase/memo_file.h"

namespace store::dbase {

// Why an export stops when the values differ from those it surveyed.
inline constexpr const char kDataChanged[] = "导出过程中工作表的数据发生了变化，已放弃导出";

struct UpdateDate {
  int year = 1900;  // full year
  int month = 1;
  int day = 1;
};
// The local date now.
UpdateDate today();

// The header through its 0x0D terminator.
std::string tableHeader(const std::vector<FieldDescriptor>& fields, std::int64_t records, const UpdateDate& date);

// Builds each record from its values and writes it. Values must be the ones
// the layout was decided from; anything else is an error, never a cut value.
class RecordWriter {
 public:
  RecordWriter(const std::vector<FieldDescriptor>& fields, BufferedOutput& out, MemoWriter* memo, std::string file);

  void setNull(int column) noexcept;
  void setInteger(std::int64_t row, int column, std::int64_t value);
  void setReal(std::int64_t row, int column, double value);
  void setText(std::int64_t row, int column, std::string_view utf8) {
    // Inline for most of a file's texts: ASCII that fits its C field, which
    // is its own GB18030 form.
    const FieldDescriptor& f = fields_[static_cast<std::size_t>(column)];
    if (f.type == FieldType::Character && utf8.size() <= static_cast<std::size_t>(f.width) && isAscii(utf8))
      return copyField(record_.data() + offsets_[static_cast<std::size_t>(column)], utf8);
    setAnyText(row, column, utf8);
  }
  // A value already in its field's form (field_fit.h): numbers right-aligned,
  // a memo's GB18030 text into the memo file, empty for a blank field.
  void setEncoded(std::int64_t row, int column, std::string_view bytes);
  // A text already in GB18030: inline when it fits its C field, most texts.
  void setGb18030Text(std::int64_t row, int column, std::string_view gb) {
    const FieldDescriptor& f = fields_[static_cast<std::size_t>(column)];
    if (f.type == FieldType::Character && gb.size() <= static_cast<std::size_t>(f.width))
      return copyField(record_.data() + offsets_[static_cast<std::size_t>(column)], gb);
    setEncoded(row, column, gb);
  }
  // Writes the record and starts a blank one.
  void endRecord();

 private:
  // Most fields are a few bytes: copied with two overlapping loads and
  // stores, not a call into the library for each.
  static void copyField(char* to, std::string_view bytes) noexcept {
    const char* from = bytes.data();
    const std::size_t n = bytes.size();
    if (n >= 8 && n <= 16) {
      std::uint64_t head, tail;
      std::memcpy(&head, from, 8);
      std::memcpy(&tail, from + n - 8, 8);
      std::memcpy(to, &head, 8);
      std::memcpy(to + n - 8, &tail, 8);
    } else if (n >= 4 && n < 8) {
      std::uint32_t head, tail;
      std::memcpy(&head, from, 4);
      std::memcpy(&tail, from + n - 4, 4);
      std::memcpy(to, &head, 4);
      std::memcpy(to + n - 4, &tail, 4);
    } else if (n < 4) {
      for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    } else {
      std::memcpy(to, from, n);
    }
  }
  void setAnyText(std::int64_t row, int column, std::string_view utf8);
  void put(std::int64_t row, int column, std::string_view bytes, bool rightAligned);
  void putMemo(std::int64_t row, int column, std::string_view gbText);
  [[noreturn]] void changed(std::int64_t row, int column) const;

  const std::vector<FieldDescriptor>& fields_;
  std::vector<int> offsets_;
  BufferedOutput& out_;
  MemoWriter* memo_;
  std::string file_;
  std::string record_;
  Gb18030 gb_;
  std::string scratch_, encoded_;
};

// One part of a table, written by one thread while others write theirs: its
// records from where its first row goes, its memos in its own run of blocks.
class PartWriter {
 public:
  PartWriter(const std::vector<FieldDescriptor>& fields, fs::File& dbf, fs::File* dbt, std::int64_t firstRow,
             std::uint32_t firstBlock, std::uint32_t endBlock, std::string file);
  PartWriter(const PartWriter&) = delete;
  PartWriter& operator=(const PartWriter&) = delete;

  RecordWriter& records() noexcept { return writer_; }
  // Flushes the part when it holds exactly the records and memo blocks it
  // was planned with; false, flushing nothing, when not: the source changed.
  bool finish(std::int64_t rows, std::int64_t plannedRows);

 private:
  BufferedOutput out_;
  std::optional<MemoWriter> memo_;
  RecordWriter writer_;
};

// Progress of the pass that writes the records, `rows` of `records` done:
// bytes towards totalBytes (both files), short of it until the headers are written.
Progress writingProgress(std::int64_t rows, std::int64_t records, std::int64_t totalBytes) noexcept;

}  // namespace store::dbase
