#pragma once
// The window's route, where its two statements meet the drivers: a text file
// imported into a working table, with the export's layout learned beside it,
// and a working table exported, told what the import that made it found.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "column_type.h"
#include "dbase/dbase_driver.h"
#include "text/text_driver.h"
#include "vocabulary.h"

namespace store::convert {

// Imports the request's file as the table request.table of db, keeping the
// export's survey of each part beside it; the rows imported. What a user
// should read of it goes into findings. Errors as text::importFile's.
std::int64_t importWorkingTable(sqlite::Database& db, const text::ImportRequest& request,
                                const ProgressCallback& progress, text::ImportFindings& findings);

// Exports request.sourceTable as dbase::exportTable does. imported, when the
// table is the one an import on this connection made: the names its file
// gave the columns, and why each column is typed as it is, its first values
// and the import's notes, added to the result's layout.
ConversionResult exportWorkingTable(sqlite::Database& db, dbase::ExportRequest request,
                                    const text::ImportFindings* imported, const ProgressCallback& progress);

// For a table an import made: its row count, which its rowids 1 .. rows
// number; nullopt for any other table.
std::optional<std::int64_t> importedRows(const sqlite::Database& db, const std::string& table,
                                         const std::string& rowid);

// For a table an import made: the characters its widest value takes in each
// column as the import laid it out (digits, sign and point of a number, 10
// for a date, bytes of a text in code page 936), by column; empty when
// nothing was learned.
std::vector<int> importedWidths(const sqlite::Database& db, const std::string& table, const std::string& rowid,
                                const std::vector<ColumnType>& types);

}  // namespace store::convert
