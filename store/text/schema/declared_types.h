#pragma once
// The types a Schema.ini declares for its columns. Every value of a declared
// column is checked in the first pass, so a value that does not fit stops the
// import before the table is made, with the row, column and value named:
// never a silent null.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "date_format.h"
#include "encoded_length.h"
#include "text_format.h"
#include "type_inference.h"

namespace store::text {

class DeclaredTypes {
 public:
  // `path` is the text file, named in errors.
  DeclaredTypes(const TextFormat& format, std::string path);

  // Declared columns, Col1 ... ColN.
  std::size_t size() const noexcept { return columns_.size(); }
  const std::string& nameOf(std::size_t column) const { return columns_[column].name; }
  bool hasType(std::size_t column) const { return columns_[column].type.has_value(); }

  // First pass: one value of a typed column. `record` counts data records
  // from 1; `charset` is the file's, resolved. An error naming the record,
  // the line, the column and the value when it does not fit.
  void check(std::size_t column, const FieldView& field, std::int64_t record, std::int64_t line,
             const Charset& charset);
  // Takes in what another part of the file's first pass learned.
  void absorb(const DeclaredTypes& other);
  // The working table's type, after every value was checked. A Text width
  // is the declared one, widened where a value needs more GB18030 bytes in
  // the .dbf than the file's units counted (a Chinese character in UTF-8).
  ColumnType typeOf(std::size_t column) const;
  // Second pass: the value to store; false when it does not fit.
  bool convert(std::size_t column, const FieldView& field, StoredValue& out) const;

 private:
  bool read(const DeclaredColumn& column, const FieldView& field, StoredValue& out) const;
  std::string expectation(const DeclaredColumn& column) const;

  std::vector<DeclaredColumn> columns_;
  std::optional<DateFormat> dateFormat_;  // DateTimeFormat=, when given
  std::string dateTimeFormat_;
  char decimalSymbol_;
  std::string path_;
  std::vector<std::int64_t> widest_;       // Text: most GB18030 bytes of a value
  std::optional<EncodedLength> gb18030_;   // lengths in the .dbf
  std::optional<EncodedLength> codePage_;  // lengths in the file's code page, for Other
  mutable std::string scratch_;            // a number rewritten with "." as its point
};

}  // namespace store::text
