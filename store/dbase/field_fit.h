#pragma once
// One text value against one field of a fixed layout (--like): either the
// bytes the field holds, or why the value does not fit. Nothing is ever cut
// or rounded: fewer fraction digits than the field has are padded, and only
// zeros that end a fraction may be left out.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "field_layout.h"
#include "gb18030.h"

namespace store::dbase {

// How the text file writes dates and decimals (its Schema.ini, else the defaults).
struct ValueReading {
  // A trimmed value as 'YYYY-MM-DD', false when it is not a date.
  std::function<bool(std::string_view trimmed, char (&iso)[10])> readDate;
  char decimalSymbol = '.';
};

class FieldFit {
 public:
  FieldFit(const std::vector<FieldDescriptor>& fields, ValueReading reading);

  // Puts the field's bytes for the value into `out` (empty: a blank field):
  // GB18030 text for C and M, digits right-aligned by the writer for N and F,
  // YYYYMMDD, T or F. False when it does not fit, with `problem` naming the
  // field and saying why. Spaces around numbers, dates and logicals are
  // allowed; a C value's trailing spaces are not counted, since the field
  // pads with spaces anyway.
  bool fit(std::size_t field, std::string_view utf8, bool isNull, std::string& out, std::string& problem);

 private:
  bool fitNumber(const FieldDescriptor& f, std::string_view value, std::string& out, std::string& problem) const;

  const std::vector<FieldDescriptor>& fields_;
  ValueReading reading_;
  Gb18030 gb_;
};

}  // namespace store::dbase
