#include "learned_import.h"

#include "error.h"
#include "layout_survey.h"
#include "learned_layout.h"

namespace store::convert {
namespace {

// A row the survey noted, counted from the part's start, as a row of the table.
void countInTable(std::int64_t& row, const text::FilePart& part) {
  if (row != 0) row += part.firstRow - 1;
}

}  // namespace

std::vector<ColumnType> declaredTypes(const std::vector<text::ColumnPlan>& plan) {
  std::vector<ColumnType> declared;
  for (const text::ColumnPlan& column : plan) declared.push_back(parseDeclaredType(declaredTypeName(column.type)));
  return declared;
}

std::vector<std::vector<dbase::ColumnSurvey>> partSurveys(const text::Scan& scan,
                                                          const std::vector<text::ColumnPlan>& plan,
                                                          const std::vector<ColumnType>& declared) {
  std::vector<std::vector<dbase::ColumnSurvey>> surveys;
  for (std::size_t k = 0; k < scan.parts.size(); ++k) {
    const auto& observer = static_cast<const LayoutSurvey&>(*scan.observers[k]);
    surveys.push_back(observer.surveysFor(plan, declared, scan.parts[k]));
    for (dbase::ColumnSurvey& column : surveys.back()) {
      countInTable(column.firstLongRow, scan.parts[k]);
      countInTable(column.firstFourByteRow, scan.parts[k]);
    }
  }
  return surveys;
}

text::ImportLearning layoutLearning() {
  text::ImportLearning learning;
  learning.observe = [](const text::TextFormat& format, const std::string& path) {
    return std::make_unique<LayoutSurvey>(format, path, std::string());
  };
  learning.keep = [](sqlite::Database& db, const std::string& table, const text::Scan& scan,
                     const std::vector<text::ColumnPlan>& plan) {
    std::vector<std::vector<dbase::ColumnSurvey>> surveys;
    try {
      surveys = partSurveys(scan, plan, declaredTypes(plan));
    } catch (const FileError&) {
      return;  // the export's own survey finds it again and names its file
    }
    std::vector<dbase::LearnedPart> parts;
    for (std::size_t k = 0; k < scan.parts.size(); ++k)
      parts.push_back({scan.parts[k].firstRow, scan.parts[k].rows, std::move(surveys[k])});
    dbase::keepLayout(db, table, parts);
  };
  return learning;
}

}  // namespace store::convert
