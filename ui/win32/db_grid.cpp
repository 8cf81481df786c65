/*
 * Shows the rows of an open query in a virtual list view that stores no text and asks for each
 * cell as it draws. A change reported by the data source runs rebuild(), which copies the fields,
 * resets the row windows and makes the columns anew. Drawing then comes in through notify() and
 * cellText(), which read rows from the same windows. A failed read during drawing is only noted,
 * and deferred() reports it once the form's posted message arrives.
 */
#include "ui/win32/db_grid.h"

#include <algorithm>
#include <climits>

#include "ui/win32/data_source.h"
#include "ui/win32/wide_text.h"

namespace ui {
namespace {

// At most this many cells are measured per rebuild, so a table of a
// thousand columns still opens at once.
constexpr int kMeasuredCells = 20000;
// A list view keeps this much room around a cell's and a title's text.
constexpr int kCellPadding = 12;

}  // namespace

DbGrid::DbGrid(Form* form)
    : Control(form, WC_LISTVIEWW,
              WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_NOSORTHEADER,
              WS_EX_CLIENTEDGE) {
  ListView_SetExtendedListViewStyle(handle(), LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES | LVS_EX_DOUBLEBUFFER);
  windows_.setFailureHandler([this](const std::string& message) {
    // A message box inside the list view's drawing would draw again beneath it.
    failure_ = message;
    this->form()->defer(this);
  });
  form->adopt(this);
}

// The handler captures this grid, so the old source is unhooked first; otherwise its changes would
// go on rebuilding a grid that no longer shows it. A null source leaves the grid empty.
void DbGrid::setDataSource(DataSource* source) {
  if (dataSource_) dataSource_->setOnChanged(nullptr);
  dataSource_ = source;
  if (dataSource_) dataSource_->setOnChanged([this] { rebuild(); });
  rebuild();
}

void DbGrid::setTitleFont(Font font) {
  SendMessageW(ListView_GetHeader(handle()), WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
}

// Takes a designed width, and a column index that skips the row number column, so data column 0 is
// list view column 1.
void DbGrid::setColumnWidth(int column, int width) {
  ListView_SetColumnWidth(handle(), column + 1, form()->scaled(width));
}

// Gives device pixels, not designed ones: a width set as 100 at 144 dpi reads back as 150.
int DbGrid::columnWidth(int column) const { return ListView_GetColumnWidth(handle(), column + 1); }

// The width is in device pixels already. The index doubles as the subitem number that cellText()
// later receives as its column.
void DbGrid::insertColumn(int index, const std::wstring& title, bool right, int width) {
  LVCOLUMNW column{};
  column.mask = LVCF_FMT | LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
  column.fmt = right ? LVCFMT_RIGHT : LVCFMT_LEFT;
  column.cx = width;
  column.pszText = const_cast<wchar_t*>(title.c_str());
  column.iSubItem = index;
  ListView_InsertColumn(handle(), index, &column);
}

// Measures with the font the list view itself holds, as that is the one its cells are drawn in.
int DbGrid::textWidth(const std::wstring& text) const {
  HDC dc = GetDC(handle());
  HGDIOBJ before = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(handle(), WM_GETFONT, 0, 0)));
  SIZE size{};
  GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
  SelectObject(dc, before);
  ReleaseDC(handle(), dc);
  return size.cx + kCellPadding;
}

int DbGrid::fittedWidth(std::size_t column) {
  int width = textWidth(wide(fields_[column].name));
  // The cell budget is shared among the columns: with 1000 fields, 20000 / 1000 allows 20 rows
  // each. At least one row is allowed however many fields there are, but an empty data set still
  // gives none.
  const std::int64_t rows =
      std::min<std::int64_t>({dataSet_->recordCount(), RowWindows::kWindowRows,
                              std::max<std::int64_t>(1, kMeasuredCells / std::max<std::size_t>(1, fields_.size()))});
  for (std::int64_t r = 0; r < rows; ++r) {
    const store::Row* row = windows_.row(r);
    // A row that cannot be read ends the sampling; the width found so far stands.
    if (!row || column >= row->size()) break;
    width = std::max(width, textWidth(wide(store::formatValue(fields_[column].type, (*row)[column]))));
  }
  // The widest value of all the rows, as the import laid the field out: the
  // first rows of a million do not show the serial numbers at its end.
  if (fields_[column].width > 0) {
    // Capped before the string is built, so a very wide field does not cost a huge string of
    // zeros.
    const auto chars = static_cast<std::size_t>(std::min(fields_[column].width, kWidestDefault));
    width = std::max(width, textWidth(std::wstring(chars, L'0')));
  }
  return std::min(width, form()->scaled(kWidestDefault));
}

// Fields and row windows are set up before the columns are inserted, because fittedWidth() reads
// both. Redrawing is off meanwhile, so no half-made grid is painted.
void DbGrid::rebuild() {
  HWND view = handle();
  SendMessageW(view, WM_SETREDRAW, FALSE, 0);
  // With no items left, the list view has no cell to ask for while its columns and data set
  // change.
  ListView_SetItemCountEx(view, 0, 0);
  // Deleted from the last to the first, so the indexes still to come stay valid.
  for (int c = Header_GetItemCount(ListView_GetHeader(view)) - 1; c >= 0; --c) ListView_DeleteColumn(view, c);
  store::Query* source = dataSource_ ? dataSource_->dataSet() : nullptr;
  dataSet_ = source && source->active() ? source : nullptr;
  fields_ = dataSet_ ? dataSet_->fields() : std::vector<store::Field>{};
  windows_.reset(dataSet_);
  // The list view counts its items in an int, so rows beyond INT_MAX are not shown.
  const std::int64_t rows = dataSet_ ? std::min<std::int64_t>(dataSet_->recordCount(), INT_MAX) : 0;
  // Fitted to the largest row number, so 1000000 rows reserve seven digits; an empty data set
  // still gets the width of one.
  insertColumn(0, L"", false, textWidth(std::to_wstring(std::max<std::int64_t>(rows, 1))));
  if (!dataSet_) {
    insertColumn(1, L"", false, form()->scaled(kDefaultWidth));
  } else {
    for (std::size_t c = 0; c < fields_.size(); ++c)
      insertColumn(static_cast<int>(c + 1), wide(fields_[c].name), alignsRight(fields_[c].type), fittedWidth(c));
    ListView_SetItemCountEx(view, static_cast<int>(rows), LVSICF_NOSCROLL);
  }
  SendMessageW(view, WM_SETREDRAW, TRUE, 0);
  InvalidateRect(view, nullptr, TRUE);
}

// Leaves the text empty when there is no data set, the row cannot be read or the row is shorter
// than the field list.
void DbGrid::cellText(int row, int column, std::wstring& text) {
  text.clear();
  if (column == 0) {
    // Widened before adding 1, so the largest int row cannot overflow.
    text = std::to_wstring(std::int64_t{row} + 1);
    return;
  }
  const auto field = static_cast<std::size_t>(column - 1);
  if (!dataSet_ || field >= fields_.size()) return;
  const store::Row* values = windows_.row(row);
  if (!values || field >= values->size()) return;
  text = wide(store::formatValue(fields_[field].type, (*values)[field]));
}

bool DbGrid::notify(NMHDR* header, LRESULT& result) {
  if (header->code != LVN_GETDISPINFOW) return false;
  auto* info = reinterpret_cast<NMLVDISPINFOW*>(header);
  if (info->item.mask & LVIF_TEXT) {
    // The list view reads the text after this call returns, so it must live in a member and not in
    // a local string.
    cellText(info->item.iItem, info->item.iSubItem, cell_);
    info->item.pszText = cell_.data();
  }
  result = 0;
  return true;
}

void DbGrid::rescale(int oldDpi) {
  Control::rescale(oldDpi);
  SendMessageW(ListView_GetHeader(handle()), WM_SETFONT, reinterpret_cast<WPARAM>(form()->designFont()), TRUE);
  // Scales the present widths, so columns the user dragged keep their proportions: 100 pixels
  // going from 96 to 144 dpi become 150.
  for (int c = Header_GetItemCount(ListView_GetHeader(handle())) - 1; c >= 0; --c)
    ListView_SetColumnWidth(handle(), c, MulDiv(ListView_GetColumnWidth(handle(), c), form()->dpi(), oldDpi));
}

// Several failures may come before the first posted message is handled. The last text wins and is
// reported once; the later messages find it empty and return.
void DbGrid::deferred() {
  if (failure_.empty()) return;
  const std::string message = std::move(failure_);
  // Emptied before the handler runs: a message box there pumps messages, so the grid may draw and
  // fail again, and that new text must survive.
  failure_.clear();
  if (onFetchFailed_) onFetchFailed_(message);
}

}  // namespace ui
