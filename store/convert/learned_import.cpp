#include "convert/learned_import.h"

#include <atomic>
#include <optional>
#include <system_error>
#include <thread>

#include "error.h"
#include "file_system.h"
#include "convert/layout_survey.h"
#include "convert/value_sinks.h"
#include "dbase/learned_layout.h"
#include "text/part_reader.h"
#include "support/worker_threads.h"

namespace store::convert {
namespace {

constexpr std::size_t kInsertThreads = 2;  // the second pass's reader and its SQLite thread
// A part this much longer than the first pass cuts them holds a record so
// long that reading it here while the second pass holds it too would double
// the import's memory: the export's survey reads such records one at a time.
constexpr std::int64_t kLongestPart = 4 * text::kPartBytes;

struct Abandoned {};

// The export's survey of one part of the file, from its records as the
// working table gives them back; nullopt when told to stop first.
std::optional<std::vector<dbase::ColumnSurvey>> surveyPart(const text::LearningSource& source,
                                                           const text::FilePart& part,
                                                           const std::vector<ColumnType>& declaredTypes,
                                                           const StopSignal& stop) {
  text::PartReader reader(source.file, source.format, source.scan.charset, source.path, source.maxFields, part.bytes,
                          part.firstLine);
  reader.shareGb18030Rows(source.scan.gb18030Rows);
  if (part.header) reader.next();
  const text::DeclaredTypes declared(source.format, source.path);  // this thread's own: conversions keep scratch space
  dbase::SurveyBuilder survey(declaredTypes, {});
  text::StoredValue value;
  std::int64_t rows = 0;
  while (reader.next()) {
    const text::Record& record = reader.record();
    if (record.fields.size() > source.plan.size()) throw Abandoned{};  // the file changed since the first pass
    const std::int64_t row = part.firstRow + rows;
    for (std::size_t i = 0; i < record.fields.size(); ++i) {
      if (!text::storedValue(declared, source.plan, i, record.fields[i], value)) throw Abandoned{};
      SurveySink sink{survey, row, static_cast<int>(i)};
      text::tellStored(value, sink);
    }
    if (++rows % kRecordsBetweenLooks == 0 && stop.requested()) return std::nullopt;
  }
  if (rows != part.rows) throw Abandoned{};
  return survey.surveys();
}

// Surveys the parts on the cores the second pass leaves idle, and keeps
// the layout once the import's rows are in. Any failure keeps nothing: the
// export's own survey then meets it again, and reports it as it does.
class LayoutLearningRun final : public text::LearningRun {
 public:
  explicit LayoutLearningRun(const text::LearningSource& source)
      : source_(source), surveys_(source.scan.parts.size()), thread_([this] { run(); }) {}
  ~LayoutLearningRun() override {
    abandon_ = true;
    if (thread_.joinable()) thread_.join();
  }

  void keep(sqlite::Database& db, const std::string& table) override {
    thread_.join();
    if (!complete_) return;
    std::vector<dbase::LearnedPart> parts;
    for (std::size_t k = 0; k < surveys_.size(); ++k) {
      const text::FilePart& part = source_.scan.parts[k];
      parts.push_back({part.firstRow, part.rows, std::move(surveys_[k])});
    }
    dbase::keepLayout(db, table, parts);
  }

 private:
  void run() noexcept {
    try {
      const std::vector<ColumnType> declared = declaredTypes(source_.plan);
      std::atomic<std::size_t> done{0};
      std::vector<Task> tasks;
      for (std::size_t k = 0; k < surveys_.size(); ++k)
        tasks.emplace_back([&, k](const StopSignal& stop) {
          auto survey = surveyPart(source_, source_.scan.parts[k], declared, stop);
          if (survey) {
            surveys_[k] = std::move(*survey);
            ++done;
          }
        });
      // As many as the other passes may take at most, less the second pass's
      // own: each holds a part of the file, so more would make the memory
      // grow with the machine's cores.
      const std::size_t cores = workersFor(static_cast<std::int64_t>(tasks.size()) + kInsertThreads, 1);
      const std::size_t threads = cores > kInsertThreads ? cores - kInsertThreads : 1;
      auto poll = [this] {
        if (abandon_) throw Abandoned{};
      };
      if (!tasks.empty()) runTasksOn(std::min(threads, tasks.size()), tasks, poll, std::chrono::milliseconds(10));
      complete_ = done == surveys_.size();
    } catch (...) {
      complete_ = false;
    }
  }

  const text::LearningSource source_;
  std::vector<std::vector<dbase::ColumnSurvey>> surveys_;  // by part
  std::atomic<bool> abandon_{false};
  bool complete_ = false;  // every part surveyed without an error
  std::thread thread_;     // last: starts once the rest is ready
};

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
  }
  return surveys;
}

text::ImportLearning layoutLearning() {
  return [](const text::LearningSource& source) -> std::unique_ptr<text::LearningRun> {
    for (const text::FilePart& part : source.scan.parts) {
      const std::int64_t end = part.bytes.end < 0 ? source.file.size() : part.bytes.end;
      if (end - part.bytes.begin > kLongestPart) return nullptr;
    }
    try {
      return std::make_unique<LayoutLearningRun>(source);
    } catch (const std::system_error&) {  // no thread to be had: the export surveys for itself
      return nullptr;
    }
  };
}

}  // namespace store::convert
