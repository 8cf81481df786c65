#pragma once
// dBASE field names from column names: GB18030, at most 10 bytes, cut only
// at a character boundary, unique without regard to case.

#include <string>
#include <vector>

#include "dbase/dbase_format.h"
#include "support/gb18030.h"

namespace store::dbase {

// One GB18030 name per column, in order. A name that fits whole is kept; a
// name that cutting made equal to another gets the lowest free numeric suffix
// ("客户名称1"); an empty name becomes F<n> after its column. Fails, naming the
// file and the column, when a name is not valid UTF-8.
std::vector<std::string> fieldNames(const std::vector<std::string>& columns, Gb18030& gb,
                                    const std::string& file);

// Two field names are the same name when their keys are: the GB18030 name
// decoded under Unicode case folding, so that no reader matching names
// without regard to case, in ASCII or beyond, takes one field for another.
// A name that is not GB18030 keys by its bytes, ASCII letters folded.
std::u16string nameKey(const std::string& gbName, Gb18030& gb);

// A GB18030 name as the user reads it, in UTF-8; bytes that are not
// GB18030 shown as \xNN.
std::string readableName(const std::string& gbName, Gb18030& gb);

}  // namespace store::dbase
