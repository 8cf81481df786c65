#include "convert/text_to_dbase.h"

#include <optional>

#include "dbase/dbase_driver.h"
#include "dbase/dbase_names.h"
#include "dbase/dbase_writer.h"
#include "error.h"
#include "dbase/field_layout.h"
#include "file_system.h"
#include "dbase/layout_notes.h"
#include "convert/layout_survey.h"
#include "convert/learned_import.h"
#include "convert/value_sinks.h"
#include "text/likely_mistakes.h"
#include "convert/part_writing.h"
#include "text/text_driver.h"
#include "text/text_scan.h"
#include "support/text_util.h"

namespace store::convert {
namespace {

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
        if (progress) progress(Progress{Stage::Reading, 0, bytes, size});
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

// Whether column i's values reach its field as the file writes them, with
// nothing read as UTF-8 or through a stored value (RecordSink): a decided
// number in an N or F field, a decided date in a D field, a decided text
// in a C or M field.
bool takesOwnBytes(const Decisions& d, const std::vector<dbase::FieldDescriptor>& fields, std::size_t i) {
  if (d.scan.declared->typesColumn(i)) return false;
  const dbase::FieldType field = fields[i].type;
  switch (text::formOf(d.plan[i].type.kind)) {
    case text::ValueForm::Number: return takesDigits(field);
    case text::ValueForm::Date: return takesDate(field);
    case text::ValueForm::Text: return field == dbase::FieldType::Character || field == dbase::FieldType::Memo;
    case text::ValueForm::Real:
    case text::ValueForm::None: break;
  }
  return false;
}

// Whether the second pass may read a GB18030 file as it stands and write its
// texts' own bytes, not decode them to UTF-8 and encode them back (a tenth
// of the work): when nothing needs the text as UTF-8 (every column is a
// decided number, date, or text in a C or M field), and when the records
// split where their decoded text would (splitsGb18030AsIs).
bool takesGb18030AsIs(const text::TextFormat& format, const Decisions& d,
                      const std::vector<dbase::FieldDescriptor>& fields) {
  if (d.scan.charset.kind != text::Charset::Kind::Gb18030 || !text::splitsGb18030AsIs(format)) return false;
  for (std::size_t i = 0; i < d.plan.size(); ++i)
    if (!takesOwnBytes(d, fields, i)) return false;
  return true;
}

// A record's values as the window's route would store and export them: a
// column the Schema.ini types through its stored value, the others by their
// decided type's rule (text::tellValue) into the record's field.
class DirectEncoder final : public RecordEncoder {
 public:
  DirectEncoder(const Decisions& d, const std::vector<dbase::FieldDescriptor>& fields,
                const std::vector<char>& declaredColumns, const text::TextFormat& format, const std::string& path,
                bool asIs)
      : d_(d), fields_(fields), declaredColumns_(declaredColumns.data()), declared_(format, path), path_(path),
        asIs_(asIs) {
    for (const text::ColumnPlan& column : d.plan) types_.push_back(column.type);
  }

  // Values that no longer fit what the first pass decided mean the file
  // changed in between. asIs: the GB18030 text as it stands (takesGb18030AsIs),
  // which throws NotOwnForm at text that needs decoding.
  void encode(const text::Record& record, std::int64_t row, dbase::RecordWriter& writer) override {
    if (record.fields.size() > d_.plan.size()) text::changedWhileRead(path_, record.line);
    RecordSink sink{writer, fields_.data(), row, asIs_, written_};
    const ColumnType* const types = types_.data();
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      const text::FieldView& field = record.fields[i];
      const bool declared = declaredColumns_[i];
      // A null of a column the file does not declare is a blank field, as
      // the record already is (tellValue, setNull).
      if (!declared && field.isNull()) continue;
      sink.column = static_cast<int>(i);
      // A value that no longer fits its decided type, is wider than
      // surveyed, or takes a memo beyond its blocks: the file changed.
      bool fits = true;
      try {
        if (declared) {
          fits = text::storedValue(declared_, d_.plan, i, field, value_);
          if (fits) text::tellStored(value_, sink);
        } else {
          fits = text::tellValue(types[i], field, sink);
        }
      } catch (const MisfitError&) {
        fits = false;
      }
      if (!fits) text::changedWhileRead(path_, record.line, static_cast<std::int64_t>(i + 1), field.text);
    }
  }

 private:
  const Decisions& d_;
  const std::vector<dbase::FieldDescriptor>& fields_;
  const char* declaredColumns_;
  std::vector<ColumnType> types_;       // each column's decided type (its plan's)
  const text::DeclaredTypes declared_;  // this part's own: conversions keep scratch space
  const std::string& path_;
  bool asIs_;
  text::StoredValue value_;
  std::string written_;
};

void changedSource(const std::string& path, std::int64_t line) { text::changedWhileRead(path, line); }

}  // namespace

ConversionResult convertTextFile(const ConversionRequest& request, const ProgressCallback& progress,
                                 std::int64_t partBytes, bool gb18030AsIs) {
  text::ImportRequest source{{}, request.folder, request.fileName, false};
  source.options = request.options;
  const std::string path = fs::joinPath(request.folder, request.fileName);
  std::vector<std::string> notes;
  const text::TextFormat format = text::formatFor(source, &notes);
  text::checkDialect(format, path);
  fs::File file = fs::File::openForReading(path);
  const std::int64_t sourceBytes = file.size();
  const std::size_t maxFields = text::kMostFields;
  const std::string dbfPath = fs::joinPath(request.outputFolder, request.targetName + ".dbf");

  Decisions d = decide(file, format, path, maxFields, dbfPath, progress, partBytes, gb18030AsIs);
  if (!request.writeNothing)
    dbase::refuseExistingTable(request.outputFolder, request.targetName, request.replaceExisting, [&] {
      if (progress) progress(Progress{Stage::Reading, 0, sourceBytes, sourceBytes});
    });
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
  if (request.writeNothing) return ConversionResult{{}, std::move(layout), {}};

  const std::vector<std::uint32_t> firstBlock = dbase::firstMemoBlocks(d.surveyByPart, fields);
  std::vector<char> declaredColumns(d.plan.size());
  for (std::size_t i = 0; i < declaredColumns.size(); ++i) declaredColumns[i] = d.scan.declared->typesColumn(i);
  const bool asIs = gb18030AsIs && takesGb18030AsIs(format, d, fields);
  const PartsToWrite parts{file, sourceBytes, format, d.scan, path, maxFields, fields, firstBlock, path,
                           changedSource};
  const dbase::TableFiles table{request.outputFolder, request.targetName, request.replaceExisting, fields, records,
                                firstBlock.back() - 1};
  ExportedFiles files = dbase::writeTableFiles(
      table,
      [&](fs::File& dbf, fs::File* dbt, std::int64_t totalBytes) {
        writeParts(
            parts, dbf, dbt, asIs,
            [&](bool partAsIs) { return std::make_unique<DirectEncoder>(d, fields, declaredColumns, format, path, partAsIs); },
            [&](std::int64_t rows, std::int64_t) {
              if (progress) progress(dbase::writingProgress(rows, records, totalBytes));
            });
      },
      progress);
  return ConversionResult{std::move(files), std::move(layout), {}};
}

}  // namespace store::convert
