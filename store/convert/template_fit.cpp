/*
 * Fits text records to a template's fields and gathers what must be known before anything is
 * written. readingOf sets how dates and decimals are read, TemplateRecords uses it to turn values
 * into field bytes, and TemplateSurvey runs TemplateRecords over one part. findingsOf then joins
 * the surveys in file order, turns part lines into file lines and leaves out the counts of parts
 * after the first misfit.
 */
#include "convert/template_fit.h"

#include <algorithm>
#include <optional>

#include "text/column_guess.h"
#include "text/schema/date_format.h"
#include "dbase/dbase_format.h"
#include "support/gb18030.h"
#include "text/text_decoder.h"
#include "support/text_util.h"

namespace store::convert {
namespace {

// Leaves iso untouched when the value is no date. The copy is not bounded, so read must give no
// more than the 10 characters iso holds, as in 2024-12-20.
bool readDateBy(const text::DateFormat& layout, std::string_view value, char (&iso)[10]) {
  std::optional<std::string> date = layout.read(value);
  if (date) std::copy(date->begin(), date->end(), iso);
  return date.has_value();
}

}  // namespace

dbase::ValueReading readingOf(const text::TextFormat& format) {
  dbase::ValueReading reading;
  reading.decimalSymbol = format.decimalSymbol;
  if (format.dateTimeFormat.empty()) {
    // A template's D field can only hold a date, so the 8 digits banks and
    // tax systems write one as (20241220) are read as one there.
    reading.readDate = [compact = text::DateFormat::compile("yyyymmdd")](std::string_view value, char (&iso)[10]) {
      // The 8 digits are tried only after the usual forms have failed.
      return text::normaliseDate(value, iso) || readDateBy(compact, value, iso);
    };
  } else {
    // A declared format is the only one accepted; neither the usual forms nor the 8 digits are
    // tried.
    reading.readDate = [layout = text::DateFormat::compile(format.dateTimeFormat)](std::string_view value,
                                                                                    char (&iso)[10]) {
      return readDateBy(layout, value, iso);
    };
  }
  return reading;
}

// fields is kept by reference and must outlive this object; path is its own copy.
TemplateRecords::TemplateRecords(const std::vector<dbase::FieldDescriptor>& fields, const text::TextFormat& format,
                                 std::string path)
    : fields_(fields), fit_(fields, readingOf(format)), path_(std::move(path)) {}

// A record may be shorter than the template, and the fields past its end then get no value. With 5
// fields, 7 values pass only when the last two are empty, and 5 is returned.
std::size_t TemplateRecords::takenValues(const text::Record& record) const {
  // Many exports end each line with a delimiter: empty values past the
  // last field hold nothing to lose.
  const std::size_t taken = std::min(record.fields.size(), fields_.size());
  if (std::any_of(record.fields.begin() + static_cast<std::ptrdiff_t>(taken), record.fields.end(),
                  [](const text::FieldView& v) { return !v.text.empty(); }))
    throw FileError(path_, "有 " + std::to_string(record.fields.size()) + " 个值，多于模板的 " +
                               std::to_string(fields_.size()) + " 个字段",
                    record.line);
  return taken;
}

void TemplateRecords::misfit(const text::Record& record, std::size_t i) const {
  // fitGb18030 leaves no reason in problem_, and the value is still in GB18030, so no message can
  // be made here.
  if (gb18030_) throw text::NotOwnForm();
  throw FileError(path_, problem_, record.line, static_cast<std::int64_t>(i + 1), std::string(record.fields[i].text));
}

TemplateSurvey::TemplateSurvey(const std::vector<dbase::FieldDescriptor>& fields, const text::TextFormat& format,
                               const std::string& path, bool keepMisfit)
    : fields_(fields),
      records_(fields, format, path),
      keepMisfit_(keepMisfit),
      firsts_(fields.size()),
      unfilled_(fields.size()) {}

void TemplateSurvey::showValuesDecoded(const std::function<std::string(std::string_view gb)>& decode) {
  // Empty entries stay empty, since findingsOf takes them as fields without a value yet.
  for (std::string& value : firsts_)
    if (!value.empty()) value = shownValue(decode(value));
}

// First values are gathered ahead of the misfit check, so they go on filling after a kept misfit,
// while the counts stop.
void TemplateSurvey::observe(const text::Record& record, std::int64_t, const std::vector<text::ValueShape>&) {
  // So that columns swapped against the template show.
  for (std::size_t i = 0; unfilled_ > 0 && i < std::min(record.fields.size(), firsts_.size()); ++i) {
    const std::string_view value = trimSpaces(record.fields[i].text);
    if (firsts_[i].empty() && !value.empty()) {
      firsts_[i] = text::keptValue(value, gb18030_);
      --unfilled_;
    }
  }
  if (misfit_) return;
  // Called after each value that fits, so the values before a misfit in the same record are still
  // counted.
  auto survey = [&](std::size_t i, std::string_view bytes, std::string_view text) {
    const dbase::FieldType type = fields_[i].type;
    // Summed value by value, not from the total length, because each memo starts in a block of its
    // own.
    if (type == dbase::FieldType::Memo) memoBlocks_ += dbase::memoBlocksFor(bytes.size());
    // GB18030 as it stands holds none: a reader hands such a character out decoded (Gb18030ToUtf8::ownForm).
    if (!gb18030_ && (type == dbase::FieldType::Memo || type == dbase::FieldType::Character) &&
        holdsCharacterOutsideCp936(bytes) && outside936_.count++ == 0)
      outside936_ = Outside936{1, record.line, i, shownValue(text)};
  };
  try {
    records_.fit(record, survey);
  } catch (const FileError& e) {
    if (!keepMisfit_) throw;
    misfit_ = e;
  }
}

TemplateFindings findingsOf(const text::Scan& scan) {
  TemplateFindings found;
  for (std::size_t k = 0; k < scan.parts.size(); ++k) {
    // The cast is unchecked: the scan must have been made with TemplateSurvey observers.
    const auto& part = static_cast<const TemplateSurvey&>(*scan.observers[k]);
    found.firstValues.resize(part.firstValues().size());
    for (std::size_t i = 0; i < part.firstValues().size(); ++i)
      if (found.firstValues[i].empty()) found.firstValues[i] = part.firstValues()[i];
    // Added before the misfit check, so that entry k belongs to part k throughout.
    found.memoBlocks.push_back(part.memoBlocks());
    if (found.misfit) continue;
    // What the part surveyed up to its misfit: what a reading in file order
    // would have surveyed before it stopped.
    const std::int64_t before = scan.parts[k].firstLine - 1;
    found.allMemoBlocks += part.memoBlocks();
    const TemplateSurvey::Outside936& outside = part.outside936();
    // The first part with such a value gives the place and starts the count; later parts only add
    // to the count.
    if (outside.count > 0 && found.outside936.count == 0) {
      found.outside936 = outside;
      found.outside936.line += before;
    } else {
      found.outside936.count += outside.count;
    }
    // Comes last because the part's own counts reach up to its misfit and belong in the totals;
    // the parts after it are skipped above.
    if (const std::optional<FileError>& e = part.misfit())
      found.misfit = FileError(e->file(), e->problem(), e->line() + before, e->column(), e->value());
  }
  return found;
}

}  // namespace store::convert
