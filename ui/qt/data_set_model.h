#pragma once
// A read-only table model over an open store::Query, its rows read in
// windows (RowWindows). With no active data set it shows one empty column
// and no rows.

#include <QAbstractTableModel>

#include <vector>

#include "engine.h"
#include "ui/row_windows.h"

namespace ui {

class DataSetModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  static constexpr int kWindowRows = RowWindows::kWindowRows;
  static constexpr std::size_t kKeptWindows = RowWindows::kKeptWindows;

  explicit DataSetModel(QObject* parent = nullptr);

  // Rebuilds from the data set as it is now (null or closed: the empty column).
  void setDataSet(store::Query* dataSet);
  // The data set shown; null when none is active.
  store::Query* dataSet() const noexcept { return dataSet_; }

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;

  // Rows held in memory now.
  std::size_t heldRows() const noexcept { return windows_.heldRows(); }

 signals:
  // A window could not be read; emitted once, after which cells stay empty.
  void fetchFailed(const QString& message) const;

 private:
  store::Query* dataSet_ = nullptr;     // not owned; null when no data set is active
  std::vector<store::Field> fields_;    // copied at reset, so headers never reach the query
  int rows_ = 0;                        // the record count, capped at what a model can hold
  mutable RowWindows windows_;          // fetched as the view asks
};

}  // namespace ui
