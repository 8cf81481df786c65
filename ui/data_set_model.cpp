/*
 * Serves a query's rows to a Qt view without loading them all: data() asks row(), which fetches
 * blocks of kWindowRows records and keeps the recently used ones. The fields and row count are
 * read only in setDataSet(), so it must run again when the query is reopened or closed. After a
 * failed fetch, rows outside the kept blocks stay blank until that next call.
 */
#include "ui/data_set_model.h"

#include <algorithm>
#include <climits>
#include <exception>

#include "os_error.h"

namespace ui {
namespace {

bool isNumeric(store::ColumnKind kind) {
  return kind == store::ColumnKind::Integer || kind == store::ColumnKind::Decimal ||
         kind == store::ColumnKind::Double;
}

}  // namespace

void DataSetModel::setDataSet(store::Query* dataSet) {
  beginResetModel();
  windows_.clear();
  failed_ = false;
  if (dataSet && dataSet->active()) {
    dataSet_ = dataSet;
    fields_ = dataSet->fields();
    // Qt counts rows in int, so a larger record count is cut to INT_MAX.
    rows_ = static_cast<int>(std::min<std::int64_t>(dataSet->recordCount(), INT_MAX));
  } else {
    dataSet_ = nullptr;
    fields_.clear();
    rows_ = 0;
  }
  endResetModel();
}

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex& parent) const {
  if (parent.isValid()) return 0;
  return dataSet_ ? static_cast<int>(fields_.size()) : 1;
}

const store::Row* DataSetModel::row(int index) const {
  // Rounds down to the block's first record: with blocks of 100, index 250 gives 200.
  const std::int64_t first = index / kWindowRows * std::int64_t{kWindowRows};
  auto hit = std::find_if(windows_.begin(), windows_.end(), [&](const Window& w) { return w.first == first; });
  if (hit != windows_.end()) {
    // Moves the hit to the front, so front() below is the right block and the back is the least
    // recently used.
    if (hit != windows_.begin()) std::rotate(windows_.begin(), hit, hit + 1);
  } else {
    if (failed_ || !dataSet_) return nullptr;
    Window w;
    w.first = first;
    try {
      w.rows = dataSet_->fetch(first, kWindowRows);
    } catch (const std::exception& e) {
      // Set before the signal, so painting the remaining cells does not repeat the failing fetch
      // and its message.
      failed_ = true;
      emit fetchFailed(QString::fromStdString(store::userMessage(e)));
      return nullptr;
    }
    windows_.push_front(std::move(w));
    if (windows_.size() > kKeptWindows) windows_.pop_back();
  }
  const auto& rows = windows_.front().rows;
  const auto offset = static_cast<std::size_t>(index - first);
  // A block may hold fewer rows than asked for; an index past its end gives null, shown as an
  // empty cell.
  return offset < rows.size() ? &rows[offset] : nullptr;
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
  if (!dataSet_ || !index.isValid() || index.row() >= rows_) return {};
  const auto column = static_cast<std::size_t>(index.column());
  if (column >= fields_.size()) return {};
  const store::ColumnType& type = fields_[column].type;
  if (role == Qt::TextAlignmentRole)
    return QVariant::fromValue(Qt::AlignVCenter | (isNumeric(type.kind) ? Qt::AlignRight : Qt::AlignLeft));
  if (role != Qt::DisplayRole) return {};
  const store::Row* r = row(index.row());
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

std::size_t DataSetModel::heldRows() const noexcept {
  std::size_t n = 0;
  for (const Window& w : windows_) n += w.rows.size();
  return n;
}

}  // namespace ui
