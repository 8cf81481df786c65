/*
 * Turns decided fields and row values into the bytes of a .dbf: the header as one string, and each
 * record built in a buffer that is reused from row to row. Values arrive through the setters, are
 * brought to their field's form, and are placed by put, or by putMemo when the text belongs in the
 * memo file; endRecord then passes the record on and blanks the buffer. A value that doesn't match
 * its field throws instead of being cut. PartWriter ties a record writer to outputs that start at
 * its own part's place in both files, and its finish has to be called for the part to be flushed.
 */
#include "dbase/dbase_writer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <ctime>

#include "support/calendar.h"
#include "dbase/dbase_format.h"
#include "error.h"
#include "dbase/value_text.h"

namespace store::dbase {
// The tm fields count years from 1900 and months from 0, hence the two additions. Both variants
// fill the caller's own struct, not the static one that std::localtime shares between threads.
UpdateDate today() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// The string gets its full length in zero bytes first and is then patched at fixed offsets, so
// bytes that no line sets stay 0.
std::string tableHeader(const std::vector<FieldDescriptor>& fields, std::int64_t records, const UpdateDate& date) {
  std::string header(static_cast<std::size_t>(headerLength(fields)), '\0');
  header[kVersionOffset] = static_cast<char>(hasMemo(fields) ? kVersionWithMemo : kVersionPlain);
  // One byte holds the years since 1900: 2024 is stored as 124.
  header[kUpdateDateOffset] = static_cast<char>(date.year - 1900);
  header[kUpdateDateOffset + 1] = static_cast<char>(date.month);
  header[kUpdateDateOffset + 2] = static_cast<char>(date.day);
  putLittleEndian(header.data() + kRecordCountOffset, static_cast<std::uint64_t>(records), 4);
  putLittleEndian(header.data() + kHeaderLengthOffset, header.size(), 2);
  putLittleEndian(header.data() + kRecordLengthOffset, static_cast<std::uint64_t>(recordLength(fields)), 2);
  header[kLanguageDriverOffset] = static_cast<char>(kLanguageDriver936);
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::size_t at = kFileHeaderBytes + kDescriptorBytes * i;
    const FieldDescriptor& f = fields[i];
    // Replaces exactly as many bytes as it inserts, so the descriptors behind it don't shift. A
    // shorter name keeps the zero bytes after it.
    header.replace(at + kFieldNameOffset, std::min(f.name.size(), kMaxNameBytes), f.name, 0, kMaxNameBytes);
    header[at + kFieldTypeOffset] = static_cast<char>(f.type);
    header[at + kFieldWidthOffset] = static_cast<char>(f.width);
    // Only N and F carry a scale; other types get 0 whatever their descriptor holds.
    header[at + kFieldScaleOffset] = static_cast<char>(f.type == FieldType::Numeric || f.type == FieldType::Float ? f.scale : 0);
  }
  header.back() = kHeaderTerminator;
  return header;
}

// Byte 0 of a record is its mark, so fields start at 1: widths 8 and 10 give offsets 1 and 9 and a
// record of 19 bytes. The fields and the output are kept by reference and must outlive the writer.
RecordWriter::RecordWriter(const std::vector<FieldDescriptor>& fields, BufferedOutput& out, MemoWriter* memo, std::string file)
    : fields_(fields), out_(out), memo_(memo), file_(std::move(file)) {
  int offset = 1;
  for (const FieldDescriptor& f : fields) {
    offsets_.push_back(offset);
    offset += f.width;
  }
  record_.assign(static_cast<std::size_t>(offset), ' ');
  record_[0] = kRecordPresent;
}

// Columns are counted from 0 here and from 1 in the message; rows are passed on as they come.
void RecordWriter::changed(std::int64_t row, int column) const {
  throw MisfitError(file_, kDataChanged, row, column + 1);
}

// The width check has to come before the copy, since copyField checks nothing and would run into
// the next field. Right-aligned, "123" in a field of width 10 starts 7 bytes in; bytes left
// uncovered keep the spaces of the blank record.
void RecordWriter::put(std::int64_t row, int column, std::string_view bytes, bool rightAligned) {
  const FieldDescriptor& f = fields_[static_cast<std::size_t>(column)];
  if (bytes.size() > static_cast<std::size_t>(f.width)) changed(row, column);
  auto at = static_cast<std::size_t>(offsets_[static_cast<std::size_t>(column)]);
  if (rightAligned) at += static_cast<std::size_t>(f.width) - bytes.size();
  copyField(record_.data() + at, bytes);
}

void RecordWriter::putMemo(std::int64_t row, int column, std::string_view gbText) {
  if (gbText.empty()) return;  // an empty memo is a blank field and takes no block
  // Asked before append, so a text that doesn't fit stops the export without being added to the
  // memo file.
  if (!memo_ || !memo_->fits(gbText.size())) changed(row, column);
  char number[16];
  // The record holds only the number append returns, as right-aligned decimal digits; the text
  // itself is in the memo file.
  auto [end, ec] = std::to_chars(number, number + sizeof number, memo_->append(gbText));
  put(row, column, std::string_view(number, static_cast<std::size_t>(end - number)), true);
}

// Nothing to do: the constructor and endRecord leave each field blank. This holds only while a
// column is set at most once per record, as a null would not erase an earlier value.
void RecordWriter::setNull(int) noexcept {}

void RecordWriter::setInteger(std::int64_t row, int column, std::int64_t value) {
  const FieldDescriptor& f = fields_[static_cast<std::size_t>(column)];
  switch (f.type) {
    case FieldType::Numeric:
    case FieldType::Float: put(row, column, formatInteger(value, f.scale, scratch_), true); return;
    case FieldType::Logical:
      // A logical field has no form for other integers, so 2 is reported and not taken as true.
      if (value != 0 && value != 1) changed(row, column);
      put(row, column, value ? "T" : "F", false);
      return;
    case FieldType::Character: put(row, column, valueText(f.declared, value, scratch_), false); return;
    case FieldType::Memo: putMemo(row, column, valueText(f.declared, value, scratch_)); return;
    case FieldType::Date: changed(row, column);
  }
}

void RecordWriter::setReal(std::int64_t row, int column, double value) {
  const FieldDescriptor& f = fields_[static_cast<std::size_t>(column)];
  switch (f.type) {
    case FieldType::Numeric:
    case FieldType::Float:
      // Infinities and NaN have no decimal digits to write in a numeric field.
      if (!std::isfinite(value)) changed(row, column);
      put(row, column, formatDecimal(value, f.scale, scratch_), true);
      return;
    case FieldType::Character: put(row, column, valueText(f.declared, value, scratch_), false); return;
    case FieldType::Memo: putMemo(row, column, valueText(f.declared, value, scratch_)); return;
    case FieldType::Date:
    case FieldType::Logical: changed(row, column);
  }
}

void RecordWriter::setAnyText(std::int64_t row, int column, std::string_view utf8) {
  const FieldDescriptor& f = fields_[static_cast<std::size_t>(column)];
  switch (f.type) {
    case FieldType::Date: {
      // Checked first, because the fixed positions below rely on the YYYY-MM-DD shape:
      // "2024-03-15" becomes "20240315".
      if (!isIsoDate(utf8)) changed(row, column);
      char date[8];
      std::copy(utf8.begin(), utf8.begin() + 4, date);
      std::copy(utf8.begin() + 5, utf8.begin() + 7, date + 4);
      std::copy(utf8.begin() + 8, utf8.begin() + 10, date + 6);
      put(row, column, std::string_view(date, sizeof date), false);
      return;
    }
    case FieldType::Character:
    case FieldType::Memo: {
      std::string_view gb = utf8;
      // ASCII bytes are the same in GB18030, so only other texts pay for the conversion. The
      // result stays in encoded_, which the view uses until the field is written.
      if (!isAscii(utf8)) {
        encoded_.clear();
        if (!gb_.encode(utf8, encoded_)) changed(row, column);
        gb = encoded_;
      }
      if (f.type == FieldType::Memo) putMemo(row, column, gb);
      else put(row, column, gb, false);
      return;
    }
    case FieldType::Numeric:
    case FieldType::Float:
    case FieldType::Logical: changed(row, column);
  }
}

// Rows count from 1, so row 1 starts right after the header; with records of 19 bytes, row 101
// starts 1900 bytes further on. The outputs are declared before writer_ and so exist when it takes
// their addresses.
PartWriter::PartWriter(const std::vector<FieldDescriptor>& fields, fs::File& dbf, fs::File* dbt,
                       std::int64_t firstRow, std::uint32_t firstBlock, std::uint32_t endBlock, std::string file)
    : out_(dbf, headerLength(fields) + (firstRow - 1) * recordLength(fields), BufferedOutput::kPartCapacity),
      memo_(dbt ? std::optional<MemoWriter>(std::in_place, *dbt, firstBlock, endBlock) : std::nullopt),
      writer_(fields, out_, memo_ ? &*memo_ : nullptr, std::move(file)) {}

bool PartWriter::finish(std::int64_t rows, std::int64_t plannedRows) {
  // Both counts are checked before either flush. Without a memo file the number of rows decides
  // alone.
  if (rows != plannedRows || (memo_ && !memo_->full())) return false;
  out_.flush();
  if (memo_) memo_->flush();
  return true;
}

Progress writingProgress(std::int64_t rows, std::int64_t records, std::int64_t totalBytes) noexcept {
  // The added 1 keeps the result below the total even after the last record, and avoids dividing
  // by zero for an empty table: 9 of 9 records with 1000 bytes give 900. Multiplying first keeps
  // the integer division from yielding 0.
  return Progress{Stage::Writing, rows, totalBytes * rows / (records + 1), totalBytes};
}

// Nothing is converted here, only the alignment depends on the type; put still checks the width.
void RecordWriter::setEncoded(std::int64_t row, int column, std::string_view bytes) {
  switch (fields_[static_cast<std::size_t>(column)].type) {
    case FieldType::Memo: putMemo(row, column, bytes); return;
    case FieldType::Numeric:
    case FieldType::Float: put(row, column, bytes, true); return;
    case FieldType::Character:
    case FieldType::Date:
    case FieldType::Logical: put(row, column, bytes, false); return;
  }
}

void RecordWriter::endRecord() {
  out_.write(record_);
  // Starts at byte 1 so the mark in byte 0 stays for the next record.
  std::fill(record_.begin() + 1, record_.end(), ' ');
}

}  // namespace store::dbase
