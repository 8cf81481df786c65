/*
 * Turns a table of the database into a .dbf and, when a field is a memo, a .dbt beside it.
 * exportTable settles names, a pass plan, a survey and the fields, then gives writeTableFiles a
 * callback that fills in the records. One read transaction spans both the survey and the writing,
 * so widths and memo block counts decided from the first still fit the second. The output grows
 * under temporary names, and placeTable gives it the real ones as the last step.
 */
#include "dbase/dbase_driver.h"

#include <chrono>
#include <optional>

#include "dbase/dbase_format.h"
#include "dbase/dbase_names.h"
#include "dbase/dbase_passes.h"
#include "dbase/dbase_writer.h"
#include "dbase/field_layout.h"
#include "error.h"
#include "file_system.h"
#include "dbase/layout_notes.h"
#include "dbase/memo_file.h"
#include "sqlite/sqlite.h"
#include "support/sync_ahead.h"
#include "dbase/table_placing.h"

namespace store::dbase {
namespace {

// A write failure names the file the user asked for, not its hidden temporary name.
[[noreturn]] void renamed(const FileError& e, const fs::TemporaryFile& dbf, const std::string& dbfPath,
                          const std::optional<fs::TemporaryFile>& dbt, const std::string& dbtPath) {
  // The bare throw below passes on the exception being handled, so this may only be called from
  // inside a catch block.
  if (e.file() == dbf.path()) throw FileError(dbfPath, e.problem());
  if (dbt && e.file() == dbt->path()) throw FileError(dbtPath, e.problem());
  throw;
}

// How long a placing waits for another program placing the same name: that
// takes a few flushes of a folder, not the writing of a table.
constexpr std::chrono::seconds kPlacingWait{60};

// Waits for the other program, still reporting the whole written (so a
// Ctrl-C is heard), until kPlacingWait has passed.
std::function<void()> waitingFor(const std::string& dbfPath, const std::function<void()>& report) {
  // The clock starts when this function is called, not at the first wait. Each recovery or placing
  // therefore needs a waitingFor of its own: one made before a long write would have expired by
  // the time it was used.
  const auto deadline = std::chrono::steady_clock::now() + kPlacingWait;
  // Captured by copy, so the returned function may outlive the caller's arguments.
  return [=] {
    if (report) report();
    if (std::chrono::steady_clock::now() > deadline)
      throw FileError(dbfPath, "另一个程序正在写入同名的表，等待超时，未做任何更改");
  };
}

}  // namespace

void refuseExistingTable(const std::string& folder, const std::string& targetName, bool replaceExisting,
                         const std::function<void()>& waiting) {
  const std::string dbfPath = fs::joinPath(folder, targetName + ".dbf");
  // Must come before the existence test, which would otherwise judge a half-finished placing.
  recoverTable(folder, targetName, waitingFor(dbfPath, waiting));
  if (!replaceExisting && fs::fileExists(dbfPath)) throw FileError(dbfPath, kTargetExists);
}

ExportedFiles writeTableFiles(const TableFiles& table, const TableBodyWriter& writeBody,
                              const ProgressCallback& progress) {
  const std::string dbfPath = fs::joinPath(table.folder, table.targetName + ".dbf");
  const std::string dbtPath = fs::joinPath(table.folder, table.targetName + ".dbt");
  const std::vector<FieldDescriptor>& fields = table.fields;
  const bool memo = hasMemo(fields);
  // Both sizes are known before a record is written, because records have a fixed length and the
  // survey counted the memo blocks. With 2 fields and 3 records of 11 bytes, the .dbf takes 97 +
  // 33 + 1 = 131 bytes.
  const std::int64_t dbfBytes = tableFileLength(fields.size(), table.records, recordLength(fields));
  const std::int64_t totalBytes = dbfBytes + (memo ? memoFileLength(table.memoBlocks) : 0);
  recoverTable(table.folder, table.targetName, waitingFor(dbfPath, [&] {
                 if (progress) progress(Progress{Stage::Writing, 0, 0, totalBytes});
               }));
  // A .dbt standing alone also stops the export, with a message of its own.
  if (!table.replaceExisting && memo && fs::fileExists(dbtPath))
    throw FileError(dbtPath, fs::fileExists(dbfPath) ? kTargetExists : kLoneMemo);

  auto written = [&] {
    if (progress) progress(Progress{Stage::Writing, table.records, totalBytes, totalBytes});
  };
  // Both temporaries are declared outside the try, so that the handler can still compare their
  // paths with the failed file's.
  fs::TemporaryFile dbf(table.folder, table.targetName + ".dbf");
  std::optional<fs::TemporaryFile> dbt;
  if (memo) dbt.emplace(table.folder, table.targetName + ".dbt");
  try {
    SyncAhead early(dbt ? std::vector<fs::File*>{&dbf.file(), &dbt->file()} : std::vector<fs::File*>{&dbf.file()});
    writeBody(dbf.file(), dbt ? &dbt->file() : nullptr, totalBytes);
    early.finish();
    const std::string header = tableHeader(fields, table.records, today());
    // The body left the first headerLength bytes free. The end byte goes to the last position,
    // offset 130 in a file of 131 bytes.
    dbf.file().writeAllAt(header.data(), header.size(), 0);
    dbf.file().writeAllAt(&kEndOfFile, 1, dbfBytes - 1);
    if (dbt) {
      Gb18030 gb;
      std::string gbName;
      // A name that cannot be encoded leaves the memo header's name empty instead of failing the
      // export.
      if (!gb.encode(table.targetName, gbName)) gbName.clear();
      // Block 0 is the header, so 5 blocks of memos fill 1 to 5 and the next free one is 6.
      const auto next = static_cast<std::uint32_t>(1 + table.memoBlocks);
      dbt->file().writeAllAt(memoHeader(next, gbName).data(), static_cast<std::size_t>(kMemoBlockBytes), 0);
    }
    written();
  } catch (const FileError& e) {
    renamed(e, dbf, dbfPath, dbt, dbtPath);
  }

  placeTable(table.folder, table.targetName, dbf, dbt ? &*dbt : nullptr, table.replaceExisting,
             waitingFor(dbfPath, written));
  return ExportedFiles{dbfPath, memo ? dbtPath : std::string()};
}

ConversionResult exportTable(sqlite::Database& db, const ExportRequest& request, const ProgressCallback& progress) {
  const std::string dbfPath = fs::joinPath(request.folder, request.targetName + ".dbf");
  if (!request.writeNothing)
    refuseExistingTable(request.folder, request.targetName, request.replaceExisting, [&] {
      if (progress) progress(Progress{Stage::Surveying});
    });

  // The plan's first read takes the lock that keeps the table as it is until the end.
  sqlite::Transaction snapshot(db);
  std::vector<std::string> columnNames;
  std::vector<ColumnType> declared;
  {
    // Only prepared, never stepped: names and declared types are known without reading a row. The
    // inner scope ends the statement before the passes begin.
    sqlite::Statement select(db, "SELECT * FROM " + sqlite::quoteIdentifier(request.sourceTable));
    for (int c = 0; c < select.columnCount(); ++c) {
      columnNames.push_back(select.columnName(c));
      declared.push_back(parseDeclaredType(select.columnDeclaredType(c)));
    }
  }
  // What the import learned spares both the counts and the survey's whole pass.
  std::optional<LearnedPasses> learned = learnedPasses(db, request.sourceTable, columnNames, declared);
  const PassPlan plan = learned ? std::move(learned->plan) : planPasses(db, request.sourceTable, columnNames);

  Gb18030 gb;
  std::vector<std::string> names = fieldNames(columnNames, gb, dbfPath);
  const Survey survey =
      learned ? std::move(learned->survey) : surveyTable(db, plan, declared, dbfPath, progress);
  const std::int64_t records = survey.rows;
  std::vector<FieldDescriptor> fields = decideFields(survey.columns, columnNames, names, records, dbfPath);
  // Worked out before the writeNothing return, so a dry run meets the same errors in deciding
  // fields and reports the same layout.
  LayoutReport layout = layoutReport(fields, survey.columns, columnNames, request.givenNames, records, gb);
  if (request.writeNothing) return ConversionResult{{}, std::move(layout), {}};

  // TableFiles keeps a reference to fields, which must outlive it.
  const TableFiles table{request.folder, request.targetName, request.replaceExisting, fields, records,
                         memoBlocksOf(survey.columns, fields)};
  ExportedFiles files = writeTableFiles(
      table,
      [&](fs::File& dbf, fs::File* dbt, std::int64_t totalBytes) {
        writeRecords(ExportRun{db, plan, survey, fields, dbf, dbt, dbfPath, progress, totalBytes});
      },
      progress);
  snapshot.commit();
  return ConversionResult{std::move(files), std::move(layout), {}};
}

}  // namespace store::dbase
