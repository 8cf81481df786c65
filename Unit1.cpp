#include "Unit1.h"

#include <QCloseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStringList>

#include <vector>

#include "error.h"
#include "file_system.h"
#include "import_names.h"
#include "ui/auto_label.h"
#include "ui/busy_window.h"
#include "ui/data_source.h"
#include "ui/db_grid.h"
#include "ui/handler_guard.h"
#include "ui/message_boxes.h"
#include "ui/open_dialog.h"
#include "ui/progress_text.h"
#include "working_store.h"

namespace {

// An edit's text as every handler uses it: trimmed, as the engine's UTF-8.
std::string trimmedText(const QLineEdit* edit) { return store::trimmed(edit->text().toStdString()); }

QString qs(const std::string& text) { return QString::fromStdString(text); }

// Notes as the second paragraph of a notice: one a line.
QString paragraph(const std::vector<std::string>& notes) {
  QStringList lines;
  for (const std::string& note : notes)
    if (!note.empty()) lines << qs(note);
  return lines.join(u'\n');
}

}  // namespace

TForm1::TForm1(std::string executablePath, QWidget* parent)
    : QWidget(parent),
      con1(std::make_unique<store::Connection>()),
      con2(std::make_unique<store::Connection>()),
      qry1(std::make_unique<store::Query>()),
      qry2(std::make_unique<store::Query>()),
      executablePath_(executablePath.empty() ? store::fs::executablePath() : std::move(executablePath)) {
  buildDesign();
}

TForm1::~TForm1() = default;

template <typename Handler>
void TForm1::run(Handler&& handler) {
  ui::runHandler(this, qs(executablePath_), std::forward<Handler>(handler));
  busy_->closeIfPending();
}

void TForm1::buildDesign() {
  setWindowTitle(QStringLiteral("TXT转换DBF(固定格式)"));
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(661, 392);
  move(232, 180);
  setBackgroundRole(QPalette::Button);  // the button face colour
  setAutoFillBackground(true);
  QFont font(QStringLiteral("Noto Sans CJK SC"));
  font.setPointSize(8);
  setFont(font);

  // Made in tab order, so the focus chain runs btn1, dbgrdh1, edt1, edt2, btn3, edt3.
  btn1 = new QPushButton(QStringLiteral("导出BDF"), this);
  btn1->setGeometry(472, 328, 177, 57);
  btn1->setEnabled(false);

  dbgrdh1 = new ui::DbGrid(this);
  dbgrdh1->setGeometry(8, 8, 649, 305);
  dbgrdh1->setTitleFont(font);
  dbgrdh1->setFooterFont(font);
  dbgrdh1->setFooterColor(palette().color(QPalette::Base));

  edt1 = new QLineEdit(this);
  edt1->setGeometry(56, 357, 209, 21);
  edt1->setEnabled(false);

  edt2 = new QLineEdit(this);
  edt2->setGeometry(56, 330, 209, 21);
  edt2->setEnabled(false);

  btn3 = new QPushButton(QStringLiteral("导入TXT"), this);
  btn3->setGeometry(280, 328, 177, 57);

  edt3 = new QLineEdit(this);
  edt3->setGeometry(32, 288, 225, 21);
  edt3->setVisible(false);

  setTabOrder(btn1, dbgrdh1);
  setTabOrder(dbgrdh1, edt1);
  setTabOrder(edt1, edt2);
  setTabOrder(edt2, btn3);
  setTabOrder(btn3, edt3);

  lbl3 = new ui::AutoLabel(this);
  lbl3->move(8, 316);

  lbl2 = new QLabel(QStringLiteral("文件名    "), this);
  lbl2->setGeometry(9, 334, 48, 13);

  lbl1 = new QLabel(QStringLiteral("路     径   "), this);
  lbl1->setGeometry(8, 361, 48, 13);

  ds1 = new ui::DataSource(this);
  ds1->setAutoEdit(false);
  ds1->setDataSet(qry1.get());
  ds2 = new ui::DataSource(this);
  ds2->setDataSet(qry2.get());
  dbgrdh1->setDataSource(ds1);

  dlgOpen1 = new ui::OpenDialog(this);
  dlgOpen1->setFilter(QStringLiteral("文本文件|*.txt"));
  dlgOpen1->setFilterIndex(1);

  busy_ = new ui::BusyWindow(this, lbl3);
  con1->setProgressCallback(busy_->progressCallback());
  con2->setProgressCallback(busy_->progressCallback());

  connect(btn3, &QPushButton::clicked, this, [this] { run([this] { btn3Click(btn3); }); });
  connect(btn1, &QPushButton::clicked, this, [this] { run([this] { btn1Click(btn1); }); });
  connect(dbgrdh1, &ui::DbGrid::fetchFailed, this,
          [this](const QString& message) { ui::showDefaultError(this, qs(executablePath_), message); });
}

void TForm1::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) run([this] { FormShow(this); });
}

void TForm1::closeEvent(QCloseEvent* event) {
  run([this, event] { FormClose(this, event); });
  event->accept();
}

void TForm1::FormShow(QObject* /*Sender*/) {
  edt3->setText(qs(store::programFolder(executablePath_)));
  store::removeDatabase(store::workingDatabasePath(trimmedText(edt3)));
  dbgrdh1->setColumnWidth(0, 5000);
}

void TForm1::FormClose(QObject* /*Sender*/, QCloseEvent* /*Action*/) {
  con1->close();
  con2->close();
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
  workingDatabase_.reset();
  store::removeDatabase(store::workingDatabasePath(trimmedText(edt3)));
}

void TForm1::btn3Click(QObject* /*Sender*/) {
  store::Catalog catalog;
  // One import a window: the working database of an earlier press stays
  // until the window closes. One that exists otherwise is another window's.
  const std::string database = store::workingDatabasePath(trimmedText(edt3));
  if (workingDatabase_) throw store::Error(store::madeByThisWindow(database));
  try {
    workingDatabase_.emplace(catalog.create(store::creationString(trimmedText(edt3))));
  } catch (const store::FileError&) {
    if (store::fs::fileExists(database)) throw store::Error(store::heldByAnotherWindow(database));
    throw;
  }
  if (!dlgOpen1->execute()) return;
  try {
    const std::string chosen = dlgOpen1->fileName().toStdString();
    edt1->setText(qs(store::fs::folderPart(chosen)));
    edt2->setText(qs(store::tableNameOf(store::fs::namePart(chosen))));
    const std::string T = trimmedText(edt2);
    const std::string D = trimmedText(edt1);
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
    btn3->setEnabled(false);
    qry1->setConnectionString(store::workingConnectionString(trimmedText(edt3)));
    qry1->setHeldDatabase(*workingDatabase_);
    qry1->setSql("select * from " + T);
    qry1->open();
    ds1->dataSetStateChanged();
    btn1->setEnabled(true);
    lbl3->setCaption(QStringLiteral("共导入:    ") + QString::number(qry1->recordCount()) +
                     QStringLiteral("   条数据"));
    // A close asked for during the import is carried out now, without the notice.
    if (!busy_->closePending())
      ui::showNotice(this, QStringLiteral("数据导入成功  ！"), QStringLiteral("导入提示"),
                     paragraph(con2->lastImportNotes()));
  } catch (const std::exception& e) {
    if (!busy_->closePending())
      ui::showNotice(this, QStringLiteral("数据导入失败  ！"), QStringLiteral("导入提示"), qs(e.what()));
  } catch (...) {
    if (!busy_->closePending()) ui::showNotice(this, QStringLiteral("数据导入失败  ！"), QStringLiteral("导入提示"));
  }
}

void TForm1::btn1Click(QObject* /*Sender*/) {
  const std::string T = trimmedText(edt2);
  const std::string D = trimmedText(edt1);
  con1->setConnectionString(store::workingConnectionString(trimmedText(edt3)));
  if (workingDatabase_) con1->setHeldDatabase(*workingDatabase_);
  const std::int64_t records = qry1->recordCount();
  busy_->during([records](const store::Progress& p) { return ui::exportProgressText(p, records); },
                [&] { con1->execute("select * into " + T + " in '" + D + "' 'DBASE IV;' from " + T); });
  con1->close();
  btn3->setEnabled(false);
  btn1->setEnabled(false);
  std::vector<std::string> notes = con1->lastLayout().notes;
  notes.push_back(store::memoFileNote(con1->lastExport()));
  if (!busy_->closePending())
    ui::showNotice(this, QStringLiteral("导出成功  ！"), QStringLiteral("导出提示"), paragraph(notes));
  lbl3->setCaption(QStringLiteral("成功导出:    ") + QString::number(qry1->recordCount()) +
                   QStringLiteral("   条数据"));
}
