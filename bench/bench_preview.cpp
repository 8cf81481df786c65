// The preview grid's model on a 1,000,000-row working table: opening it and
// reading its last rows must not depend on the table's size.

#include <benchmark/benchmark.h>

#include <QApplication>

#include <filesystem>
#include <random>
#include <string>

#include "engine.h"
#include "sqlite/sqlite.h"
#include "ui/qt/data_set_model.h"
#include "ui/data_source.h"
#include "ui/db_grid.h"
#include "working_store.h"

namespace {

constexpr int kRows = 1'000'000;
constexpr int kVisibleRows = 30;

// A program folder holding zb.mdb with table t of kRows rows, made directly
// in SQLite; removed at exit.
class MillionRows {
 public:
  MillionRows() {
    std::random_device rd;
    folder_ = std::filesystem::temp_directory_path() / ("txt2dbf-bench-" + std::to_string(rd()));
    std::filesystem::create_directory(folder_);
    store::Catalog().create(store::creationString(folder()));
    auto db = store::sqlite::Database::open(store::workingDatabasePath(folder()));
    db.exec("CREATE TABLE t (F1 TEXT, F2 TEXT, F3 DECIMAL(12,2), F4 DATE, F5 INTEGER);"
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
            std::to_string(kRows) +
            ") INSERT INTO t SELECT printf('%06d', i), '职员' || i, i * 0.25, '2024-01-31', i FROM n;");
  }
  ~MillionRows() {
    std::error_code ec;
    std::filesystem::remove_all(folder_, ec);
  }
  std::string folder() const { return folder_.string() + "/"; }

 private:
  std::filesystem::path folder_;
};

const MillionRows& table() {
  static const MillionRows rows;
  return rows;
}

void openQuery(store::Query& q) {
  q.setConnectionString(store::workingConnectionString(table().folder()));
  q.setSql("select * from t");
  q.open();
}

// Reads what a screenful of rows from `first` shows.
void readRows(const ui::DataSetModel& model, int first) {
  for (int r = first; r < first + kVisibleRows; ++r)
    for (int c = 0; c < model.columnCount(); ++c) benchmark::DoNotOptimize(model.data(model.index(r, c)));
}

// Open the query, bind the model, show the first screenful.
void BM_OpenPreview(benchmark::State& state) {
  table();
  for (auto _ : state) {
    store::Query q;
    openQuery(q);
    ui::DataSetModel model;
    model.setDataSet(&q);
    readRows(model, 0);
  }
}
BENCHMARK(BM_OpenPreview)->Unit(benchmark::kMillisecond);

// Jump from the top to the last screenful with an empty cache.
void BM_ScrollToEnd(benchmark::State& state) {
  table();
  store::Query q;
  openQuery(q);
  ui::DataSetModel model;
  std::size_t held = 0;
  for (auto _ : state) {
    model.setDataSet(&q);
    readRows(model, 0);
    readRows(model, model.rowCount() - kVisibleRows);
    held = model.heldRows();
  }
  state.counters["rows"] = static_cast<double>(model.rowCount());
  state.counters["held_rows"] = static_cast<double>(held);
}
BENCHMARK(BM_ScrollToEnd)->Unit(benchmark::kMillisecond);

// The grid itself, at its designed size: rebuild from the data set, jump to
// the last row and paint what is visible.
void BM_GridScrollToEnd(benchmark::State& state) {
  table();
  store::Query q;
  openQuery(q);
  ui::DataSource source;
  ui::DbGrid grid;
  grid.resize(649, 305);
  grid.setDataSource(&source);
  grid.show();
  for (auto _ : state) {
    source.setDataSet(&q);
    grid.scrollToBottom();
    benchmark::DoNotOptimize(grid.grab());
  }
  state.counters["held_rows"] = static_cast<double>(grid.dataSetModel()->heldRows());
}
BENCHMARK(BM_GridScrollToEnd)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
