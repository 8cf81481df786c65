/*
 * Exports one table to a .dbf, with a .dbt when a field is a memo, by running the same SELECT
 * twice inside one transaction. The first pass feeds SurveyBuilder, whose findings decide the
 * fields; the second writes the records with RecordWriter. Both go through eachRecord, which takes
 * the pass as a visitor. The output goes to temporary files, and only once they are complete are
 * they given their final names, so a failure while writing leaves the existing files as they were.
 */
#include "dbase_driver.h"

#include <optional>

#include "dbase_layout.h"
#include "dbase_names.h"
#include "dbase_writer.h"
#include "error.h"
#include "file_system.h"
#include "memo_file.h"
#include "sqlite.h"

namespace store::dbase {
namespace {

// A power of two, 65536; a shorter table gets no report from eachRecord, only the final one
// exportTable sends.
constexpr std::int64_t kProgressEvery = 1 << 16;  // rows between progress reports
const char* const kExists = "文件已存在，未做任何更改";

// The two passes read one snapshot of the table, in the same order.
template <typename Report, typename Visit>
std::int64_t eachRecord(sqlite::Statement& select, int columns, const ProgressCallback& progress,
                        const Report& report, Visit&& visit) {
  std::int64_t row = 0;
  while (select.step()) {
    ++row;
    for (int c = 0; c < columns; ++c) visit(row, c);
    visit.endRecord();
    if (progress && row % kProgressEvery == 0) progress(report(row));
  }
  // Rewinds the statement so the second pass can step through it from the first row.
  select.reset();
  return row;
}

// Dispatches on the type of each stored value, not on the column's declared type, since SQLite
// lets one column hold values of several types.
struct SurveyPass {
  sqlite::Statement& select;
  SurveyBuilder& survey;
  void operator()(std::int64_t row, int c) {
    switch (select.columnType(c)) {
      case sqlite::ValueType::Null: survey.addNull(c); break;
      case sqlite::ValueType::Integer: survey.addInteger(row, c, select.columnInt64(c)); break;
      case sqlite::ValueType::Float: survey.addReal(row, c, select.columnDouble(c)); break;
      case sqlite::ValueType::Text: survey.addText(row, c, select.columnText(c)); break;
      case sqlite::ValueType::Blob: survey.rejectBlob(row, c);
    }
  }
  void endRecord() noexcept {}
};

struct WritePass {
  sqlite::Statement& select;
  RecordWriter& writer;
  void operator()(std::int64_t row, int c) {
    switch (select.columnType(c)) {
      case sqlite::ValueType::Null: writer.setNull(c); break;
      case sqlite::ValueType::Integer: writer.setInteger(row, c, select.columnInt64(c)); break;
      case sqlite::ValueType::Float: writer.setReal(row, c, select.columnDouble(c)); break;
      // Text goes here; blobs were already handed to rejectBlob in the survey pass.
      default: writer.setText(row, c, select.columnText(c)); break;
    }
  }
  void endRecord() { writer.endRecord(); }
};

// A write failure names the file the user asked for, not its hidden temporary name.
[[noreturn]] void renamed(const FileError& e, const fs::TemporaryFile& dbf, const std::string& dbfPath,
                          const std::optional<fs::TemporaryFile>& dbt, const std::string& dbtPath) {
  // The bare throw at the end passes on the exception being handled, so this may be called only
  // from inside a catch block.
  if (e.file() == dbf.path()) throw FileError(dbfPath, e.problem());
  if (dbt && e.file() == dbt->path()) throw FileError(dbtPath, e.problem());
  throw;
}

// Places both files, the memo file first, so the table never appears
// without its memos; a failure takes back what this export placed.
void placeNoReplace(fs::TemporaryFile& dbf, const std::string& dbfPath, std::optional<fs::TemporaryFile>& dbt,
                    const std::string& dbtPath) {
  if (dbt) dbt->commitNoReplace(dbtPath);
  try {
    dbf.commitNoReplace(dbfPath);
  } catch (...) {
    // Only the memo file placed just above is taken back. commitNoReplace put it there, so it
    // cannot be a file that existed before.
    if (dbt) fs::removeFile(dbtPath);
    throw;
  }
}

// As above, replacing: an old memo file is kept aside until the new table is
// in place, and put back if it could not be placed.
void placeReplacing(fs::TemporaryFile& dbf, const std::string& dbfPath, std::optional<fs::TemporaryFile>& dbt,
                    const std::string& dbtPath, const std::string& folder, const std::string& name) {
  std::string aside;
  if (dbt && fs::fileExists(dbtPath)) {
    // Tries .name.dbt.old1, .old2 and so on until a rename succeeds, so a file left under such a
    // name is not overwritten.
    for (int n = 1; aside.empty(); ++n) {
      std::string candidate = fs::joinPath(folder, "." + name + ".dbt.old" + std::to_string(n));
      if (fs::renameNoReplace(dbtPath, candidate)) aside = candidate;
    }
  }
  auto restore = [&] {
    if (!aside.empty()) fs::renameNoReplace(aside, dbtPath);
  };
  try {
    if (dbt) dbt->commitReplace(dbtPath);
  } catch (...) {
    restore();
    throw;
  }
  try {
    dbf.commitReplace(dbfPath);
  } catch (...) {
    fs::removeFile(dbtPath);
    restore();
    throw;
  }
  // Reached only with the new files in place; until then the old memo file is the copy that
  // restore needs.
  if (!aside.empty()) fs::removeFile(aside);
}

}  // namespace

std::int64_t exportTable(sqlite::Database& db, const ExportRequest& request, const ProgressCallback& progress) {
  const std::string dbfPath = fs::joinPath(request.folder, request.targetName + ".dbf");
  const std::string dbtPath = fs::joinPath(request.folder, request.targetName + ".dbt");
  // Checked before any row is read, to spare a long survey. The .dbt can be checked only after
  // decideFields has told whether there will be one.
  if (!request.replaceExisting && fs::fileExists(dbfPath)) throw FileError(dbfPath, kExists);

  sqlite::Transaction snapshot(db);
  sqlite::Statement select(db, "SELECT * FROM " + sqlite::quoteIdentifier(request.sourceTable));
  const int columns = select.columnCount();
  std::vector<std::string> columnNames;
  std::vector<ColumnType> declared;
  for (int c = 0; c < columns; ++c) {
    columnNames.push_back(select.columnName(c));
    declared.push_back(parseDeclaredType(select.columnDeclaredType(c)));
  }

  Gb18030 gb;
  std::vector<std::string> names = fieldNames(columnNames, gb, dbfPath);
  SurveyBuilder survey(declared, dbfPath);
  // The first pass reports rows only; the size of the output is unknown until the fields are
  // decided.
  auto surveyed = [](std::int64_t row) { return Progress{row, 0, 0}; };
  std::int64_t records = eachRecord(select, columns, progress, surveyed, SurveyPass{select, survey});
  std::vector<Field> fields = decideFields(survey.surveys(), columnNames, names, records, dbfPath);
  const bool memo = hasMemo(fields);
  if (!request.replaceExisting && memo && fs::fileExists(dbtPath)) throw FileError(dbtPath, kExists);

  std::int64_t memoBytes = 0;
  if (memo) {
    // One block for the memo header, then the blocks the survey counted for each memo field;
    // surveys and fields share the column index.
    memoBytes = kMemoBlockBytes;
    for (std::size_t i = 0; i < fields.size(); ++i)
      if (fields[i].type == FieldType::Memo) memoBytes += survey.surveys()[i].memoBlocks * kMemoBlockBytes;
  }
  // The 1 is the end-of-file byte after the last record. This total only serves the progress
  // reports.
  const std::int64_t totalBytes = headerLength(fields) + records * recordLength(fields) + 1 + memoBytes;

  fs::TemporaryFile dbf(request.folder, request.targetName + ".dbf");
  std::optional<fs::TemporaryFile> dbt;
  if (memo) dbt.emplace(request.folder, request.targetName + ".dbt");
  try {
    std::string gbName;
    // The name in the memo header is left empty when the target name cannot be encoded; the export
    // goes on.
    if (!gb.encode(request.targetName, gbName)) gbName.clear();
    std::optional<MemoWriter> memoWriter;
    if (dbt) memoWriter.emplace(dbt->file(), gbName);
    BufferedOutput out(dbf.file());
    // The header goes out first and already holds the record count from the survey.
    out.write(tableHeader(fields, records, today()));
    RecordWriter writer(fields, out, memoWriter ? &*memoWriter : nullptr, dbfPath);
    auto written = [&](std::int64_t row) {
      return Progress{row, out.written() + (memoWriter ? memoWriter->written() : 0), totalBytes};
    };
    std::int64_t again = eachRecord(select, columns, progress, written, WritePass{select, writer});
    // A different count would contradict the header written above, so the export is given up while
    // its files are still temporary.
    if (again != records) throw FileError(dbfPath, "导出过程中工作表的记录数发生了变化，已放弃导出");
    writer.finish();
    if (memoWriter) memoWriter->finish();
    if (progress) progress(written(records));
  } catch (const FileError& e) {
    renamed(e, dbf, dbfPath, dbt, dbtPath);
  }
  // Ends the snapshot before any file gets its final name, so an error here leaves the target
  // folder's existing files untouched.
  snapshot.commit();

  if (request.replaceExisting) {
    placeReplacing(dbf, dbfPath, dbt, dbtPath, request.folder, request.targetName);
  } else {
    placeNoReplace(dbf, dbfPath, dbt, dbtPath);
  }
  return records;
}

}  // namespace store::dbase
