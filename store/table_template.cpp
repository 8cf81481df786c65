#include "table_template.h"

#include <algorithm>
#include <optional>

#include "buffered_output.h"
#include "date_format.h"
#include "dbase_driver.h"
#include "dbase_format.h"
#include "dbase_writer.h"
#include "error.h"
#include "field_fit.h"
#include "field_layout.h"
#include "file_system.h"
#include "layout_notes.h"
#include "memo_file.h"
#include "template_header.h"
#include "text_util.h"
#include "text_driver.h"
#include "column_guess.h"

namespace store {
namespace {

// A record may hold this many values before the reader stops it: enough to
// name a line with too many values, bounded so a line of commas cannot take the memory.
constexpr std::size_t kMostValuesRead = 2000;
const char* const kChanged = "文件在转换过程中被改动，请重新转换";

bool readDateBy(const text::DateFormat& layout, std::string_view value, char (&iso)[10]) {
  std::optional<std::string> date = layout.read(value);
  if (date) std::copy(date->begin(), date->end(), iso);
  return date.has_value();
}

dbase::ValueReading readingOf(const text::TextFormat& format) {
  dbase::ValueReading reading;
  reading.decimalSymbol = format.decimalSymbol;
  if (format.dateTimeFormat.empty()) {
    // A template's D field can only hold a date, so the 8 digits banks and
    // tax systems write one as (20241220) are read as one there.
    reading.readDate = [compact = text::DateFormat::compile("yyyymmdd")](std::string_view value, char (&iso)[10]) {
      return text::normaliseDate(value, iso) || readDateBy(compact, value, iso);
    };
  } else {
    reading.readDate = [layout = text::DateFormat::compile(format.dateTimeFormat)](std::string_view value,
                                                                                    char (&iso)[10]) {
      return readDateBy(layout, value, iso);
    };
  }
  return reading;
}

// Values holding characters outside code page 936, as the first pass meets them.
struct OutsideCp936Values {
  // Counts all such values, while the members below describe the first one.
  std::int64_t count = 0;
  std::int64_t line = 0;
  // Counted from 0; the note shows it one higher.
  std::size_t column = 0;
  std::string value;
};

// One pass over the records: every value fitted to its field, handed to `put`.
class FittingPass {
 public:
  FittingPass(const dbase::TemplateLayout& layout, const text::TextFormat& format, std::string path)
      : layout_(layout), fit_(layout.fields, readingOf(format)), path_(std::move(path)) {}

  // Fits one record's values; false with `misfit` set at the first that does not fit.
  template <typename Put>
  bool record(const text::Record& record, FileError* misfit, Put&& put) {
    const auto& fields = layout_.fields;
    // Many exports end each line with a delimiter: empty values past the
    // last field hold nothing to lose.
    const std::size_t taken = std::min(record.fields.size(), fields.size());
    if (std::any_of(record.fields.begin() + static_cast<std::ptrdiff_t>(taken), record.fields.end(),
                    [](const text::FieldView& v) { return !v.text.empty(); })) {
      FileError e(path_, "有 " + std::to_string(record.fields.size()) + " 个值，多于模板的 " +
                             std::to_string(fields.size()) + " 个字段",
                  record.line);
      if (!misfit) throw e;
      *misfit = e;
      return false;
    }
    for (std::size_t i = 0; i < taken; ++i) {
      const text::FieldView& field = record.fields[i];
      if (!fit_.fit(i, field.text, field.isNull(), bytes_, problem_)) {
        FileError e(path_, problem_, record.line, static_cast<std::int64_t>(i + 1), std::string(field.text));
        if (!misfit) throw e;
        *misfit = e;
        return false;
      }
      put(i, bytes_, field.text);
    }
    return true;
  }

 private:
  // Held by reference, so the layout must outlive the pass.
  const dbase::TemplateLayout& layout_;
  dbase::FieldFit fit_;
  std::string path_;
  std::string bytes_, problem_;
};

}  // namespace

TableTemplate TableTemplate::read(const std::string& path) {
  TableTemplate table;
  table.path_ = path;
  table.identity_ = fs::File::openForReading(path).identity();
  auto layout = std::make_shared<dbase::TemplateLayout>(dbase::readTemplate(path));
  for (std::size_t i = 0; i < layout->fields.size(); ++i) {
    const dbase::FieldDescriptor& f = layout->fields[i];
    table.lines_.push_back(FieldLine{f.column, static_cast<char>(f.type), f.width, f.scale, layout->notes[i]});
  }
  table.layout_ = std::move(layout);
  return table;
}

void TableTemplate::refuseAsOutput(const std::string& dbfPath) const {
  // A symbolic link is the template only where it leads: the file is opened to follow it.
  bool itself = false;
  if (fs::identityOf(dbfPath)) {
    try {
      itself = fs::File::openForReading(dbfPath).identity() == identity_;
    } catch (const Error&) {
      itself = fs::identityOf(dbfPath) == identity_;  // unreadable: the same name or a hard link
    }
  }
  if (itself)
    throw FileError(dbfPath, "就是模板“" + path_ + "”，模板不能被输出覆盖（请换一个输出文件夹或文本文件名）");
}

TemplateOutcome convertLikeTemplate(const TableTemplate& table, const TemplateConversion& request,
                                    const ProgressCallback& progress) {
  const dbase::TemplateLayout& layout = table.layout();
  const auto& fields = layout.fields;
  const std::string path = fs::joinPath(request.folder, request.fileName);
  const std::string dbfPath = fs::joinPath(request.outputFolder, request.targetName + ".dbf");
  table.refuseAsOutput(dbfPath);
  text::ImportRequest source{{}, request.folder, request.fileName, false};
  source.options = request.options;
  std::vector<std::string> overrode;
  text::TextFormat format = text::formatFor(source, &overrode);

  if (!request.writeNothing)
    dbase::refuseExistingTable(request.outputFolder, request.targetName, request.replaceExisting);
  TemplateOutcome outcome;
  outcome.layout.fields = table.fields();
  outcome.layout.notes = std::move(overrode);
  for (const text::DeclaredColumn& column : format.columns) {
    if (!column.type) continue;
    outcome.layout.notes.push_back("“" + format.schemaPath + "”为这个文件声明的列类型不使用：字段按模板“" +
                                   table.path() + "”");
    break;
  }
  const std::int64_t fileBytes = fs::File::openForReading(path).size();
  auto report = [&](int pass, std::int64_t rows, std::int64_t bytesRead) {
    if (progress) progress(Progress{rows, (pass == 2 ? fileBytes : 0) + bytesRead, 2 * fileBytes});
  };

  // First pass: every value checked, the records and memo blocks counted.
  std::int64_t records = 0, memoBlocks = 0;
  OutsideCp936Values outside936;
  std::optional<FileError> misfit;
  FileError firstMisfit(path, {});
  FittingPass first(layout, format, path);
  // Each field's first value that is not empty, so columns swapped against the template show.
  std::vector<std::string> firsts(fields.size());
  std::size_t unfilled = firsts.size();
  auto check = [&](const text::Record& record, std::int64_t bytesRead) {
    ++records;
    if (records % 16384 == 0) report(1, 0, bytesRead);
    for (std::size_t i = 0; unfilled > 0 && i < std::min(record.fields.size(), firsts.size()); ++i) {
      const std::string_view value = trimSpaces(record.fields[i].text);
      if (firsts[i].empty() && !value.empty()) {
        firsts[i] = shownValue(value);
        --unfilled;
      }
    }
    if (misfit) return;
    auto survey = [&](std::size_t i, const std::string& bytes, std::string_view text) {
      const dbase::FieldDescriptor& f = fields[i];
      if (f.type == dbase::FieldType::Memo) memoBlocks += dbase::memoBlocksFor(bytes.size());
      if ((f.type == dbase::FieldType::Memo || f.type == dbase::FieldType::Character) &&
          holdsCharacterOutsideCp936(bytes) && outside936.count++ == 0)
        outside936 = OutsideCp936Values{1, record.line, i, shownValue(text)};
    };
    if (!first.record(record, request.writeNothing ? &firstMisfit : nullptr, survey)) misfit = firstMisfit;
  };
  auto restart = [&] {
    firsts.assign(fields.size(), {});
    unfilled = firsts.size();
    records = memoBlocks = 0;
    outside936 = {};
    misfit.reset();
  };
  format.charset = text::eachRecord(path, format, kMostValuesRead, check, restart);
  outcome.layout.records = records;
  dbase::addFirstValues(outcome.layout, firsts);
  if (outside936.count > 0)
    outcome.layout.notes.push_back(dbase::outsideCp936Note(
        "第 " + std::to_string(outside936.line) + " 行第 " + std::to_string(outside936.column + 1) + " 列",
        fields[outside936.column].column, outside936.value, outside936.count));
  if (misfit) outcome.misfit = misfit->what();
  dbase::checkFileSizes(fields, records, memoBlocks, dbfPath);
  if (request.writeNothing) return outcome;

  // Second pass: the same values, now into their places.
  const dbase::TableFiles files{request.outputFolder, request.targetName, request.replaceExisting, fields, records,
                                memoBlocks};
  auto body = [&](fs::File& dbf, fs::File* dbt, std::int64_t) {
    BufferedOutput out(dbf, dbase::headerLength(fields));
    std::optional<dbase::MemoWriter> memo;
    if (dbt) memo.emplace(*dbt, 1, static_cast<std::uint32_t>(1 + memoBlocks));
    dbase::RecordWriter writer(fields, out, memo ? &*memo : nullptr, dbfPath);
    FittingPass second(layout, format, path);
    std::int64_t rows = 0;
    auto write = [&](const text::Record& record, std::int64_t bytesRead) {
      if (rows == records) throw FileError(path, kChanged, record.line);
      second.record(record, nullptr, [&](std::size_t i, const std::string& bytes, std::string_view) {
        writer.setEncoded(rows + 1, static_cast<int>(i), bytes);
      });
      writer.endRecord();
      if (++rows % 16384 == 0) report(2, rows, bytesRead);
    };
    text::eachRecord(path, format, kMostValuesRead, write, [&] { throw FileError(path, kChanged); });
    if (rows != records || (memo && !memo->full())) throw FileError(path, kChanged);
    out.flush();
    if (memo) memo->flush();
    report(2, rows, fileBytes);
  };
  outcome.files = dbase::writeTableFiles(files, body, {});
  return outcome;
}

}  // namespace store
