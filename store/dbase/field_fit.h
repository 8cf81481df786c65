#pragma once
// One text value against one field of a fixed layout (--like): either the
// bytes the field holds, or why the value does not fit. Nothing is ever cut
// or rounded: fewer fraction digits than the field has are padded, and only
// zeros that end a fraction may be left out.

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dbase/field_layout.h"
#include "support/gb18030.h"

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
  // The same for a value in GB18030 as it stands (a file read without
  // decoding its texts), whose bytes a C or M field takes as they are:
  // `out` views gb there, and `scratch` elsewhere. False at a value that does
  // not fit, and at one that is not ASCII outside a C or M field: only its
  // decoded text can be judged and named, so the caller reads it decoded and
  // calls fit.
  bool fitGb18030(std::size_t field, std::string_view gb, bool isNull, std::string& scratch, std::string_view& out);

 private:
  // The C value that fills the field, trailing spaces left to its padding.
  static std::string_view characterText(std::string_view text) noexcept {
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  bool fitNumber(const FieldDescriptor& f, std::string_view value, std::string& out, std::string& problem) const;

  const std::vector<FieldDescriptor>& fields_;
  ValueReading reading_;
  Gb18030 gb_;
};

}  // namespace store::dbase
