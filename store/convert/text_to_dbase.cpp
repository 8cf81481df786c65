#include "text_to_dbase.h"

#include <atomic>
#include <cstring>
#include <optional>

#include "buffered_output.h"
#include "dbase_driver.h"
#include "dbase_names.h"
#include "dbase_writer.h"
#include "error.h"
#include "field_layout.h"
#include "file_system.h"
#include "layout_notes.h"
#include "layout_survey.h"
#include "learned_import.h"
#include "likely_mistakes.h"
#include "memo_file.h"
#include "sqlite.h"
#include "text_driver.h"
#include "text_scan.h"
#include "text_util.h"
#include "worker_threads.h"

namespace store::convert {
namespace {

constexpr std::int64_t kLookEvery = 4096;  // records between looks at the stop signal and the counter

// What the first pass decided, as the export would read it back from the working table.
struct Decisions {
  text::Scan scan;
  std::vector<text::ColumnPlan> plan;
  std::vector<std::string> columns;           // the table's column names
  std::vector<std::string> given;             // and the names the file gave them (ColumnPlan::given)
  std::vector<ColumnType> declared;           // the table's declared types, read back
  std::vector<std::vector<dbase::ColumnSurvey>> surveyByPart;
  std::vector<dbase::ColumnSurvey> survey;    // over the whole file
};

Decisions decide(fs::File& file, const text::TextFormat& format, const std::string& path, std::size_t maxFields,
                 const std::string& dbfPath, const ProgressCallback& progress, std::int64_t partBytes,
                 bool gb18030AsIs) {
  const std::int64_t size = file.size();
  Decisions d;
  d.scan = text::scanFile(
      file, format, path, maxFields,
      [&](std::int64_t bytes) {
        if (progress) progress(Progress{0, bytes, size});
      },
      [&] { return std::make_unique<LayoutSurvey>(format, path, dbfPath); }, partBytes, gb18030AsIs);
  d.plan = text::planColumns(d.scan);
  for (const text::ColumnPlan& column : d.plan) {
    d.columns.push_back(column.name);
    d.given.push_back(column.given);
  }
  d.declared = declaredTypes(d.plan);
  return d;
}

// The export's survey, once the target is known to be free: its errors come after that check, as there.
void survey(Decisions& d) {
  d.surveyByPart = partSurveys(d.scan, d.plan, d.declared);
  d.survey = dbase::mergeParts(d.surveyByPart);
}

// Hands one stored value to the record writer.
void put(dbase::RecordWriter& writer, std::int64_t row, int column, const text::StoredValue& value) {
  switch (value.kind) {
    case text::StoredValue::Kind::Null: writer.setNull(column); break;
    case text::StoredValue::Kind::Integer: writer.setInteger(row, column, value.integer); break;
    case text::StoredValue::Kind::Real: writer.setReal(row, column, value.real); break;
    case text::StoredValue::Kind::Text: writer.setText(row, column, value.text); break;
  }
}

// How each column's fields go to the writer. A decided number's N field
// takes the value as written (decidedNumberText), not through a double or
// an integer; a decided text's field is its value, and a decided date's D
// field its normalised date's digits, as storedValue and the record
// writer would find after looking (convertValue, applyAffinity, setText).
enum class Way : char { Stored, Number, Text, Date };

std::vector<Way> waysOf(const Decisions& d, const std::vector<dbase::FieldDescriptor>& fields,
                        const text::DeclaredTypes& declared) {
  std::vector<Way> ways(d.plan.size(), Way::Stored);
  for (std::size_t i = 0; i < ways.size(); ++i) {
    if (i < declared.size() && declared.hasType(i)) continue;
    const ColumnKind kind = d.plan[i].type.kind;
    if ((kind == ColumnKind::Integer || kind == ColumnKind::Decimal) &&
        (fields[i].type == dbase::FieldType::Numeric || fields[i].type == dbase::FieldType::Float))
      ways[i] = Way::Number;
    if (kind == ColumnKind::Text) ways[i] = Way::Text;
    if (kind == ColumnKind::Date && fields[i].type == dbase::FieldType::Date) ways[i] = Way::Date;
  }
  return ways;
}

// Whether the second pass may read a GB18030 file as it stands and write its
// texts' own bytes, not decode them to UTF-8 and encode them back (a tenth
// of the work): when nothing needs the text as UTF-8 (every column is a
// decided number, date, or text in a C or M field), and when the records
// split where their decoded text would (splitsGb18030AsIs).
bool takesGb18030AsIs(const text::TextFormat& format, const text::Charset& charset, const std::vector<Way>& ways,
                      const std::vector<dbase::FieldDescriptor>& fields) {
  if (charset.kind != text::Charset::Kind::Gb18030 || !text::splitsGb18030AsIs(format)) return false;
  for (std::size_t i = 0; i < ways.size(); ++i) {
    if (ways[i] == Way::Stored) return false;
    if (ways[i] == Way::Text && fields[i].type != dbase::FieldType::Character &&
        fields[i].type != dbase::FieldType::Memo)
      return false;
  }
  return true;
}

struct BodyContext {
  fs::File& source;
  const text::TextFormat& format;
  const std::string& path;
  std::size_t maxFields;
  const Decisions& d;
  const std::vector<dbase::FieldDescriptor>& fields;
  const std::vector<Way>& ways;
  std::atomic<std::int64_t>& rowsDone;
};

// The second pass over one part: its records from header + (firstRow - 1) x
// record length on, its memos in its own blocks. Values that no longer fit
// what the first pass decided mean the file changed in between. asIs: the
// GB18030 text as it stands (takesGb18030AsIs), which throws NotOwnForm at
// text that needs decoding; counted: the rows this call added to rowsDone.
void writePart(const BodyContext& c, std::size_t k, fs::File& dbf, fs::File* dbt, std::uint32_t firstBlock,
               std::uint32_t endBlock, const StopSignal& stop, bool asIs, std::int64_t& counted) {
  const text::FilePart& part = c.d.scan.parts[k];
  text::PartReader reader(c.source, c.format, c.d.scan.charset, c.path, c.maxFields, part.bytes, part.firstLine);
  reader.shareGb18030Rows(c.d.scan.gb18030Rows);
  reader.stopWhen([&stop] { return stop.requested(); });
  if (asIs) reader.handOutGb18030AsIs();
  if (part.header) reader.next();
  dbase::PartWriter out(c.fields, dbf, dbt, part.firstRow, firstBlock, endBlock, c.path);
  dbase::RecordWriter& writer = out.records();
  const std::size_t columns = c.d.plan.size();
  const text::DeclaredTypes declared(c.format, c.path);  // this thread's own: conversions keep scratch space
  const Way* const ways = c.ways.data();
  char date[10];
  text::StoredValue value;
  std::string written;
  std::int64_t rows = 0;
  while (reader.next()) {
    const text::Record& record = reader.record();
    if (record.fields.size() > columns || rows == part.rows) text::changedWhileRead(c.path, record.line);
    const std::int64_t row = part.firstRow + rows;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      const text::FieldView& field = record.fields[i];
      // A null of a column the file does not declare is a blank field, as
      // the record already is (storedValue, setNull).
      if (field.isNull() && ways[i] != Way::Stored) continue;
      const int column = static_cast<int>(i);
      // A value that no longer fits its decided type, is wider than
      // surveyed, or takes a memo beyond its blocks: the file changed.
      bool fits = true;
      try {
        switch (ways[i]) {
          case Way::Number:
            fits = text::decidedNumberText(c.d.plan[i].type, trimSpaces(field.text), c.fields[i].scale, written);
            if (fits) writer.setEncoded(row, column, written);
            break;
          case Way::Date:
            fits = text::normaliseDate(trimSpaces(field.text), date);
            if (fits) {
              // 'YYYY-MM-DD' as the field's YYYYMMDD.
              std::memmove(date + 4, date + 5, 2);
              std::memmove(date + 6, date + 8, 2);
              writer.setEncoded(row, column, std::string_view(date, 8));
            }
            break;
          case Way::Text:
            if (asIs) writer.setGb18030Text(row, column, field.text);
            else writer.setText(row, column, field.text);
            break;
          case Way::Stored:
            fits = text::storedValue(declared, c.d.plan, i, field, value);
            if (fits) put(writer, row, column, value);
            break;
        }
      } catch (const MisfitError&) {
        fits = false;
      }
      if (!fits) text::changedWhileRead(c.path, record.line, static_cast<std::int64_t>(i + 1), field.text);
    }
    writer.endRecord();
    if (++rows % kLookEvery == 0) {
      c.rowsDone += kLookEvery;
      counted += kLookEvery;
      if (stop.requested()) return;
    }
  }
  c.rowsDone += rows % kLookEvery;
  counted += rows % kLookEvery;
  if (!out.finish(rows, part.rows)) text::changedWhileRead(c.path);
}

// A part read as it stands that meets text needing decoding, or any fault
// (whose words name the value as decoded text), is written again decoded:
// over the same records and memo blocks, with the same result or error as
// if it had been read so from the start.
void writePartEitherWay(const BodyContext& c, std::size_t k, fs::File& dbf, fs::File* dbt, std::uint32_t firstBlock,
                        std::uint32_t endBlock, const StopSignal& stop, bool asIs) {
  std::int64_t counted = 0;
  if (asIs) {
    try {
      return writePart(c, k, dbf, dbt, firstBlock, endBlock, stop, true, counted);
    } catch (const text::NotOwnForm&) {
    } catch (const FileError&) {
    }
    c.rowsDone -= counted;
    counted = 0;
  }
  writePart(c, k, dbf, dbt, firstBlock, endBlock, stop, false, counted);
}

}  // namespace

ConversionResult convertTextFile(const ConversionRequest& request, const ConversionProgress& progress,
                                 std::int64_t partBytes, bool gb18030AsIs) {
  text::ImportRequest source{{}, request.folder, request.fileName, false};
  source.options = request.options;
  const std::string path = fs::joinPath(request.folder, request.fileName);
  std::vector<std::string> notes;
  const text::TextFormat format = text::formatFor(source, &notes);
  text::checkDialect(format, path);
  fs::File file = fs::File::openForReading(path);
  const std::int64_t sourceBytes = file.size();
  // A record may have as many fields as the working table could have columns.
  const auto maxFields = static_cast<std::size_t>(sqlite::Database::openMemory().maxColumns());
  const std::string dbfPath = fs::joinPath(request.outputFolder, request.targetName + ".dbf");

  Decisions d = decide(file, format, path, maxFields, dbfPath, progress.reading, partBytes, gb18030AsIs);
  if (!request.writeNothing)
    dbase::refuseExistingTable(request.outputFolder, request.targetName, request.replaceExisting);
  Gb18030 gb;
  const std::vector<std::string> names = dbase::fieldNames(d.columns, gb, dbfPath);
  survey(d);
  const std::int64_t records = d.scan.records;
  const std::vector<dbase::FieldDescriptor> fields =
      dbase::decideFields(d.survey, d.columns, names, records, dbfPath);
  LayoutReport layout = dbase::layoutReport(fields, d.survey, d.columns, d.given, records, gb);
  dbase::addReasons(layout, text::typeReasons(d.scan, d.plan.size()));
  dbase::addFirstValues(layout, text::firstValues(d.scan, d.plan.size()));
  // As the import on a connection finds them, first.
  const std::vector<std::string> mistakes = text::likelyMistakes(file, format, d.scan, d.plan, path, maxFields);
  notes.insert(notes.end(), mistakes.begin(), mistakes.end());
  layout.notes.insert(layout.notes.begin(), notes.begin(), notes.end());
  if (request.writeNothing) return ConversionResult{records, {}, std::move(layout)};

  const std::size_t parts = d.scan.parts.size();
  const std::vector<std::uint32_t> firstBlock = dbase::firstMemoBlocks(d.surveyByPart, fields);

  const std::vector<Way> ways = waysOf(d, fields, *d.scan.declared);
  const bool asIs = gb18030AsIs && takesGb18030AsIs(format, d.scan.charset, ways, fields);
  std::atomic<std::int64_t> rowsDone{0};
  const BodyContext context{file, format, path, maxFields, d, fields, ways, rowsDone};
  const dbase::TableFiles table{request.outputFolder, request.targetName, request.replaceExisting, fields, records,
                                firstBlock[parts] - 1};
  ExportedFiles files = dbase::writeTableFiles(
      table,
      [&](fs::File& dbf, fs::File* dbt, std::int64_t totalBytes) {
        if (file.size() != sourceBytes) text::changedWhileRead(path);
        std::vector<Task> tasks;
        for (std::size_t k = 0; k < parts; ++k)
          tasks.emplace_back([&, k](const StopSignal& stop) {
            writePartEitherWay(context, k, dbf, dbt, firstBlock[k], firstBlock[k + 1], stop, asIs);
          });
        runTasksOn(workersFor(static_cast<std::int64_t>(parts), 1), tasks, [&] {
          const std::int64_t rows = rowsDone.load();
          if (progress.writing) progress.writing(dbase::writingProgress(rows, records, totalBytes));
        });
        if (file.size() != sourceBytes) text::changedWhileRead(path);
      },
      progress.writing);
  return ConversionResult{records, std::move(files), std::move(layout)};
}

}  // namespace store::convert
