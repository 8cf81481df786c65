// The window as designed: its settings, each control's geometry, text and
// state, the tab order, the empty grid, and what show and close do.

#include <QFontInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <filesystem>

#include "Unit1.h"
#include "ui/controls.h"
#include "modal_script.h"
#include "temp_dir.h"
#include "ui/auto_label.h"
#include "ui/qt/data_set_model.h"
#include "ui/data_source.h"
#include "ui/db_grid.h"
#include "ui/message_boxes.h"
#include "ui/open_dialog.h"

using testing_support::ModalScript;
using testing_support::TempDir;

// Each test gives the form a program path inside a fresh temporary folder. No program needs to
// exist there: the form takes its working folder from the path, so runs cannot see each other's
// files.
class FormDesign : public QObject {
  Q_OBJECT

 private slots:
  void windowSettings();
  void controls_data();
  void controls();
  void emptyStatusLineFitsOneSpace();
  void tabOrderSkipsDisabledAndHidden();
  void gridStartsWithOneWideEmptyColumn();
  void gridNeverEdits();
  void componentsAreSetAsDesigned();
  void showRemovesLeftoverWorkingDatabase();
  void closeRightAfterStart();
  void errorCaption_data();
  void errorCaption();
  void errorText_data();
  void errorText();
};

void FormDesign::windowSettings() {
  TempDir dir;
  TForm1 form(dir.file("txt2dbf"));
  form.show();
  // Size and position are compared only once the window system has put the window up.
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QCOMPARE(form.windowTitle(), QStringLiteral("TXT转换DBF(固定格式)"));
  QCOMPARE(form.size(), QSize(661, 392));
  // Minimum and maximum equal the size, so the window cannot be resized.
  QCOMPARE(form.minimumSize(), QSize(661, 392));
  QCOMPARE(form.maximumSize(), QSize(661, 392));
  QCOMPARE(form.pos(), QPoint(232, 180));
  const Qt::WindowFlags flags = form.windowFlags();
  QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
  QVERIFY(flags.testFlag(Qt::WindowSystemMenuHint));
  QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
  QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
  QCOMPARE(form.backgroundRole(), QPalette::Button);
  QVERIFY(form.autoFillBackground());
  // QFontInfo names the font really in use, not the one asked for, so this fails on a machine
  // where the font is not installed.
  QCOMPARE(QFontInfo(form.font()).family(), QStringLiteral("Noto Sans CJK SC"));
  QCOMPARE(form.font().pointSize(), 8);
  for (QWidget* child : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
    QCOMPARE(child->font(), form.font());
  QCOMPARE(form.dbgrdh1->titleFont(), form.font());
}

// Geometry is in the form's coordinates, and the blanks inside and after the captions count. The
// text column is not compared for dbgrdh1, which is no label, button or line edit, nor for edt3.
void FormDesign::controls_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("geometry");
  QTest::addColumn<QString>("text");
  QTest::addColumn<bool>("enabled");
  QTest::addColumn<bool>("visible");
  QTest::newRow("dbgrdh1") << "dbgrdh1" << QRect(8, 8, 649, 305) << "" << true << true;
  QTest::newRow("lbl2") << "lbl2" << QRect(9, 334, 48, 13) << "文件名    " << true << true;
  QTest::newRow("edt2") << "edt2" << QRect(56, 330, 209, 21) << "" << false << true;
  QTest::newRow("lbl1") << "lbl1" << QRect(8, 361, 48, 13) << "路     径   " << true << true;
  QTest::newRow("edt1") << "edt1" << QRect(56, 357, 209, 21) << "" << false << true;
  QTest::newRow("btn3") << "btn3" << QRect(280, 328, 177, 57) << "导入TXT" << true << true;
  QTest::newRow("btn1") << "btn1" << QRect(472, 328, 177, 57) << "导出BDF" << false << true;
  // Its rectangle lies inside the grid's: it ends at y = 312 - 4 = 308, while the grid reaches
  // down to 312. It has to stay hidden or it would cover cells.
  QTest::newRow("edt3") << "edt3" << QRect(32, 288, 225, 21) << "" << true << false;
}

void FormDesign::controls() {
  QFETCH(QString, name);
  QFETCH(QRect, geometry);
  QFETCH(QString, text);
  QFETCH(bool, enabled);
  QFETCH(bool, visible);
  TempDir dir;
  TForm1 form(dir.file("txt2dbf"));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  // A name in the data table that is missing here makes at() throw, so a new control needs an
  // entry in both places.
  const std::map<QString, QWidget*> byName = {
      {"dbgrdh1", form.dbgrdh1}, {"lbl2", form.lbl2}, {"edt2", form.edt2}, {"lbl1", form.lbl1},
      {"edt1", form.edt1},       {"btn3", form.btn3}, {"btn1", form.btn1}, {"edt3", form.edt3}};
  QWidget* w = byName.at(name);
  QCOMPARE(w->parentWidget(), &form);
  QCOMPARE(w->geometry(), geometry);
  QCOMPARE(w->isEnabled(), enabled);
  // isVisible is true only when the parents are shown too, which is why the form is shown first.
  QCOMPARE(w->isVisible(), visible);
  if (auto* label = qobject_cast<QLabel*>(w)) QCOMPARE(label->text(), text);
  if (auto* button = qobject_cast<QPushButton*>(w)) QCOMPARE(button->text(), text);
  // edt3 is left out because showing the form writes the working folder into it, and that differs
  // from run to run.
  if (auto* edit = qobject_cast<QLineEdit*>(w); edit && edit != form.edt3) QCOMPARE(edit->text(), text);
}

// An auto-sized label measures its caption in its own font; empty, one space.
void FormDesign::emptyStatusLineFitsOneSpace() {
  TempDir dir;
  TForm1 form(dir.file("txt2dbf"));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  const QFontMetrics metrics(form.lbl3->font());
  QCOMPARE(form.lbl3->text(), QString());
  QCOMPARE(form.lbl3->geometry(), QRect(QPoint(8, 316), QSize(metrics.horizontalAdvance(u' '), metrics.height())));
  const QString count = QStringLiteral("共导入:    12   条数据");
  // The label must resize itself on a new caption while its top left corner stays at (8, 316).
  form.lbl3->setCaption(count.toStdString());
  QCOMPARE(form.lbl3->geometry(), QRect(QPoint(8, 316), QSize(metrics.horizontalAdvance(count), metrics.height())));
}

void FormDesign::tabOrderSkipsDisabledAndHidden() {
  TempDir dir;
  TForm1 form(dir.file("txt2dbf"));
  form.show();
  // Exposed is not enough here: a widget gets the keyboard focus only in an active window.
  QVERIFY(QTest::qWaitForWindowActive(&form));
  // The designed order, 0 to 5.
  const QList<QWidget*> designed = {form.btn1, form.dbgrdh1, form.edt1, form.edt2, form.btn3, form.edt3};
  QList<QWidget*> chain;
  // The chain is a ring that comes back to the form, which ends the loop. It also holds the labels
  // and the inner widgets of the grid, so only the designed controls are kept. Disabled and hidden
  // ones stay in the chain and are passed over only when Tab is pressed.
  for (QWidget* w = form.nextInFocusChain(); w != &form; w = w->nextInFocusChain())
    if (designed.contains(w)) chain << w;
  QCOMPARE(chain, designed);
  for (QWidget* w : {static_cast<QWidget*>(form.lbl1), static_cast<QWidget*>(form.lbl2),
                     static_cast<QWidget*>(form.lbl3)})
    QCOMPARE(w->focusPolicy(), Qt::NoFocus);
  // btn1 (0) is disabled, so the grid (1) has the focus at start.
  QCOMPARE(QApplication::focusWidget(), form.dbgrdh1);
  form.dbgrdh1->setTabKeyNavigation(false);  // the grid's own Tab moves between cells
  // From the grid, Tab passes edt1 and edt2, both disabled, and lands on btn3. The next Tab passes
  // the hidden edt3 and the disabled btn1 and returns to the grid.
  QTest::keyClick(form.dbgrdh1, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form.btn3);
  QTest::keyClick(form.btn3, Qt::Key_Tab);
  QCOMPARE(QApplication::focusWidget(), form.dbgrdh1);
}

void FormDesign::gridStartsWithOneWideEmptyColumn() {
  TempDir dir;
  TForm1 form(dir.file("txt2dbf"));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QTableView* grid = form.dbgrdh1;
  QCOMPARE(grid->model()->columnCount(), 1);
  QCOMPARE(grid->model()->rowCount(), 0);
  QCOMPARE(grid->model()->headerData(0, Qt::Horizontal).toString(), QString());
  // At 5000 pixels the column is far wider than the 649 pixel grid, which is what brings up the
  // horizontal scroll bar.
  QCOMPARE(grid->columnWidth(0), 5000);
  // Scroll bars are laid out while events are handled, so the check is repeated until it holds or
  // times out.
  QTRY_VERIFY(grid->horizontalScrollBar()->isVisible());
  QVERIFY(grid->horizontalScrollBar()->maximum() > 0);
}

void FormDesign::gridNeverEdits() {
  TempDir dir;
  TForm1 form(dir.file("txt2dbf"));
  // Editing is ruled out at three levels: what starts an editor in the view, the data source, and
  // the flags of the model.
  QCOMPARE(form.dbgrdh1->editTriggers(), QAbstractItemView::NoEditTriggers);
  QVERIFY(!form.ds1->autoEdit());
  ui::DataSetModel* model = form.dbgrdh1->dataSetModel();
  QVERIFY(!model->flags(model->index(0, 0)).testFlag(Qt::ItemIsEditable));
}

void FormDesign::componentsAreSetAsDesigned() {
  TempDir dir;
  TForm1 form(dir.file("txt2dbf"));
  QCOMPARE(form.dbgrdh1->dataSource(), form.ds1);
  // The form owns its queries through smart pointers, and the data sources hold plain pointers to
  // them. Whoever destroys a query must clear its source first or at the same time.
  QCOMPARE(form.ds1->dataSet(), form.qry1.get());
  QCOMPARE(form.ds2->dataSet(), form.qry2.get());
  QCOMPARE(form.dbgrdh1->footerColor(), form.palette().color(QPalette::Base));
  QCOMPARE(form.dbgrdh1->footerFont(), form.font());
  QVERIFY(form.ds2->autoEdit());
  QCOMPARE(form.dlgOpen1->filter(), QStringLiteral("文本文件|*.txt"));
  // The index counts from 1, so 1 selects the first filter. The "label|pattern" form has to reach
  // Qt as "label (pattern)".
  QCOMPARE(form.dlgOpen1->filterIndex(), 1);
  QCOMPARE(form.dlgOpen1->nameFilters(), QStringList{QStringLiteral("文本文件 (*.txt)")});
  // The form has not been shown, and building it must not connect or open anything.
  for (store::Connection* c : {form.con1.get(), form.con2.get()}) {
    QVERIFY(!c->connected());
    QVERIFY(c->connectionString().empty());
  }
  for (store::Query* q : {form.qry1.get(), form.qry2.get()}) {
    QVERIFY(!q->active());
    QVERIFY(q->sql().empty());
  }
}

void FormDesign::showRemovesLeftoverWorkingDatabase() {
  TempDir dir;
  // The content is plain text, so the removal cannot depend on opening the file as a database.
  dir.write("zb.mdb", "left by a run that did not close");
  TForm1 form(dir.file("txt2dbf"));
  // Empty before show and filled after it: the folder is set by showing the form, not by its
  // constructor.
  QCOMPARE(form.edt3->text(), QString());
  form.show();
  QCOMPARE(form.edt3->text(), QString::fromStdString(dir.folder()));
  QVERIFY(!std::filesystem::exists(dir.file("zb.mdb")));
}

// Nothing to delete and nothing open: the close ends without a message.
void FormDesign::closeRightAfterStart() {
  TempDir dir;
  // No answer is scripted, since no dialog may appear.
  ModalScript script;
  TForm1 form(dir.file("txt2dbf"));
  form.show();
  QVERIFY(QTest::qWaitForWindowExposed(&form));
  QVERIFY(form.close());
  QVERIFY(!form.isVisible());
  // Closing destroys both queries, and the sources must then point to nothing rather than to freed
  // objects.
  QVERIFY(!form.qry1);
  QVERIFY(!form.qry2);
  QCOMPARE(form.ds1->dataSet(), nullptr);
  QCOMPARE(form.ds2->dataSet(), nullptr);
  // The events run a little longer, so a message that comes up late is still caught by the next
  // check.
  QTest::qWait(30);
  QCOMPARE(script.unexpected, nullptr);
  QVERIFY(std::filesystem::is_empty(dir.path()));
}

void FormDesign::errorCaption_data() {
  QTest::addColumn<QString>("path");
  QTest::addColumn<QString>("caption");
  QTest::newRow("plain") << "/opt/t/txt2dbf" << "txt2dbf";
  // The folder is dropped, the name is cut at the first point, and the letters after the first
  // become lower case: "TXT2DBF.Bin.exe" gives "TXT2DBF", then "Txt2dbf". The first letter stays
  // as it is, as the "plain" row shows.
  QTest::newRow("up to the first point") << "/opt/t/TXT2DBF.Bin.exe" << "Txt2dbf";
  QTest::newRow("mixed case") << "/opt/t/ConvTool" << "Convtool";
  QTest::newRow("one letter") << "/x" << "x";
}

void FormDesign::errorCaption() {
  QFETCH(QString, path);
  QFETCH(QString, caption);
  QCOMPARE(QString::fromStdString(ui::applicationTitle(path.toStdString())), caption);
}

// "." goes on only when the last character sorts above it.
void FormDesign::errorText_data() {
  QTest::addColumn<QString>("message");
  QTest::addColumn<QString>("shown");
  QTest::newRow("chinese") << "文件已存在" << "文件已存在.";
  QTest::newRow("closing quote") << "已存在：“a”" << "已存在：“a”.";
  // The slash is the character right after the point (0x2F against 0x2E), so it is the lowest one
  // that still gets a point.
  QTest::newRow("slash") << "a/" << "a/.";
  // This character takes two UTF-16 units and four UTF-8 bytes; the point must follow the whole of
  // it.
  QTest::newRow("outside the basic plane") << QString::fromUcs4(U"\U00020000") << QString::fromUcs4(U"\U00020000.");
  QTest::newRow("point") << "done." << "done.";
  // The hyphen (0x2D) comes right before the point, so nothing is added. Together with the slash
  // it fixes the boundary from both sides.
  QTest::newRow("hyphen") << "why-" << "why-";
  QTest::newRow("space") << "ok " << "ok ";
  // Without a last character there is nothing to compare, and the text stays empty.
  QTest::newRow("empty") << "" << "";
}

void FormDesign::errorText() {
  QFETCH(QString, message);
  QFETCH(QString, shown);
  QCOMPARE(QString::fromStdString(ui::errorText(message.toStdString())), shown);
}

QTEST_MAIN(FormDesign)
#include "test_form_design.moc"
