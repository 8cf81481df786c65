/*
 * Answers a view's cell requests from the fields and row count copied in setDataSet, while row
 * values are fetched only when a cell's text is asked for. The copies do not follow the query, so
 * setDataSet must run again after it is opened, closed or about to be freed.
 */
#include "ui/qt/data_set_model.h"

#include <algorithm>
#include <climits>

namespace ui {
DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {
  windows_.setFailureHandler([this](const std::string& message) { emit fetchFailed(QString::fromStdString(message)); });
}

void DataSetModel::setDataSet(store::Query* dataSet) {
  beginResetModel();
  if (dataSet && dataSet->active()) {
    dataSet_ = dataSet;
    fields_ = dataSet->fields();
    // Qt counts rows in int: 3,000,000,000 records show as the first 2,147,483,647.
    rows_ = static_cast<int>(std::min<std::int64_t>(dataSet->recordCount(), INT_MAX));
  } else {
    dataSet_ = nullptr;
    fields_.clear();
    rows_ = 0;
  }
  // Done before endResetModel, after which views ask again and must not get rows of the old data
  // set.
  windows_.reset(dataSet_);
  endResetModel();
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return dataSet_ ? static_cast<int>(fields_.size()) : 1;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if (!dataSet_ || !index.isValid() || index.row() >= rows_) return {};
  const auto column = static_cast<std::size_t>(index.column());
  if (column >= fields_.size()) return {};
  const store::ColumnType& type = fields_[column].type;
  // Answered from the field type alone, so asking for alignment fetches no rows.
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignVCenter | (alignsRight(type) ? Qt::AlignRight : Qt::AlignLeft));
  if (role != Qt::DisplayRole) return {};
  const store::Row* r = windows_.row(index.row());
  // Null after a failed fetch or past the rows returned; the cell then stays empty.
  if (!r || column >= r->size()) return {};
  return QString::fromStdString(store::formatValue(type, (*r)[column]));
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (role != Qt::DisplayRole) return {};
  if (orientation == Qt::Vertical) return section + 1;
  if (!dataSet_ || section < 0 || static_cast<std::size_t>(section) >= fields_.size()) return QString();
  return QString::fromStdString(fields_[static_cast<std::size_t>(section)].name);
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
  return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}

}  // namespace ui
