#pragma once
// A text file's records against a template's fields (--like), for both
// passes over the file's parts: the first checks every value and learns
// what the table will hold, the second writes the same values.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "error.h"
#include "dbase/field_fit.h"
#include "dbase/field_layout.h"
#include "text/text_format.h"
#include "text/text_scan.h"

namespace store::convert {

// The value reading a file's format asks for: its decimal symbol, and its
// DateTimeFormat, else the usual date forms and the 8 digits (20241220)
// banks and tax systems write a date as.
dbase::ValueReading readingOf(const text::TextFormat& format);

// Each record's values fitted to the template's fields, in field order.
class TemplateRecords {
 public:
  // path: the text file, named in errors.
  TemplateRecords(const std::vector<dbase::FieldDescriptor>& fields, const text::TextFormat& format,
                  std::string path);

  // From now on texts come in GB18030 as they stand (TextDecoder::handOutGb18030AsIs).
  void takeGb18030AsIs() noexcept { gb18030_ = true; }

  // Hands each value's field bytes to put(i, bytes, text), in order. A
  // FileError naming the line, column, field and value at the first value
  // that does not fit, before put sees it, or naming the line when the
  // record has values beyond the last field. Read as it stands, NotOwnForm
  // instead: the record must be read decoded to be judged and named.
  template <typename Put>
  void fit(const text::Record& record, Put&& put) {
    const std::size_t taken = takenValues(record);
    std::string_view bytes;
    for (std::size_t i = 0; i < taken; ++i) {
      const text::FieldView& field = record.fields[i];
      if (gb18030_) {
        if (!fit_.fitGb18030(i, field.text, field.isNull(), bytes_, bytes)) misfit(record, i);
      } else {
        if (!fit_.fit(i, field.text, field.isNull(), bytes_, problem_)) misfit(record, i);
        bytes = bytes_;
      }
      put(i, bytes, field.text);
    }
  }

 private:
  // The values the fields take; an error when any beyond them holds text.
  std::size_t takenValues(const text::Record& record) const;
  [[noreturn]] void misfit(const text::Record& record, std::size_t i) const;

  const std::vector<dbase::FieldDescriptor>& fields_;
  dbase::FieldFit fit_;
  std::string path_;
  bool gb18030_ = false;
  std::string bytes_, problem_;  // reused for every value
};

// The first pass over one part: every value fitted, the memo blocks and the
// values that code page 936 cannot show counted. A misfit throws (or, when
// `keepMisfit`, is kept and the part read to its end, its records counted
// and nothing more surveyed), as the first misfit of a reading in file
// order would.
class TemplateSurvey final : public text::PartObserver {
 public:
  TemplateSurvey(const std::vector<dbase::FieldDescriptor>& fields, const text::TextFormat& format,
                 const std::string& path, bool keepMisfit);

  void observe(const text::Record& record, std::int64_t row, const std::vector<text::ValueShape>& shapes) override;
  void takeGb18030AsIs() override {
    records_.takeGb18030AsIs();
    gb18030_ = true;
  }
  bool needsTypes() const override { return false; }
  void showValuesDecoded(const std::function<std::string(std::string_view gb)>& decode) override;

  // Lines and columns are counted in the part, from its first line as 1.
  struct Outside936 {
    std::int64_t count = 0;  // values holding a character outside code page 936
    std::int64_t line = 0;   // the first of them
    std::size_t column = 0;  // from 0
    std::string value;       // as a message shows it
  };
  std::int64_t memoBlocks() const noexcept { return memoBlocks_; }
  const Outside936& outside936() const noexcept { return outside936_; }
  const std::optional<FileError>& misfit() const noexcept { return misfit_; }
  // By field: the first value that is not empty once its spaces are cut, as
  // a message shows it; misfit or not.
  const std::vector<std::string>& firstValues() const noexcept { return firsts_; }

 private:
  const std::vector<dbase::FieldDescriptor>& fields_;
  TemplateRecords records_;
  bool keepMisfit_;
  bool gb18030_ = false;
  std::int64_t memoBlocks_ = 0;
  Outside936 outside936_;
  std::optional<FileError> misfit_;
  std::vector<std::string> firsts_;
  std::size_t unfilled_;  // fields with no first value yet
};

// What the first pass found over the whole file, in file order (scan: with a
// TemplateSurvey for each part).
struct TemplateFindings {
  std::vector<std::int64_t> memoBlocks;  // by part
  std::int64_t allMemoBlocks = 0;        // up to the first misfit
  TemplateSurvey::Outside936 outside936;  // up to the first misfit; lines of the file
  std::optional<FileError> misfit;       // the first, naming its line in the file
  std::vector<std::string> firstValues;  // by field, over the whole file (TemplateSurvey::firstValues)
};
TemplateFindings findingsOf(const text::Scan& scan);

}  // namespace store::convert
