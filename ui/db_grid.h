#pragma once
// The preview grid: a read-only table view bound to a data source. It
// rebuilds its columns from the data set's fields whenever the data source
// says the data set changed; without an open data set it presents one empty
// column.

#include <QColor>
#include <QFont>
#include <QTableView>

namespace ui {

class DataSetModel;
class DataSource;

class DbGrid : public QTableView {
  Q_OBJECT

 public:
  explicit DbGrid(QWidget* parent = nullptr);

  DataSource* dataSource() const noexcept { return dataSource_; }
  void setDataSource(DataSource* source);
  DataSetModel* dataSetModel() const noexcept { return model_; }

  // The title row's font (the horizontal header).
  void setTitleFont(const QFont& font);
  QFont titleFont() const;
  // Kept as set: this grid shows no footer row, so they are never drawn.
  void setFooterColor(const QColor& color) { footerColor_ = color; }
  QColor footerColor() const { return footerColor_; }
  void setFooterFont(const QFont& font) { footerFont_ = font; }
  QFont footerFont() const { return footerFont_; }

 signals:
  // Rows could not be read from the data set (shown by the window).
  void fetchFailed(const QString& message);

 private:
  void rebuild();

  DataSource* dataSource_ = nullptr;  // not owned
  DataSetModel* model_;               // owned by this view
  QColor footerColor_;
  QFont footerFont_;
};

}  // namespace ui
