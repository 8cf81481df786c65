/*
 * Reads a table in one or more rowid ranges, each as a task: once to survey its values and once to
 * write them. A RangeReader selects a range's rows, and eachRecord hands every value by its type
 * to a visitor that feeds a SurveyBuilder or a RecordWriter. Both passes follow the same plan,
 * since the survey's counts per range fix where each range's records and memos go in the files.
 * Where the import left its findings, learnedPasses builds plan and survey from them and the first
 * pass is skipped.
 */
#include "dbase/dbase_passes.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>

#include "support/buffered_output.h"
#include "dbase/dbase_writer.h"
#include "error.h"
#include "file_system.h"
#include "dbase/learned_layout.h"
#include "dbase/memo_file.h"
#include "sqlite/sqlite.h"
#include "support/worker_threads.h"

namespace store::dbase {
namespace {

constexpr std::int64_t kLeastRowsPerWorker = 50000;  // below this a thread costs more than it saves
constexpr int kPartCacheKiB = 256;                   // page cache of a part's connection
const char* const kRowsChanged = "导出过程中工作表的记录数发生了变化，已放弃导出";

sqlite::Database openPartConnection(const sqlite::Database& shared) {
  return openSideConnection(shared, kPartCacheKiB);
}

// Reads one range: its own connection and snapshot when the plan has several.
class RangeReader {
 public:
  // A lone range reads through the shared connection, inside whatever transaction the caller
  // holds. With several, each reader opens a connection and a snapshot, so the ranges can be read
  // at the same time.
  RangeReader(sqlite::Database& shared, const PassPlan& plan, std::size_t index) {
    sqlite::Database* db = &shared;
    if (plan.ranges.size() > 1) {
      own_.emplace(openPartConnection(shared));
      db = &*own_;
      snapshot_.emplace(*db);
    }
    std::string sql = "SELECT * FROM " + sqlite::quoteIdentifier(plan.table);
    if (!plan.rowid.empty()) {
      std::string rowid = sqlite::quoteIdentifier(plan.rowid);
      // BETWEEN includes both ends, so neighbouring ranges must not share a rowid. The order
      // matters because eachRecord numbers rows by counting them.
      sql += " WHERE " + rowid + " BETWEEN ?1 AND ?2 ORDER BY " + rowid;
    }
    select_.emplace(*db, sql);
    if (!plan.rowid.empty()) {
      select_->bindInt64(1, plan.ranges[index].firstRowid);
      select_->bindInt64(2, plan.ranges[index].lastRowid);
    }
  }
  sqlite::Statement& select() { return *select_; }

 private:
  // Members are destroyed in reverse order: the statement goes first, then the snapshot, then the
  // connection both depend on. Keep this order.
  std::optional<sqlite::Database> own_;
  std::optional<sqlite::Transaction> snapshot_;
  std::optional<sqlite::Statement> select_;
};

// Visits every record of a range; false when told to stop first.
template <typename Visit>
bool eachRecord(sqlite::Statement& select, int columns, std::int64_t firstRow, const StopSignal& stop,
                std::atomic<std::int64_t>& done, std::int64_t& rows, Visit&& visit) {
  rows = 0;
  while (select.step()) {
    // The row's position in the whole table, not in the range: the third row of a range starting
    // at 50001 is row 50003.
    const std::int64_t row = firstRow + rows;
    for (int c = 0; c < columns; ++c) {
      // Asked for each value, because a SQLite column can mix storage classes whatever its
      // declared type.
      switch (select.columnType(c)) {
        case sqlite::ValueType::Null: visit.null(c); break;
        case sqlite::ValueType::Integer: visit.integer(row, c, select.columnInt64(c)); break;
        case sqlite::ValueType::Float: visit.real(row, c, select.columnDouble(c)); break;
        case sqlite::ValueType::Text: visit.text(row, c, select.columnText(c)); break;
        case sqlite::ValueType::Blob: visit.blob(row, c); break;
      }
    }
    visit.endRecord();
    // The shared counter moves in whole steps to keep workers off it. If a step were 100 rows, a
    // range of 250 would add 100 and 100 here and the last 50 after the loop.
    if (++rows % kRecordsBetweenLooks == 0) {
      done += kRecordsBetweenLooks;
      if (stop.requested()) return false;
    }
  }
  done += rows % kRecordsBetweenLooks;
  return true;
}

// Holds only a reference, so it can be passed as a temporary while the results stay in the
// caller's builder.
struct SurveyVisit {
  SurveyBuilder& survey;
  void null(int c) noexcept { survey.addNull(c); }
  void integer(std::int64_t row, int c, std::int64_t v) { survey.addInteger(row, c, v); }
  void real(std::int64_t row, int c, double v) { survey.addReal(row, c, v); }
  void text(std::int64_t row, int c, std::string_view v) { survey.addText(row, c, v); }
  void blob(std::int64_t row, int c) { survey.rejectBlob(row, c); }
  void endRecord() noexcept {}
};

// Columns count from 0 here and from 1 in the error a user reads.
struct WriteVisit {
  RecordWriter& writer;
  const std::string& file;
  void null(int c) noexcept { writer.setNull(c); }
  void integer(std::int64_t row, int c, std::int64_t v) { writer.setInteger(row, c, v); }
  void real(std::int64_t row, int c, double v) { writer.setReal(row, c, v); }
  void text(std::int64_t row, int c, std::string_view v) { writer.setText(row, c, v); }
  // The survey refused blobs: one now means the table changed in between.
  [[noreturn]] void blob(std::int64_t row, int c) const { throw FileError(file, kDataChanged, row, c + 1); }
  void endRecord() { writer.endRecord(); }
};

}  // namespace

PassPlan planPasses(sqlite::Database& db, const std::string& table, const std::vector<std::string>& columns) {
  RowPlan rows = planRowRanges(db, table, columns, kLeastRowsPerWorker);
  // A small table, or one without a visible rowid, is read in one plain pass.
  if (rows.ranges.size() < 2) return PassPlan{table, {}, {RowRange{}}};
  // The rowid name travels with the ranges: when it is empty, RangeReader leaves out the WHERE
  // clause and reads the whole table.
  return PassPlan{table, std::move(rows.rowid), std::move(rows.ranges)};
}

std::optional<LearnedPasses> learnedPasses(const sqlite::Database& db, const std::string& table,
                                           const std::vector<std::string>& columns,
                                           const std::vector<ColumnType>& declared) {
  const std::string rowid = visibleRowidName(columns);
  std::optional<std::vector<LearnedPart>> parts = learnedLayout(db, table, rowid);
  // The empty case must leave here, since mergeParts needs at least one part.
  if (!parts || parts->empty()) return std::nullopt;
  LearnedPasses learned;
  Survey& survey = learned.survey;
  for (LearnedPart& part : *parts) {
    // Parts must join without a gap: after one of 300 rows from row 1, the next must start at 301.
    // A mismatch here or in the declared types drops all that was learned, and the caller surveys
    // the table instead.
    if (part.firstRow != survey.rows + 1 || part.columns.size() != declared.size()) return std::nullopt;
    for (std::size_t c = 0; c < declared.size(); ++c)
      if (part.columns[c].declared != declared[c]) return std::nullopt;
    survey.rows += part.rows;
    survey.rowsByRange.push_back(part.rows);
    survey.byRange.push_back(std::move(part.columns));
  }
  survey.columns = mergeParts(survey.byRange);
  if (parts->size() < 2) {
    learned.plan = PassPlan{table, {}, {RowRange{}}};
    return learned;
  }
  learned.plan = PassPlan{table, rowid, {}};
  for (std::size_t r = 0; r < parts->size(); ++r) {
    const std::int64_t first = (*parts)[r].firstRow;
    // Rowids are taken to equal row positions, so parts of 300 and 200 rows become 1 to 300 and
    // 301 to 500. A part without rows gives an end below its start, which matches nothing.
    learned.plan.ranges.push_back(RowRange{first, first + survey.rowsByRange[r] - 1, first});
  }
  return learned;
}

Survey surveyTable(sqlite::Database& db, const PassPlan& plan, const std::vector<ColumnType>& declared,
                   const std::string& file, const ProgressCallback& progress) {
  const std::size_t n = plan.ranges.size();
  Survey survey;
  // Sized before the tasks start, so each task fills its own slot without a lock and no slot
  // moves.
  survey.byRange.resize(n);
  survey.rowsByRange.resize(n);
  std::atomic<std::int64_t> done{0};
  std::vector<Task> tasks;
  for (std::size_t r = 0; r < n; ++r) {
    // The index is captured by value because each task needs its own; the rest is by reference and
    // must outlive the run.
    tasks.emplace_back([&, r](const StopSignal& stop) {
      RangeReader reader(db, plan, r);
      SurveyBuilder builder(declared, file);
      const int columns = reader.select().columnCount();
      eachRecord(reader.select(), columns, plan.ranges[r].firstRow, stop, done, survey.rowsByRange[r],
                 SurveyVisit{builder});
      survey.byRange[r] = builder.surveys();
    });
  }
  runTasks(tasks, [&] {
    const std::int64_t rows = done.load();
    if (progress) progress(Progress{Stage::Surveying, rows, rows, 0});
  });

  survey.columns = mergeParts(survey.byRange);
  for (std::size_t r = 0; r < n; ++r) {
    // Each range must start just after the rows counted before it. If the second is planned from
    // row 50001 but the first held 49999 rows, 50001 differs from 50000 and the export stops, as
    // records would land in the wrong places.
    if (plan.ranges.size() > 1 && plan.ranges[r].firstRow != survey.rows + 1) throw FileError(file, kRowsChanged);
    survey.rows += survey.rowsByRange[r];
  }
  if (progress) progress(Progress{Stage::Surveying, survey.rows, survey.rows, 0});
  return survey;
}

void writeRecords(const ExportRun& run) {
  const PassPlan& plan = run.plan;
  const std::size_t n = plan.ranges.size();
  // Has one entry more than there are ranges: range r owns the blocks from entry r up to entry r +
  // 1. With these bounds fixed beforehand, workers can fill one memo file without agreeing on
  // places.
  const std::vector<std::uint32_t> firstBlock = firstMemoBlocks(run.survey.byRange, run.fields);

  std::atomic<std::int64_t> done{0};
  std::vector<Task> tasks;
  for (std::size_t r = 0; r < n; ++r) {
    tasks.emplace_back([&, r](const StopSignal& stop) {
      RangeReader reader(run.db, plan, r);
      const std::int64_t firstRow = plan.ranges[r].firstRow;
      PartWriter part(run.fields, run.dbf, run.dbt, firstRow, firstBlock[r], firstBlock[r + 1], run.file);
      std::int64_t rows = 0;
      // A stopped range is incomplete, so it leaves before the row count is compared.
      if (!eachRecord(reader.select(), reader.select().columnCount(), firstRow, stop, done, rows,
                      WriteVisit{part.records(), run.file}))
        return;
      if (!part.finish(rows, run.survey.rowsByRange[r])) throw FileError(run.file, kRowsChanged);
    });
  }
  auto report = [&] {
    const std::int64_t rows = done.load();
    if (run.progress && run.survey.rows > 0)
      run.progress(writingProgress(rows, run.survey.rows, run.totalBytes));
  };
  // An imported table has a range per part of its file: a large one many more than there are cores.
  runTasksOn(workersFor(static_cast<std::int64_t>(n), 1), tasks, report);
}

}  // namespace store::dbase
