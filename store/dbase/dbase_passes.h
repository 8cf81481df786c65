#pragma once
// The export's two passes over a working table: the survey that decides the
// fields, and the pass that writes the records. A large table is split into
// ranges of rowids that worker threads read side by side, each through a
// connection of its own; every record still lands exactly where a single
// pass in rowid order would put it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dbase/column_survey.h"
#include "dbase/field_layout.h"
#include "vocabulary.h"
#include "sqlite/row_ranges.h"

namespace store::fs {
class File;
}
namespace store::sqlite {
class Database;
}

namespace store::dbase {

struct PassPlan {
  std::string table;
  std::string rowid;             // a name of the rowid that no column hides; empty: one pass in table order
  std::vector<RowRange> ranges;  // one when rowid is empty
};

// Ranges of rowids with the position of each one's first record, or one
// plain pass for a small table and one without rowids.
PassPlan planPasses(sqlite::Database& db, const std::string& table, const std::vector<std::string>& columns);

struct Survey {
  std::vector<ColumnSurvey> columns;               // over the whole table
  std::vector<std::vector<ColumnSurvey>> byRange;  // the same, range by range
  std::vector<std::int64_t> rowsByRange;
  std::int64_t rows = 0;
};

struct LearnedPasses {
  PassPlan plan;
  Survey survey;
};

// The plan and survey the import learned for the table (learned_layout.h),
// its parts as the ranges: nullopt when there is none to trust, or when the
// table's rowids are no longer its rows 1 .. n as the import made them.
std::optional<LearnedPasses> learnedPasses(const sqlite::Database& db, const std::string& table,
                                           const std::vector<std::string>& columns,
                                           const std::vector<ColumnType>& declared);

// The first pass. Errors name the file, the row (its position in the table)
// and the column. Progress counts the records surveyed, against a whole not
// known here.
Survey surveyTable(sqlite::Database& db, const PassPlan& plan, const std::vector<ColumnType>& declared,
                   const std::string& file, const ProgressCallback& progress);

// What the second pass needs: the plan and survey it follows, the fields
// decided from that survey, and where the records and memos go.
struct ExportRun {
  sqlite::Database& db;
  const PassPlan& plan;
  const Survey& survey;
  const std::vector<FieldDescriptor>& fields;
  fs::File& dbf;
  fs::File* dbt;                    // null when no field is a memo
  const std::string& file;          // the .dbf the user asked for, for messages
  const ProgressCallback& progress;
  std::int64_t totalBytes;          // the size of both files, for progress
};

// The second pass: every record into dbf after the header, every memo into
// dbt (when there is one) after its header block. Headers and the end byte
// are the caller's; progress counts towards totalBytes, short of it until
// the caller has finished them. An error when the table no longer matches
// the survey.
void writeRecords(const ExportRun& run);

}  // namespace store::dbase
