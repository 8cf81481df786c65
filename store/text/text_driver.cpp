/*
 * Turns a text file into a new SQLite table in two passes over the file. The format is settled
 * first, from the schema, the request and its options, and its delimiter and quote are checked
 * before the file is opened. The first pass yields a Scan, from which the column plan is made; the
 * second inserts the records by that plan, inside one transaction. The second pass relies on the
 * file still matching the Scan, so a record or a count that disagrees ends the import with an
 * error.
 */
#include "text/text_driver.h"

#include <memory>
#include <vector>

#include "text/column_guess.h"
#include "text/column_names.h"
#include "text/schema/declared_types.h"
#include "text/delimited_reader.h"
#include "error.h"
#include "file_system.h"
#include "text/fixed_width_reader.h"
#include "text/schema/format_override.h"
#include "text/insert_groups.h"
#include "text/likely_mistakes.h"
#include "text/part_reader.h"
#include "text/record_prefetch.h"
#include "text/schema/schema_ini.h"
#include "sqlite/sqlite.h"
#include "text/text_decoder.h"
#include "text/text_scan.h"

namespace store::text {
namespace {

constexpr std::int64_t kProgressEveryRecords = 16384;

class ProgressReporter {
 public:
  // Keeps a reference to the callback, not a copy, so the callback must outlive the reporter. An
  // empty callback is allowed and makes report() do nothing.
  ProgressReporter(const ProgressCallback& callback, std::int64_t fileBytes)
      : callback_(callback), fileBytes_(fileBytes) {}
  // Both passes read the whole file: the first to decide, the second to insert.
  void report(Stage stage, std::int64_t rows, std::int64_t bytesRead) const {
    if (callback_) callback_({stage, rows, bytesRead, fileBytes_});
  }

 private:
  const ProgressCallback& callback_;
  std::int64_t fileBytes_;
};

// The plan has at least one column, as planColumns() sees to, so the parentheses are never empty.
// Table and column names come from outside and go in only as quoted identifiers.
void createTable(sqlite::Database& db, const std::string& table, const std::vector<ColumnPlan>& plan) {
  std::string sql = "CREATE TABLE " + sqlite::quoteIdentifier(table) + " (";
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (i) sql += ", ";
    sql += sqlite::quoteIdentifier(plan[i].name) + " " + declaredTypeName(plan[i].type);
  }
  db.exec(sql + ")");
}

// What the second pass needs: the file and how it reads, what the first
// pass found and decided, and the table the records go into.
struct ImportRun {
  sqlite::Database& db;
  fs::File& file;
  const TextFormat& format;
  const Scan& scan;
  const std::vector<ColumnPlan>& plan;
  const std::string& table;
  const std::string& path;  // the file as the user named it, for messages
  std::size_t maxFields;
  const ProgressReporter& progress;
};

// The second pass: every record into the table, typed as the first pass
// decided. The records are read and converted a batch ahead on a second
// thread, so that this one, which bounds the import, only binds and steps.
std::int64_t insertRecords(const ImportRun& run) {
  const Scan& scan = run.scan;
  const std::vector<ColumnPlan>& plan = run.plan;
  const std::string& path = run.path;
  InsertGroups insert(run.db, run.table, plan.size());
  const DeclaredTypes declared(run.format, path);  // the second thread's own: conversions keep scratch space
  // Counts on the converting side, while rows below counts what was inserted. It is compared
  // before the increment: with 10 records scanned, the 11th is refused before any of its fields is
  // converted.
  std::int64_t converted = 0;
  auto convert = [&](const Record& record, StoredValue* values) {
    if (record.fields.size() > plan.size() || converted == scan.records) changedWhileRead(path, record.line);
    // A record may be shorter than the plan, and then only its own fields are converted here.
    // Columns are numbered from 1 in the error, so i = 2 is reported as column 3.
    for (std::size_t i = 0; i < record.fields.size(); ++i)
      if (!storedValue(declared, plan, i, record.fields[i], values[i]))
        changedWhileRead(path, record.line, static_cast<std::int64_t>(i + 1), record.fields[i].text);
    ++converted;
  };
  // Takes the charset the first pass settled on, not the format's, which may still be Detect.
  auto reader = std::make_unique<PartReader>(run.file, run.format, scan.charset, path, run.maxFields);
  // Taken before the move below: moving the unique_ptr leaves the reader at the same address, so
  // the reference stays good for as long as source keeps the reader.
  const PartReader& part = *reader;
  auto source = StoredRecords::start(
      std::move(reader), [&part] { return part.bytesRead(); }, plan.size(), run.format.header, convert);
  std::int64_t rows = 0;
  std::int64_t bytesRead = 0;
  while (const StoredRecords::Batch* batch = source->next()) {
    bytesRead = batch->bytesRead;
    // In steps that end where a report is due, every kProgressEveryRecords rows.
    for (std::size_t r = 0; r < batch->rows.size();) {
      // With 16000 rows in and 1000 left in the batch, toReport is 384: those are added, 16384 is
      // reported, and the other 616 follow in the next turn.
      const std::size_t toReport = kProgressEveryRecords - static_cast<std::size_t>(rows % kProgressEveryRecords);
      const std::size_t count = std::min(batch->rows.size() - r, toReport);
      insert.add(batch->rows, r, count);
      r += count;
      rows += static_cast<std::int64_t>(count);
      if (count == toReport) run.progress.report(Stage::Writing, rows, bytesRead);
    }
  }
  // The other half of the check in convert, which catches a file that has grown: here fewer
  // records came than were scanned. It throws before the caller can commit.
  if (rows != scan.records) changedWhileRead(path);
  insert.flush();
  // Reports the final total, which is seldom a multiple of the step: 20000 rows are reported at
  // 16384 and again here.
  run.progress.report(Stage::Writing, rows, bytesRead);
  return rows;
}

// The cast matters where char is signed: a byte such as 0xA3 would be negative there and pass as
// less than 0x80.
bool isUsableCharacter(char c) { return c != '\r' && c != '\n' && c != '\0' && static_cast<unsigned char>(c) < 0x80; }

}  // namespace

TextFormat formatFor(const ImportRequest& request, std::vector<std::string>* notes) {
  std::optional<TextFormat> schema = schemaFormatFor(request.folder, request.fileName);
  TextFormat format = schema ? *schema : TextFormat{};
  // The request's header setting gives way only to a schema that states its own; a schema silent
  // on it still takes the request's.
  if (!schema || !schema->headerDeclared) format.header = request.header;
  // Applied last, so that options win over both the schema and the request's header setting.
  std::vector<std::string> overrode = applyOptions(format, request.options);
  if (notes) notes->insert(notes->end(), overrode.begin(), overrode.end());
  return format;
}

void checkDialect(const TextFormat& format, const std::string& path) {
  if (format.layout == TextFormat::Layout::FixedLength) return;  // neither character is read there
  if (!isUsableCharacter(format.delimiter)) throw FileError(path, "分隔符必须是换行以外的 ASCII 字符");
  // No quote at all is valid. A quote equal to the delimiter is refused, since one character could
  // not both end a field and enclose it.
  if (format.quote && (!isUsableCharacter(*format.quote) || *format.quote == format.delimiter))
    throw FileError(path, "文本限定符必须是换行和分隔符以外的 ASCII 字符");
}

std::int64_t importFile(sqlite::Database& db, const ImportRequest& request, const ProgressCallback& progress,
                        ImportFindings* findings, const ImportLearning& learning) {
  // Held apart until the import is done, because the overload called below assigns findings->notes
  // afresh. They then go in front of the likely mistakes.
  std::vector<std::string> overrode;
  const TextFormat format = formatFor(request, &overrode);
  const std::int64_t rows = importFile(db, request, format, progress, findings, learning);
  if (findings) findings->notes.insert(findings->notes.begin(), overrode.begin(), overrode.end());
  return rows;
}

std::int64_t importFile(sqlite::Database& db, const ImportRequest& request, const TextFormat& format,
                        const ProgressCallback& progress, ImportFindings* findings,
                        const ImportLearning& learning) {
  const std::string path = fs::joinPath(request.folder, request.fileName);
  checkDialect(format, path);
  fs::File file = fs::File::openForReading(path);
  const ProgressReporter reporter(progress, file.size());
  const std::size_t maxFields = kMostFields;
  // Checked before the first pass, so too many declared columns fail without reading the data. The
  // error names the schema file, where the declarations are, not the text file.
  if (format.columns.size() > maxFields)
    throw FileError(format.schemaPath, "为“" + request.fileName + "”声明了 " + std::to_string(format.columns.size()) +
                                           " 列，超过了工作表最多 " + std::to_string(maxFields) + " 列");

  const Scan scan = scanFile(
      file, format, path, maxFields, [&reporter](std::int64_t bytes) { reporter.report(Stage::Reading, 0, bytes); }, {},
      request.partBytes);
  const std::vector<ColumnPlan> plan = planColumns(scan);
  // Filled before anything is inserted, so the caller has these findings even when the second pass
  // fails.
  if (findings) {
    findings->reasons = typeReasons(scan, plan.size());
    findings->firstValues = firstValues(scan, plan.size());
    findings->notes = likelyMistakes(file, format, scan, plan, path, maxFields);
    findings->givenNames.clear();
    for (const ColumnPlan& column : plan) findings->givenNames.push_back(column.given);
  }
  // Opened only after the first pass, so a file that cannot be scanned fails before the database
  // is changed.
  sqlite::Transaction transaction(db);
  createTable(db, request.table, plan);
  // Gone before the scan and plan it reads: an import that fails stops it first.
  std::unique_ptr<LearningRun> learned;
  // The LearningSource is a temporary, gone after this statement; what its references name lives
  // until this function returns. A run that works on must therefore copy the references, not point
  // to the struct.
  if (learning) learned = learning(LearningSource{file, format, path, maxFields, scan, plan});
  std::int64_t rows = insertRecords(ImportRun{db, file, format, scan, plan, request.table, path, maxFields, reporter});
  if (learned) learned->keep(db, request.table);
  transaction.commit();
  return rows;
}

}  // namespace store::text
