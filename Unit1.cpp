/*
 * Builds the main window and runs a conversion in two presses: btn3 imports a chosen text file
 * into a table of a working database and shows it in the grid, then btn1 exports that table as a
 * dBASE file. The import leaves the table name in edt2 and the folder in edt1, where the export
 * reads them; edt3 holds the program folder that locates the database. Clicks, showing and closing
 * pass through run(), so what a handler throws reaches the default error display.
 */
#include "Unit1.h"

#include <string>
#include <vector>

#include "error.h"
#include "file_system.h"
#include "import_names.h"
#include "os_error.h"
#include "ui/auto_label.h"
#include "ui/busy_window.h"
#include "ui/controls.h"
#include "ui/data_source.h"
#include "ui/db_grid.h"
#include "ui/handler_guard.h"
#include "ui/message_boxes.h"
#include "ui/open_dialog.h"
#include "ui/progress_text.h"
#include "working_store.h"

namespace {

// An edit's text as every handler uses it: trimmed.
std::string trimmedText(const ui::Edit* edit) { return store::trimmed(edit->textUtf8()); }

// Notes as the second paragraph of a notice: one a line.
std::string paragraph(const std::vector<std::string>& notes) {
  std::string lines;
  for (const std::string& note : notes) {
    // An empty note leaves no blank line: "a", "", "b" comes out as two lines, a and b.
    if (note.empty()) continue;
    if (!lines.empty()) lines += '\n';
    lines += note;
  }
  return lines;
}

}  // namespace

TForm1::TForm1(std::string executablePath)
    : con1(std::make_unique<store::Connection>()),
      con2(std::make_unique<store::Connection>()),
      qry1(std::make_unique<store::Query>()),
      qry2(std::make_unique<store::Query>()),
      executablePath_(executablePath.empty() ? store::fs::executablePath() : std::move(executablePath)) {
  // Hands qry1, qry2 and both connections to the components, so all four must exist by now.
  buildDesign();
}

TForm1::~TForm1() = default;

template <typename Handler>
void TForm1::run(Handler&& handler) {
  ui::runHandler(this, executablePath_, std::forward<Handler>(handler));
  // Comes after the handler has ended: closing frees qry1, which a handler still running would go
  // on to use.
  busy_->closeIfPending();
}

void TForm1::buildDesign() {
  setCaption("TXT转换DBF(固定格式)");
  setClientSize(661, 392);
  setPosition(232, 180);
  setDesignFont("MS Sans Serif", 8);

  // Made in tab order, so the focus chain runs btn1, dbgrdh1, edt1, edt2, btn3, edt3.
  btn1 = new ui::Button(this);
  btn1->setCaption("导出BDF");
  btn1->setGeometry(472, 328, 177, 57);
  btn1->setEnabled(false);

  dbgrdh1 = new ui::DbGrid(this);
  dbgrdh1->setGeometry(8, 8, 649, 305);
  dbgrdh1->setTitleFont(designFont());
  dbgrdh1->setFooterFont(designFont());
  dbgrdh1->setFooterColor(windowColor());

  edt1 = new ui::Edit(this);
  edt1->setGeometry(56, 357, 209, 21);
  edt1->setEnabled(false);

  edt2 = new ui::Edit(this);
  edt2->setGeometry(56, 330, 209, 21);
  edt2->setEnabled(false);

  btn3 = new ui::Button(this);
  btn3->setCaption("导入TXT");
  btn3->setGeometry(280, 328, 177, 57);

  edt3 = new ui::Edit(this);
  edt3->setGeometry(32, 288, 225, 21);
  edt3->setVisible(false);

  setTabOrder(btn1, dbgrdh1);
  setTabOrder(dbgrdh1, edt1);
  setTabOrder(edt1, edt2);
  setTabOrder(edt2, btn3);
  setTabOrder(btn3, edt3);

  lbl3 = new ui::AutoLabel(this);
  lbl3->move(8, 316);

  lbl2 = new ui::Label(this);
  lbl2->setCaption("文件名    ");
  lbl2->setGeometry(9, 334, 48, 13);

  lbl1 = new ui::Label(this);
  lbl1->setCaption("路     径   ");
  lbl1->setGeometry(8, 361, 48, 13);

  ds1 = new ui::DataSource(this);
  ds1->setAutoEdit(false);
  // The data source gets a bare pointer and the form keeps ownership, so FormClose detaches it
  // before freeing the query.
  ds1->setDataSet(qry1.get());
  ds2 = new ui::DataSource(this);
  ds2->setDataSet(qry2.get());
  dbgrdh1->setDataSource(ds1);

  dlgOpen1 = new ui::OpenDialog(this);
  dlgOpen1->setFilter("文本文件|*.txt");
  dlgOpen1->setFilterIndex(1);

  busy_ = new ui::BusyWindow(this, lbl3);
  con1->setProgressCallback(busy_->progressCallback());
  con2->setProgressCallback(busy_->progressCallback());

  btn3->setOnClick([this] { run([this] { btn3Click(btn3); }); });
  btn1->setOnClick([this] { run([this] { btn1Click(btn1); }); });
  // A failed fetch arrives as a message and not through run(), so it is shown directly.
  dbgrdh1->setOnFetchFailed(
      [this](const std::string& message) { ui::showDefaultError(this, executablePath_, message); });
}

void TForm1::onShow() {
  run([this] { FormShow(this); });
}

void TForm1::onClose(ui::CloseAction* action) {
  run([this, action] { FormClose(this, action); });
}

void TForm1::FormShow(ui::Object* /*Sender*/) {
  // Must come first, as the database path on the next line is built from edt3.
  edt3->setText(store::programFolder(executablePath_));
  store::removeDatabase(store::workingDatabasePath(trimmedText(edt3)));
  dbgrdh1->setColumnWidth(0, 5000);
}

void TForm1::FormClose(ui::Object* /*Sender*/, ui::CloseAction* /*Action*/) {
  con1->close();
  con2->close();
  // The null test lets a second close pass, since the first one has freed the queries.
  if (qry1) {
    qry1->close();
    ds1->dataSetStateChanged();
    ds1->setDataSet(nullptr);
    qry1.reset();
  }
  if (qry2) {
    qry2->close();
    ds2->setDataSet(nullptr);
    qry2.reset();
  }
  // The hold ends once the connections and queries are closed, and before the file is deleted.
  workingDatabase_.reset();
  store::removeDatabase(store::workingDatabasePath(trimmedText(edt3)));
}

void TForm1::btn3Click(ui::Object* /*Sender*/) {
  store::Catalog catalog;
  // One import a window: the working database of an earlier press stays
  // until the window closes. One that exists otherwise is another window's.
  const std::string database = store::workingDatabasePath(trimmedText(edt3));
  if (workingDatabase_) throw store::Error(store::madeByThisWindow(database));
  try {
    workingDatabase_.emplace(catalog.create(store::creationString(trimmedText(edt3))));
  } catch (const store::FileError&) {
    // A file that exists after a failed create is taken to be another window's; any other failure
    // goes on unchanged.
    if (store::fs::fileExists(database)) throw store::Error(store::heldByAnotherWindow(database));
    throw;
  }
  // Cancelling keeps the new database held, so a later press in this window stops at the check
  // above.
  if (!dlgOpen1->execute()) return;
  try {
    const std::string chosen = dlgOpen1->fileNameUtf8();
    edt1->setText(store::fs::folderPart(chosen));
    edt2->setText(store::tableNameOf(store::fs::namePart(chosen)));
    // Read back from the edits, so the import uses the same trimmed names the export will read.
    const std::string T = trimmedText(edt2);
    const std::string D = trimmedText(edt1);
    // Checked first because T and D are pasted into the statement as they are.
    store::requireAcceptableNames(chosen, T, D);
    con2->setConnectionString(store::workingConnectionString(trimmedText(edt3)));
    con2->setHeldDatabase(*workingDatabase_);
    // The statement names the chosen file itself, not T + ".txt": otherwise
    // a.txt.txt would read a.txt, and LIST.TXT a missing LIST.txt.
    busy_->during(ui::importProgressText, [&] {
      con2->execute("Select * Into " + T + " From [Text;HDR=No;FMT=Delimited;Database=" + D + "]." +
                    store::fs::namePart(chosen));
    });
    con2->close();
    // An import that throws skips this line, so btn3 stays enabled.
    btn3->setEnabled(false);
    qry1->setConnectionString(store::workingConnectionString(trimmedText(edt3)));
    qry1->setHeldDatabase(*workingDatabase_);
    qry1->setSql("select * from " + T);
    qry1->open();
    ds1->dataSetStateChanged();
    btn1->setEnabled(true);
    lbl3->setCaption("共导入:    " + std::to_string(qry1->recordCount()) + "   条数据");
    // A close asked for during the import is carried out now, without the notice.
    if (!busy_->closePending())
      ui::showNotice(this, "数据导入成功  ！", "导入提示", paragraph(con2->lastImportNotes()));
  } catch (const std::exception& e) {
    if (!busy_->closePending()) ui::showNotice(this, "数据导入失败  ！", "导入提示", store::userMessage(e));
  } catch (...) {
    if (!busy_->closePending()) ui::showNotice(this, "数据导入失败  ！", "导入提示");
  }
}

void TForm1::btn1Click(ui::Object* /*Sender*/) {
  const std::string T = trimmedText(edt2);
  const std::string D = trimmedText(edt1);
  con1->setConnectionString(store::workingConnectionString(trimmedText(edt3)));
  if (workingDatabase_) con1->setHeldDatabase(*workingDatabase_);
  // Taken beforehand and captured by value, so the progress text needs no query while the export
  // runs.
  const std::int64_t records = qry1->recordCount();
  // With T as list and D as /data/ the statement is: select * into list in '/data/' 'DBASE IV;'
  // from list. An exception leaves through run() and skips the lines below, so btn1 stays enabled.
  busy_->during([records](const store::Progress& p) { return ui::exportProgressText(p, records); },
                [&] { con1->execute("select * into " + T + " in '" + D + "' 'DBASE IV;' from " + T); });
  con1->close();
  btn3->setEnabled(false);
  btn1->setEnabled(false);
  std::vector<std::string> notes = con1->lastExport().layout.notes;
  notes.push_back(store::memoFileNote(con1->lastExport().files));
  if (!busy_->closePending()) ui::showNotice(this, "导出成功  ！", "导出提示", paragraph(notes));
  lbl3->setCaption("成功导出:    " + std::to_string(qry1->recordCount()) + "   条数据");
}
