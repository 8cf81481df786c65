#pragma once
// A receiving system's table given as a template (--like): only its header
// is read, never its records, and the file is never changed. The fields come
// out as this export writes them, in the template's order, with its names,
// types, widths and decimals.

#include <string>
#include <vector>

#include "dbase/field_layout.h"

namespace store::dbase {

struct TemplateLayout {
  std::vector<FieldDescriptor> fields;  // name: the template's bytes; column: the name as UTF-8
  std::vector<std::string> notes;       // per field: what the output writes differently, mostly empty
};

// The layout of the dBASE III/IV or FoxPro table at path (fields C, N, F, D,
// L, M). An error naming the file when it is not such a table, and naming
// the field when one breaks a limit of the dBASE IV output: more than 255
// fields, a record over 4000 bytes, a C field wider than 254.
TemplateLayout readTemplate(const std::string& path);

// "C(12)", "N(12,2)", "D" ...: a field as messages show it.
std::string fieldShape(const FieldDescriptor& field);

}  // namespace store::dbase
