/*
 * Makes a dBASE table from a text file with the fields of an existing template. TableTemplate
 * holds the template's layout and file identity. convertLikeTemplate fits the text to that layout
 * in a first pass through TemplateSurvey, lets findingsOf join the parts' results, then has
 * writeParts fit the values again through TemplateEncoder and write them. The second pass needs
 * the first one's row numbers, charset and memo block counts, so the order is fixed. With
 * writeNothing the run ends after the first pass and a misfit is returned in the result instead of
 * thrown.
 */
#include "convert/like_template.h"

#include <memory>

#include "dbase/dbase_driver.h"
#include "error.h"
#include "dbase/field_layout.h"
#include "file_system.h"
#include "dbase/layout_notes.h"
#include "convert/part_writing.h"
#include "convert/template_fit.h"
#include "dbase/template_header.h"
#include "text/text_driver.h"
#include "text/text_scan.h"

namespace store {

TableTemplate TableTemplate::read(const std::string& path) {
  TableTemplate table;
  table.path_ = path;
  // Kept so that refuseAsOutput can recognise this file later under another path.
  table.identity_ = fs::File::openForReading(path).identity();
  auto layout = std::make_shared<dbase::TemplateLayout>(dbase::readTemplate(path));
  for (std::size_t i = 0; i < layout->fields.size(); ++i) {
    const dbase::FieldDescriptor& f = layout->fields[i];
    // The notes run parallel to the fields, so one index serves both.
    table.lines_.push_back(FieldLine{f.column, static_cast<char>(f.type), f.width, f.scale, layout->notes[i]});
  }
  table.layout_ = std::move(layout);
  return table;
}

// Compares file identities, not path strings, so another spelling of the path or a link is caught
// too. A path that has no identity passes at once.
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

namespace convert {
namespace {

// Handed to writeParts as its ChangedSource. It has to throw: writePart goes straight on to encode
// the record after calling it.
void changedSource(const std::string& path, std::int64_t line) {
  throw FileError(path, "文件在转换过程中被改动，请重新转换", line);
}

// The format the records are read by: the Schema.ini's, less its column
// types, whose place the template's fields take. A fixed-width file keeps
// the columns' widths, which cut its lines.
text::TextFormat readingFormat(text::TextFormat format) {
  // This empties a delimited file's list, so only fixed-width columns reach the loop below.
  if (format.layout == text::TextFormat::Layout::Delimited) format.columns.clear();
  for (text::DeclaredColumn& column : format.columns) column.type.reset();
  return format;
}

// The second pass: each record's values fitted again, into their places.
class TemplateEncoder final : public RecordEncoder {
 public:
  // asIs must agree with how the part's reader hands out its texts; writePart gives both the same
  // flag.
  TemplateEncoder(const std::vector<dbase::FieldDescriptor>& fields, const text::TextFormat& format,
                  const std::string& path, bool asIs)
      : records_(fields, format, path) {
    if (asIs) records_.takeGb18030AsIs();
  }
  void encode(const text::Record& record, std::int64_t row, dbase::RecordWriter& writer) override {
    // The fitted bytes go straight to the field. A value that does not fit leaves fit as an
    // exception, and when the part was read as it stands, writePartEitherWay then writes it again
    // decoded.
    records_.fit(record, [&](std::size_t i, std::string_view bytes, std::string_view) {
      writer.setEncoded(row, static_cast<int>(i), bytes);
    });
  }

 private:
  TemplateRecords records_;
};

}  // namespace

ConversionResult convertLikeTemplate(const TableTemplate& table, const ConversionRequest& request,
                                     const ProgressCallback& progress, std::int64_t partBytes, bool gb18030AsIs) {
  const std::vector<dbase::FieldDescriptor>& fields = table.layout().fields;
  const std::string path = fs::joinPath(request.folder, request.fileName);
  const std::string dbfPath = fs::joinPath(request.outputFolder, request.targetName + ".dbf");
  // Comes before replaceExisting is looked at, so permission to replace a table never extends to
  // the template.
  table.refuseAsOutput(dbfPath);
  text::ImportRequest source{{}, request.folder, request.fileName, false};
  source.options = request.options;
  std::vector<std::string> overrode;
  const text::TextFormat schema = text::formatFor(source, &overrode);
  // A run that writes nothing is not held up by a table already there.
  if (!request.writeNothing)
    dbase::refuseExistingTable(request.outputFolder, request.targetName, request.replaceExisting, [&] {
      if (progress) progress(Progress{Stage::Reading});
    });

  ConversionResult result;
  result.layout.fields = table.fields();
  result.layout.notes = std::move(overrode);
  // One note serves the whole file, so the first typed column ends the loop.
  for (const text::DeclaredColumn& column : schema.columns) {
    if (!column.type) continue;
    result.layout.notes.push_back("“" + schema.schemaPath + "”为这个文件声明的列类型不使用：字段按模板“" +
                                  table.path() + "”");
    break;
  }
  fs::File file = fs::File::openForReading(path);
  // Also the size writeParts compares the source with, before and after the second pass.
  const std::int64_t fileBytes = file.size();
  text::checkDialect(schema, path);
  const text::TextFormat format = readingFormat(schema);
  // Both passes read the whole file: the first to fit and count, the second to write.
  auto report = [&](Stage stage, std::int64_t rows, std::int64_t bytesRead) {
    if (progress) progress(Progress{stage, rows, bytesRead, fileBytes});
  };

  // First pass: every value checked, the records and memo blocks counted.
  const text::Scan scan = text::scanFile(
      file, format, path, text::kMostFields, [&](std::int64_t bytes) { report(Stage::Reading, 0, bytes); },
      [&] { return std::make_unique<TemplateSurvey>(fields, format, path, request.writeNothing); }, partBytes,
      gb18030AsIs);
  // A misfit is kept only under writeNothing; otherwise it has already been thrown during the
  // scan. Past the early return below, every value has therefore fitted once.
  const TemplateFindings found = findingsOf(scan);
  result.layout.records = scan.records;
  dbase::addFirstValues(result.layout, found.firstValues);
  // Names the first such value and gives the count of all. The column counts from 0, so index 2 is
  // shown as column 3.
  if (found.outside936.count > 0)
    result.layout.notes.push_back(dbase::outsideCp936Note(
        "第 " + std::to_string(found.outside936.line) + " 行第 " + std::to_string(found.outside936.column + 1) + " 列",
        fields[found.outside936.column].column, found.outside936.value, found.outside936.count));
  if (found.misfit) result.misfit = found.misfit->what();
  // Stands before the early return so that a run without output checks the sizes too. After a
  // misfit the block total covers only what was surveyed up to it.
  dbase::checkFileSizes(fields, scan.records, found.allMemoBlocks, dbfPath);
  if (request.writeNothing) return result;

  // Second pass: the same values, now into their places.
  const std::vector<std::uint32_t> firstBlock = dbase::firstMemoBlocks(found.memoBlocks);
  const bool asIs =
      gb18030AsIs && scan.charset.kind == text::Charset::Kind::Gb18030 && text::splitsGb18030AsIs(format);
  // Holds references to these locals, so they must live until writeTableFiles has run body.
  const PartsToWrite parts{file, fileBytes, format, scan, path, text::kMostFields, fields, firstBlock, dbfPath,
                           changedSource};
  // The last entry is the block after the last memo; less 1 it is the number of memo blocks, as
  // block 0 is the .dbt header.
  const dbase::TableFiles files{request.outputFolder, request.targetName, request.replaceExisting, fields,
                                scan.records, firstBlock.back() - 1};
  auto body = [&](fs::File& dbf, fs::File* dbt, std::int64_t) {
    writeParts(
        parts, dbf, dbt, asIs,
        [&](bool partAsIs) { return std::make_unique<TemplateEncoder>(fields, format, path, partAsIs); },
        [&](std::int64_t rows, std::int64_t bytesRead) { report(Stage::Writing, rows, bytesRead); });
  };
  result.files = dbase::writeTableFiles(files, body, progress);
  return result;
}

}  // namespace convert
}  // namespace store
