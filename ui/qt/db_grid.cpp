#include "ui/qt/db_grid.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>

#include <algorithm>

#include "ui/qt/data_set_model.h"
#include "ui/qt/data_source.h"

namespace ui {
namespace {

// At most this many cells are measured per rebuild, so a table of a
// thousand columns still opens at once.
constexpr int kMeasuredCells = 20000;

}  // namespace

DbGrid::DbGrid(QWidget* parent) : QTableView(parent), model_(new DataSetModel(this)) {
  setModel(model_);
  // Nothing a user types or clicks starts an edit: the preview is read-only.
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  // By pixel, so one column wider than the view still gets a scroll bar.
  setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  fitRowHeight();
  connect(model_, &DataSetModel::fetchFailed, this, &DbGrid::fetchFailed, Qt::QueuedConnection);
}

void DbGrid::setDataSource(DataSource* source) {
  if (dataSource_) disconnect(dataSource_, nullptr, this, nullptr);
  dataSource_ = source;
  if (dataSource_) connect(dataSource_, &DataSource::changed, this, &DbGrid::rebuild);
  rebuild();
}

void DbGrid::setOnFetchFailed(std::function<void(const std::string&)> handler) {
  disconnect(this, &DbGrid::fetchFailed, this, nullptr);
  connect(this, &DbGrid::fetchFailed, this,
          [handler = std::move(handler)](const QString& message) { handler(message.toStdString()); });
}

void DbGrid::setTitleFont(const QFont& font) { horizontalHeader()->setFont(font); }

QFont DbGrid::titleFont() const { return horizontalHeader()->font(); }

void DbGrid::changeEvent(QEvent* event) {
  QTableView::changeEvent(event);
  if (event->type() == QEvent::FontChange) fitRowHeight();
}

void DbGrid::fitRowHeight() {
  const int height = QFontMetrics(font()).height() + kRowMargin;
  verticalHeader()->setMinimumSectionSize(height);
  verticalHeader()->setDefaultSectionSize(height);
}

int DbGrid::fittedWidth(int column) const {
  int width = horizontalHeader()->sectionSizeHint(column);
  const int rows = std::min({model_->rowCount(), DataSetModel::kWindowRows,
                             std::max(1, kMeasuredCells / std::max(1, model_->columnCount()))});
  for (int row = 0; row < rows; ++row) width = std::max(width, sizeHintForIndex(model_->index(row, column)).width());
  // The widest value of all the rows, as the import laid the field out: the
  // first rows of a million do not show the serial numbers at its end.
  const std::vector<store::Field>& fields = model_->dataSet()->fields();
  if (column < static_cast<int>(fields.size()) && fields[static_cast<std::size_t>(column)].width > 0) {
    const int margin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1);
    const int chars = std::min(fields[static_cast<std::size_t>(column)].width, kWidestDefault);
    width = std::max(width, fontMetrics().horizontalAdvance(QString(chars, u'0')) + margin);
  }
  if (showGrid()) width += 1;  // the grid line takes a pixel of the section
  return std::clamp(width, horizontalHeader()->minimumSectionSize(), kWidestDefault);
}

void DbGrid::rebuild() {
  model_->setDataSet(dataSource_ ? dataSource_->dataSet() : nullptr);
  // A model reset keeps the sections' old sizes. The empty column takes the
  // header's default; a field's column fits its title and first values.
  if (!model_->dataSet()) {
    setColumnWidth(0, horizontalHeader()->defaultSectionSize());
    return;
  }
  for (int c = 0; c < model_->columnCount(); ++c) setColumnWidth(c, fittedWidth(c));
}

}  // namespace ui
