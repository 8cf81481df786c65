#pragma once
// The words of the notes a conversion leaves about its layout, in one place
// for every route to the .dbf.

#include <cstdint>
#include <string>
#include <vector>

#include "dbase/column_survey.h"
#include "dbase/field_layout.h"
#include "support/gb18030.h"
#include "layout_report.h"

namespace store::dbase {

// Values holding characters outside code page 936: where the first is
// ("第 12 行第 3 列"), its field, the value, and how many there are.
std::string outsideCp936Note(const std::string& where, const std::string& field, const std::string& value,
                             std::int64_t count);
// A column's name that the field could not keep: longer than a field name
// may be (tooLong), or made unique.
std::string renamedNote(const std::string& original, const std::string& written, bool tooLong);

// The fields as --describe shows them (columns: the table's names, surveys:
// one per field), with the notes every conversion prints: names the fields
// could not keep, values with characters outside code page 936. given: by
// column, the name the file gave it before the import made it unique
// (empty, or shorter than columns, where it gave none).
LayoutReport layoutReport(const std::vector<FieldDescriptor>& fields, const std::vector<ColumnSurvey>& surveys,
                          const std::vector<std::string>& columns, const std::vector<std::string>& given,
                          std::int64_t records, Gb18030& gb);

// Puts the Text driver's reason for each column's type (by column, mostly
// empty) first in its field's note.
void addReasons(LayoutReport& layout, const std::vector<std::string>& reasons);
// Gives each field its column's first value that is not empty (by column).
void addFirstValues(LayoutReport& layout, const std::vector<std::string>& values);

}  // namespace store::dbase
