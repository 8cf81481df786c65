#pragma once
// The preview grid: a read-only owner-data list view bound to a data
// source, its rows read in windows from the open query as they are drawn,
// so a million rows open and scroll at once. A row indicator column (the
// row's number) comes first. It rebuilds its columns from the data set's
// fields whenever the data source says the data set changed; without an
// open data set it presents one empty column. A rebuilt column's width fits
// its title, the widest value of the rows fetched first and the widest value
// the import found (its field's layout), up to kWidestDefault.

#include <windows.h>

#include <commctrl.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine.h"
#include "ui/row_windows.h"
#include "ui/win32/controls.h"

namespace ui {

class DataSource;

class DbGrid : public Control {
 public:
  static constexpr int kWidestDefault = kWidestColumn;
  static constexpr int kDefaultWidth = 100;  // px: the empty column's, as a data grid's default

  explicit DbGrid(Form* form);

  DataSource* dataSource() const noexcept { return dataSource_; }
  void setDataSource(DataSource* source);
  // What the window does when rows cannot be read (the engine's message).
  void setOnFetchFailed(std::function<void(const std::string&)> handler) { onFetchFailed_ = std::move(handler); }

  // The title row's font.
  void setTitleFont(Font font);
  // Kept as set: this grid shows no footer row, so they are never drawn.
  void setFooterColor(Color color) noexcept { footerColor_ = color; }
  Color footerColor() const noexcept { return footerColor_; }
  void setFooterFont(Font font) noexcept { footerFont_ = font; }
  Font footerFont() const noexcept { return footerFont_; }

  // A data column's width; the indicator column is not counted.
  void setColumnWidth(int column, int width);
  int columnWidth(int column) const;
  // Rows held in memory now.
  std::size_t heldRows() const noexcept { return windows_.heldRows(); }

  bool notify(NMHDR* header, LRESULT& result) override;
  void deferred() override;
  void rescale(int oldDpi) override;

 private:
  void rebuild();
  void insertColumn(int index, const std::wstring& title, bool right, int width);
  int textWidth(const std::wstring& text) const;
  // The default width of a rebuilt data column.
  int fittedWidth(std::size_t column);
  // The text of a cell, indicator column included.
  void cellText(int row, int column, std::wstring& text);

  DataSource* dataSource_ = nullptr;  // not owned
  store::Query* dataSet_ = nullptr;   // the active data set shown; not owned
  std::vector<store::Field> fields_;  // copied at rebuild, so titles never reach the query
  RowWindows windows_;
  std::wstring cell_;                 // the text handed out last; lives until the next
  std::string failure_;               // a fetch's message, shown once the drawing is done
  std::function<void(const std::string&)> onFetchFailed_;
  Color footerColor_ = 0;
  Font footerFont_ = nullptr;
};

}  // namespace ui
