#pragma once
// The types a Schema.ini declares for its columns. Every value of a declared
// column is checked in the first pass, so a value that does not fit stops the
// import before the table is made, with the row, column and value named:
// never a silent null.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "text/column_guess.h"
#include "text/schema/date_format.h"
#include "support/encoded_length.h"
#include "text/text_format.h"

namespace store::text {

class DeclaredTypes {
 public:
  // `path` is the text file, named in errors.
  DeclaredTypes(const TextFormat& format, std::string path);

  // Declared columns, Col1 ... ColN.
  std::size_t size() const noexcept { return columns_.size(); }
  const std::string& nameOf(std::size_t column) const { return columns_[column].name; }
  bool hasType(std::size_t column) const { return columns_[column].type.has_value(); }
  // The same for any column of the file: false past the declared ones.
  bool typesColumn(std::size_t column) const noexcept {
    return column < columns_.size() && columns_[column].type.has_value();
  }

  // First pass: one value of a typed column. `record` counts data records
  // from 1. An error naming the record, the line, the column and the value
  // when it does not fit: not its type, out of its range, a number the .dbf
  // cannot hold as written, a text wider than its declared width.
  void check(std::size_t column, const FieldView& field, std::int64_t record, std::int64_t line);
  // Takes in what the next part of the file's first pass learned; that part
  // counted its lines and records from 1, and begins at these.
  void absorb(const DeclaredTypes& other, std::int64_t firstLine, std::int64_t firstRecord);
  // After every part: the checks of a whole column. All of a Double column's
  // numbers share one dBASE N field of at most 20 characters; when they need
  // more, an error naming the first value that, with those before it, does.
  void checkTogether() const;
  // The working table's type, after every value was checked. A Text width
  // is the declared one, in GB18030 bytes; in a fixed-width file, where it
  // counts the file's own units, it is widened where a value needs more
  // bytes in the .dbf (a Chinese character in UTF-8).
  ColumnType typeOf(std::size_t column) const;
  // Second pass: the value to store; false when it does not fit.
  bool convert(std::size_t column, const FieldView& field, StoredValue& out) const;

 private:
  struct Place {
    std::int64_t record = 0;
    std::int64_t line = 0;
    std::string value;
  };
  // Double: where, in file order, the most characters of a number's integer
  // part (sign included) and of its fraction rose, and to what.
  struct Rise {
    int chars;
    Place at;
  };
  struct NumberReach {
    std::vector<Rise> whole, fraction;  // a few hundred at most: a double has no more digits
  };
  [[noreturn]] void misfit(std::size_t column, const Place& at, const std::string& why) const;

  enum class Fit {
    Fits,
    NotItsType,    // not a value of the type at all
    OutOfRange,    // a number beyond the type's range
    NotItsDigits,  // a number the .dbf could not hold with the digits it was written with
  };
  bool read(const DeclaredColumn& column, const FieldView& field, StoredValue& out) const;
  Fit readAs(const DeclaredColumn& column, const FieldView& field, StoredValue& out) const;
  Fit readValue(const DeclaredColumn& column, const FieldView& field, StoredValue& out) const;
  std::string expectation(const DeclaredColumn& column) const;

  std::vector<DeclaredColumn> columns_;
  std::optional<DateFormat> dateFormat_;  // DateTimeFormat=, when given
  std::string dateTimeFormat_;
  char decimalSymbol_;
  std::string path_;
  bool fixedWidth_;                        // widths cut the lines of the file
  std::vector<std::int64_t> widest_;       // Text: most GB18030 bytes of a value
  std::vector<NumberReach> numberReach_;
  std::optional<EncodedLength> gb18030_;   // lengths in the .dbf
  mutable std::string scratch_;            // a number rewritten with "." as its point
  mutable std::string fixed_;              // a number as its N field prints it
};

}  // namespace store::text
