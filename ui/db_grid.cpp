#include "ui/db_grid.h"

#include <QHeaderView>

#include "ui/data_set_model.h"
#include "ui/data_source.h"

namespace ui {

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), model_(new DataSetModel(this)) {
  setModel(model_);
  // Nothing a user types or clicks starts an edit: the preview is read-only.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // By pixel, so one column wider than the view still gets a scroll bar.
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  connect(model_, &DataSetModel::fetchFailed, this, &DbGrid::fetchFailed, Qt::QueuedConnection);
}

void DbGrid::setDataSource(DataSource* source) {
  if (dataSource_) disconnect(dataSource_, nullptr, this, nullptr);
  dataSource_ = source;
  if (dataSource_) connect(dataSource_, &DataSource::changed, this, &DbGrid::rebuild);
  rebuild();
}

void DbGrid::setTitleFont(const QFont& font) { horizontalHeader()->setFont(font); }

QFont DbGrid::titleFont() const { return horizontalHeader()->font(); }

void DbGrid::rebuild() {
  model_->setDataSet(dataSource_ ? dataSource_->dataSet() : nullptr);
  // A model reset keeps the sections' old sizes; new columns take the default.
  const int defaultWidth = horizontalHeader()->defaultSectionSize();
  for (int c = 0; c < model_->columnCount(); ++c) setColumnWidth(c, defaultWidth);
}

}  // namespace ui
