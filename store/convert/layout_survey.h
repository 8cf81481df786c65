#pragma once
// The converter learns its field layout in the Text driver's first pass: for
// each part of the file, every column's survey as the export would take it
// from the working table, under each type the column's values may still be
// decided as (its declared type, or integer, decimal, date and text). Once
// the pass has decided the types, the surveys of those types are the
// export's survey, part by part.

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbase/column_survey.h"
#include "text/text_scan.h"

namespace store::convert {

class LayoutSurvey final : public text::PartObserver {
 public:
  // file: the .dbf, named in the survey's errors as the export names it.
  LayoutSurvey(const text::TextFormat& format, const std::string& path, std::string file);
  ~LayoutSurvey() override;

  void observe(const text::Record& record, std::int64_t row, const std::vector<text::ValueShape>& shapes) override;
  void finish() override;
  void takeGb18030AsIs() override { gb18030_ = true; }
  bool failed() const override { return failure_ != nullptr; }

  // This part's surveys for the decided column types (declared: as the
  // working table declares them), or the survey's first error; rows, the
  // error's and the notes', are counted in the table from the part's firstRow.
  std::vector<dbase::ColumnSurvey> surveysFor(const std::vector<text::ColumnPlan>& plan,
                                              const std::vector<ColumnType>& declared,
                                              const text::FilePart& part) const;

 private:
  enum Slot { kText, kInteger, kDecimal, kDate, kSlots };
  void addColumn();
  // A value of a number's shape under the number slots still alive, as
  // each would be told it (text::tellValue) were the column decided so.
  void addNumber(std::int64_t row, int column, std::string_view written, const text::NumberShape& shape);

  text::DeclaredTypes declared_;                      // this part's own: its conversions keep scratch space
  std::string file_;
  std::unique_ptr<dbase::SurveyBuilder> builders_[kSlots];  // while reading
  std::vector<dbase::ColumnSurvey> surveys_[kSlots];        // once read
  std::vector<char> alive_[kSlots];                   // per column: every value so far fits the slot's type
  std::exception_ptr failure_;                        // the first survey error, with the part's row
  bool gb18030_ = false;                              // texts come as GB18030, not UTF-8
};

}  // namespace store::convert
