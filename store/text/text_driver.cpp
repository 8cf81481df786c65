#include "text_driver.h"

#include <sqlite3.h>

#include <memory>
#include <vector>

#include "column_names.h"
#include "declared_types.h"
#include "error.h"
#include "file_system.h"
#include "fixed_width_reader.h"
#include "insert_groups.h"
#include "record_prefetch.h"
#include "record_reader.h"
#include "schema_ini.h"
#include "sqlite.h"
#include "text_decoder.h"
#include "type_inference.h"

namespace store::text {
namespace {

constexpr std::int64_t kProgressEveryRecords = 16384;

// What the first pass learns: the encoding, the columns and their types.
struct Scan {
  Charset charset;                  // resolved, never Detect
  std::vector<std::string> header;  // the first record, when it names the columns
  std::vector<ColumnGuess> guesses;  // one per column of the widest record
  std::int64_t records = 0;         // data records, the header not counted
  std::optional<DeclaredTypes> declared;  // the Schema.ini's column types, every value checked
};

struct ColumnPlan {
  std::string name;
  ColumnType type;
};

class ProgressReporter {
 public:
  ProgressReporter(const ProgressCallback& callback, std::int64_t fileBytes)
      : callback_(callback), total_(2 * fileBytes) {}
  // Both passes count: the first reads bytes [0, size), the second [size, 2 size).
  void report(int pass, std::int64_t rows, std::int64_t bytesRead) const {
    if (callback_) callback_({rows, (pass == 2 ? total_ / 2 : 0) + bytesRead, total_});
  }

 private:
  const ProgressCallback& callback_;
  std::int64_t total_;
};

bool isUsableCharacter(char c) { return c != '\r' && c != '\n' && c != '\0' && static_cast<unsigned char>(c) < 0x80; }

void checkDialect(const TextFormat& format, const std::string& path) {
  if (format.layout == TextFormat::Layout::FixedLength) return;  // neither character is read there
  if (!isUsableCharacter(format.delimiter)) throw FileError(path, "分隔符必须是换行以外的 ASCII 字符");
  if (format.quote && (!isUsableCharacter(*format.quote) || *format.quote == format.delimiter))
    throw FileError(path, "文本限定符必须是换行和分隔符以外的 ASCII 字符");
}

// The records are split a batch ahead on a second thread while this one
// decides types or inserts.
std::unique_ptr<PrefetchingSource> openRecords(const TextFormat& format, TextDecoder& decoder,
                                               const std::string& path, std::size_t maxFields) {
  std::unique_ptr<RecordSource> source;
  if (format.layout == TextFormat::Layout::FixedLength) {
    std::vector<int> widths;
    for (const DeclaredColumn& column : format.columns) widths.push_back(column.width);
    source = std::make_unique<FixedWidthReader>(decoder, std::move(widths), path);
  } else {
    source = std::make_unique<DelimitedReader>(decoder, Dialect{format.delimiter, format.quote}, path, maxFields);
  }
  return PrefetchingSource::start(std::move(source), [&decoder] { return decoder.bytesRead(); });
}

Scan scanWith(fs::File& file, const Charset& charset, const TextFormat& format, const std::string& path,
              std::size_t maxFields, const ProgressReporter& progress) {
  TextDecoder decoder(file, charset);
  auto source = openRecords(format, decoder, path, maxFields);
  Scan scan;
  DeclaredTypes& declared = scan.declared.emplace(format, path);
  bool first = true;
  while (source->next()) {
    const Record& record = source->record();
    if (first && format.header) {
      for (const FieldView& field : record.fields) scan.header.emplace_back(field.text);
      first = false;
      continue;
    }
    first = false;
    if (record.fields.size() > scan.guesses.size()) scan.guesses.resize(record.fields.size());
    for (std::size_t i = 0; i < record.fields.size(); ++i) scan.guesses[i].observe(record.fields[i]);
    for (std::size_t i = 0; i < std::min(declared.size(), record.fields.size()); ++i)
      declared.check(i, record.fields[i], scan.records + 1, record.line, decoder.charset());
    if (++scan.records % kProgressEveryRecords == 0) progress.report(1, 0, source->bytesRead());
  }
  scan.charset = decoder.charset();
  return scan;
}

// A file with no byte order mark that turns out not to be UTF-8 is read again as GB18030.
Scan scanFile(fs::File& file, const TextFormat& format, const std::string& path, std::size_t maxFields,
              const ProgressReporter& progress) {
  try {
    return scanWith(file, format.charset, format, path, maxFields, progress);
  } catch (const NotUtf8&) {
    return scanWith(file, Charset{Charset::Kind::Gb18030, {}}, format, path, maxFields, progress);
  }
}

// Declared columns take the Schema.ini's names and types; the others the
// header's names (or F-names) and the types their values decide.
std::vector<ColumnPlan> planColumns(const Scan& scan) {
  const DeclaredTypes& declared = *scan.declared;
  std::size_t count = std::max<std::size_t>({scan.guesses.size(), scan.header.size(), declared.size(), 1});
  std::vector<std::string> given = scan.header;
  given.resize(std::max(given.size(), declared.size()));
  for (std::size_t i = 0; i < declared.size(); ++i) given[i] = declared.nameOf(i);
  std::vector<std::string> names = columnNames(given, count);
  std::vector<ColumnPlan> plan;
  for (std::size_t i = 0; i < count; ++i) {
    ColumnType type = i < scan.guesses.size() ? scan.guesses[i].decide() : ColumnType{};
    if (i < declared.size() && declared.hasType(i)) type = declared.typeOf(i);
    plan.push_back({std::move(names[i]), type});
  }
  return plan;
}

void createTable(sqlite::Database& db, const std::string& table, const std::vector<ColumnPlan>& plan) {
  std::string sql = "CREATE TABLE " + sqlite::quoteIdentifier(table) + " (";
  for (std::size_t i = 0; i < plan.size(); ++i) {
    if (i) sql += ", ";
    sql += sqlite::quoteIdentifier(plan[i].name) + " " + declaredTypeName(plan[i].type);
  }
  db.exec(sql + ")");
}

// A column the Schema.ini types converts by its rules, any other by the type its values decided.
bool convertField(const Scan& scan, const std::vector<ColumnPlan>& plan, std::size_t i, const FieldView& field,
                  StoredValue& value) {
  if (i < scan.declared->size() && scan.declared->hasType(i)) return scan.declared->convert(i, field, value);
  return convertValue(plan[i].type, field, value);
}

[[noreturn]] void changedWhileRead(const std::string& path, std::int64_t line = 0, std::int64_t column = 0,
                                   std::string_view value = {}) {
  throw FileError(path, "文件在导入过程中被改动，请重新导入", line, column, std::string(value));
}

// The second pass: every record into the table, typed as the first pass decided.
std::int64_t insertRecords(sqlite::Database& db, fs::File& file, const TextFormat& format, const Scan& scan,
                           const std::string& table, const std::vector<ColumnPlan>& plan,
                           const std::string& path, std::size_t maxFields, const ProgressReporter& progress) {
  InsertGroups insert(db, table, plan.size());
  TextDecoder decoder(file, scan.charset);
  auto source = openRecords(format, decoder, path, maxFields);
  if (format.header) source->next();
  std::vector<StoredValue> values(plan.size());
  std::int64_t rows = 0;
  while (source->next()) {
    const Record& record = source->record();
    if (record.fields.size() > plan.size() || rows == scan.records) changedWhileRead(path, record.line);
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      StoredValue& value = values[i];
      if (!convertField(scan, plan, i, record.fields[i], value))
        changedWhileRead(path, record.line, static_cast<std::int64_t>(i + 1), record.fields[i].text);
    }
    insert.add(values.data(), record.fields.size());
    if (++rows % kProgressEveryRecords == 0) progress.report(2, rows, source->bytesRead());
  }
  if (rows != scan.records) changedWhileRead(path);
  insert.flush();
  progress.report(2, rows, source->bytesRead());
  return rows;
}

}  // namespace

std::int64_t importFile(sqlite::Database& db, const ImportRequest& request, const ProgressCallback& progress) {
  std::optional<TextFormat> schema = schemaFormatFor(request.folder, request.fileName);
  TextFormat format = schema ? *schema : TextFormat{};
  if (!schema || !schema->headerDeclared) format.header = request.header;
  return importFile(db, request, format, progress);
}

std::int64_t importFile(sqlite::Database& db, const ImportRequest& request, const TextFormat& format,
                        const ProgressCallback& progress) {
  const std::string path = fs::joinPath(request.folder, request.fileName);
  checkDialect(format, path);
  fs::File file = fs::File::openForReading(path);
  const ProgressReporter reporter(progress, file.size());
  const auto maxFields = static_cast<std::size_t>(sqlite3_limit(db.handle(), SQLITE_LIMIT_COLUMN, -1));

  const Scan scan = scanFile(file, format, path, maxFields, reporter);
  const std::vector<ColumnPlan> plan = planColumns(scan);
  sqlite::Transaction transaction(db);
  createTable(db, request.table, plan);
  std::int64_t rows = insertRecords(db, file, format, scan, request.table, plan, path, maxFields, reporter);
  transaction.commit();
  return rows;
}

}  // namespace store::text
