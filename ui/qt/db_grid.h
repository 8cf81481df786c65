#pragma once
// The preview grid: a read-only table view bound to a data source. It
// rebuilds its columns from the data set's fields whenever the data source
// says the data set changed; without an open data set it presents one empty
// column. A rebuilt column's width fits its title and the widest value of
// the rows fetched first and the widest value the import found (its field's
// layout), up to kWidestDefault, as a data grid takes a
// field's display width; rows are one line of the grid's font high.

#include <QColor>
#include <QFont>
#include <QTableView>

#include <functional>
#include <string>

#include "ui/row_windows.h"

namespace ui {

class DataSetModel;
class DataSource;

class DbGrid : public QTableView {
  Q_OBJECT

 public:
  static constexpr int kWidestDefault = kWidestColumn;
  static constexpr int kRowMargin = 2;        // px above the line, as the designed grid's rows have

  explicit DbGrid(QWidget* parent = nullptr);

  DataSource* dataSource() const noexcept { return dataSource_; }
  // What the window does when rows cannot be read (the engine's message).
  void setOnFetchFailed(std::function<void(const std::string&)> handler);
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

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  // The default width of a rebuilt column.
  int fittedWidth(int column) const;
  void fitRowHeight();

  DataSource* dataSource_ = nullptr;  // not owned
  DataSetModel* model_;               // owned by this view
  QColor footerColor_;
  QFont footerFont_;
};

}  // namespace ui
