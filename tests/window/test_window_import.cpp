// The import command: every outcome of its table, driven through the real
// file dialog and message boxes.

#include <QHeaderView>
#include <QTest>

#include <filesystem>

#include "engine.h"
#include "error.h"
#include "form_fixture.h"
#include "grid_checks.h"
#include "ui/qt/data_set_model.h"
#include "ui/message_boxes.h"
#include "working_store.h"

using testing_support::Controls;
using testing_support::ModalScript;
using testing_support::SeenBox;
using testing_support::ShownForm;

namespace {

const char* const kRows = "001,张三,1500.50,2024-01-31\r\n002,李四,980,2024-02-29\r\n003,\"王,五\",0.5,\r\n";

// withReason: the designed text is followed by the engine's reason, as a paragraph of its own.
void expectNotice(const SeenBox& box, const TForm1& form, const QString& text, bool withReason = false) {
  if (withReason) {
    QVERIFY2(box.text.startsWith(text + QStringLiteral("\n\n")), qPrintable(box.text));
    QVERIFY(box.text.size() > text.size() + 2);
  } else {
    QCOMPARE(box.text, text);
  }
  QCOMPARE(box.caption, QStringLiteral("导入提示"));
  QCOMPARE(box.icon, QMessageBox::Information);
  QVERIFY(box.onTop);
  QVERIFY(box.modal);
  QCOMPARE(box.owner, &form);
}

// What the default error display shows for a second press in one window.
QString existingDatabaseError(const std::string& programFolder) {
  return QString::fromStdString(ui::errorText(store::madeByThisWindow(store::workingDatabasePath(programFolder))));
}

}  // namespace

class WindowImport : public QObject {
  Q_OBJECT

 private slots:
  void cancelThenSecondPress();
  void creationFailsBeforeTheDialog();
  void refusedOrFailed_data();
  void refusedOrFailed();
  void succeeds_data();
  void succeeds();
  void stalledWhenThePreviewCannotOpen();
};

void WindowImport::cancelThenSecondPress() {
  ShownForm f;
  const Controls before = Controls::of(*f.form);
  {
    ModalScript script(f.form->lbl3);
    script.cancel();
    QVERIFY(ShownForm::press(f.form->btn3, script));
    QCOMPARE(Controls::of(*f.form), before);
    QVERIFY(f.workingDatabaseExists());
    QCOMPARE(script.dialogs.size(), 1u);
    const auto& dialog = script.dialogs[0];
    QCOMPARE(dialog.nameFilters, QStringList{QStringLiteral("文本文件 (*.txt)")});
    QCOMPARE(dialog.selectedFilter, QStringLiteral("文本文件 (*.txt)"));
    QVERIFY(!dialog.native);
    QCOMPARE(dialog.fileMode, QFileDialog::AnyFile);
    QCOMPARE(dialog.acceptMode, QFileDialog::AcceptOpen);
    QCOMPARE(dialog.defaultSuffix, QString());
    QCOMPARE(dialog.owner, f.form.get());
  }

  // The working database now exists: the next press fails before making
  // it again, before any dialog, and changes nothing.
  ModalScript again(f.form->lbl3);
  again.ok();
  QVERIFY(ShownForm::press(f.form->btn3, again));
  QVERIFY(again.dialogs.empty());
  QCOMPARE(again.boxes.size(), 1u);
  QCOMPARE(again.boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(again.boxes[0].caption, QStringLiteral("txt2dbf"));
  QCOMPARE(again.boxes[0].text, existingDatabaseError(f.program.folder()));
  QVERIFY(again.boxes[0].text.contains(QStringLiteral("zb.mdb")));
  QCOMPARE(again.boxes[0].owner, f.form.get());
  QCOMPARE(Controls::of(*f.form), before);
}

// A program folder that cannot hold the working database: the engine's
// error, captioned by the executable's name, and no dialog.
void WindowImport::creationFailsBeforeTheDialog() {
  ShownForm f("gone/TXT2DBF.Bin");
  const Controls before = Controls::of(*f.form);
  ModalScript script(f.form->lbl3);
  script.ok();
  QVERIFY(ShownForm::press(f.form->btn3, script));
  QVERIFY(script.dialogs.empty());
  QCOMPARE(script.boxes.size(), 1u);
  QCOMPARE(script.boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(script.boxes[0].caption, QStringLiteral("Txt2dbf"));
  QVERIFY(script.boxes[0].text.contains(QStringLiteral("zb.mdb")));
  QCOMPARE(Controls::of(*f.form), before);
}

// Each case: where the chosen file lies, whether it exists, and the table
// name the edit then shows. All take the failure notice and stay Ready.
void WindowImport::refusedOrFailed_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<bool>("exists");
  QTest::addColumn<QString>("tableName");
  QTest::newRow("no removal matches, point refused") << "data.Txt" << true << "data.Txt";
  QTest::newRow("space refused") << "my file.txt" << true << "my file";
  QTest::newRow("hyphen refused") << "a-b.txt" << true << "a-b";
  QTest::newRow("nothing left") << ".txt" << true << "";
  QTest::newRow("apostrophe in folder") << "it's/list.txt" << true << "list";
  QTest::newRow("semicolon in folder") << "a;b/list.txt" << true << "list";
  QTest::newRow("bracket in folder") << "a]b/list.txt" << true << "list";
  QTest::newRow("missing file") << "nothere.txt" << false << "nothere";
}

void WindowImport::refusedOrFailed() {
  QFETCH(QString, chosen);
  QFETCH(bool, exists);
  QFETCH(QString, tableName);
  ShownForm f;
  const std::string path = f.data.file(chosen.toStdString());
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  if (exists) f.data.write(chosen.toStdString(), kRows);
  ModalScript script(f.form->lbl3);
  script.choose(QString::fromStdString(path)).ok();
  QVERIFY(ShownForm::press(f.form->btn3, script));
  QCOMPARE(script.boxes.size(), 1u);
  expectNotice(script.boxes[0], *f.form, QStringLiteral("数据导入失败  ！"), true);
  QVERIFY(script.boxes[0].text.contains(QString::fromStdString(path)));
  TForm1& form = *f.form;
  QCOMPARE(form.edt1->text(), QString::fromStdString(path).left(QString::fromStdString(path).lastIndexOf(u'/') + 1));
  QCOMPARE(form.edt2->text(), tableName);
  QVERIFY(form.btn3->isEnabled());
  QVERIFY(!form.btn1->isEnabled());
  QCOMPARE(form.lbl3->text(), QString());
  QCOMPARE(form.dbgrdh1->model()->columnCount(), 1);
  QCOMPARE(form.dbgrdh1->model()->rowCount(), 0);
  QVERIFY(!form.qry1->active());
  QVERIFY(f.workingDatabaseExists());
}

// The chosen file is the one read, whatever its name: the table name is
// derived as designed, but the statement names the file itself.
void WindowImport::succeeds_data() {
  QTest::addColumn<QString>("chosen");
  QTest::addColumn<QString>("sibling");  // a file the designed statement would have read instead
  QTest::addColumn<QString>("tableName");
  QTest::newRow("list.txt") << "list.txt" << "" << "list";
  QTest::newRow("chinese name") << "工资表.txt" << "" << "工资表";
  QTest::newRow("a.txt.txt reads itself") << "a.txt.txt" << "a.txt" << "a";
  QTest::newRow("my.txtdata.txt reads itself") << "my.txtdata.txt" << "mydata.txt" << "mydata";
  QTest::newRow("LIST.TXT is found") << "LIST.TXT" << "" << "LIST";
  QTest::newRow("no extension reads itself") << "abc" << "abc.txt" << "abc";
  QTest::newRow("spaced folder") << "月 度/2024data.txt" << "" << "2024data";
  QTest::newRow("name SQLite keeps for itself") << "sqlite_log.txt" << "" << "sqlite_log";
  QTest::newRow("the same in capitals") << "SQLITE_MASTER.txt" << "" << "SQLITE_MASTER";
}

void WindowImport::succeeds() {
  QFETCH(QString, chosen);
  QFETCH(QString, sibling);
  QFETCH(QString, tableName);
  ShownForm f;
  const std::string path = f.data.file(chosen.toStdString());
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  f.data.write(chosen.toStdString(), kRows);
  if (!sibling.isEmpty()) f.data.write(sibling.toStdString(), "wrong,file\r\n");
  ModalScript script(f.form->lbl3);
  script.choose(QString::fromStdString(path)).ok();
  QVERIFY(ShownForm::press(f.form->btn3, script));

  TForm1& form = *f.form;
  const QString count = QStringLiteral("共导入:    3   条数据");
  QCOMPARE(script.boxes.size(), 1u);
  expectNotice(script.boxes[0], form, QStringLiteral("数据导入成功  ！"));
  QCOMPARE(script.boxes[0].lbl3, count);  // the status line is set before the notice
  const QString qpath = QString::fromStdString(path);
  QCOMPARE(form.edt1->text(), qpath.left(qpath.lastIndexOf(u'/') + 1));
  QCOMPARE(form.edt2->text(), tableName);
  QVERIFY(!form.edt1->isEnabled());
  QVERIFY(!form.edt2->isEnabled());
  QVERIFY(!form.btn3->isEnabled());
  QVERIFY(form.btn1->isEnabled());
  QCOMPARE(form.lbl3->text(), count);
  QVERIFY(!form.con2->connected());
  QVERIFY(form.qry1->active());
  QCOMPARE(QString::fromStdString(form.qry1->sql()), QStringLiteral("select * from ") + tableName);
  QCOMPARE(form.qry1->recordCount(), 3);

  QAbstractItemModel* grid = form.dbgrdh1->model();
  QCOMPARE(grid->columnCount(), 4);
  QCOMPARE(grid->rowCount(), 3);
  const QStringList first = {"001", "张三", "1500.50", "2024-01-31"};
  const QStringList last = {"003", "王,五", "0.50", ""};
  for (int c = 0; c < 4; ++c) {
    QCOMPARE(grid->headerData(c, Qt::Horizontal).toString(), QStringLiteral("F%1").arg(c + 1));
    QCOMPARE(grid->data(grid->index(0, c)).toString(), first[c]);
    QCOMPARE(grid->data(grid->index(2, c)).toString(), last[c]);
    // Each column takes the width its title and values need.
    QVERIFY(testing_support::showsWhole(*form.dbgrdh1, c, first[c]));
    QVERIFY(testing_support::showsWhole(*form.dbgrdh1, c, last[c]));
    QVERIFY(form.dbgrdh1->columnWidth(c) < form.dbgrdh1->horizontalHeader()->defaultSectionSize());
  }

  // Closing frees both queries, empties the grid and removes the working database.
  QVERIFY(form.close());
  QVERIFY(!form.qry1);
  QVERIFY(!form.qry2);
  QCOMPARE(grid->columnCount(), 1);
  QCOMPARE(grid->rowCount(), 0);
  QVERIFY(!f.workingDatabaseExists());
}

// The working database vanishes once the rows are in: the preview cannot
// open, and the window stalls with both buttons disabled.
void WindowImport::stalledWhenThePreviewCannotOpen() {
  ShownForm f;
  f.data.write("list.txt", kRows);
  const std::string database = f.workingDatabase();
  bool removed = false;
  f.form->con2->setProgressCallback(
      [&](const store::Progress&) { removed = std::filesystem::remove(database) || removed; });
  ModalScript script(f.form->lbl3);
  script.choose(QString::fromStdString(f.data.file("list.txt"))).ok();
  QVERIFY(ShownForm::press(f.form->btn3, script));
  QVERIFY(removed);
  QCOMPARE(script.boxes.size(), 1u);
  expectNotice(script.boxes[0], *f.form, QStringLiteral("数据导入失败  ！"), true);
  QVERIFY(script.boxes[0].text.contains(QStringLiteral("zb.mdb")));
  TForm1& form = *f.form;
  QCOMPARE(form.edt2->text(), QStringLiteral("list"));
  QVERIFY(!form.btn3->isEnabled());
  QVERIFY(!form.btn1->isEnabled());
  QCOMPARE(form.lbl3->text(), QString());
  QCOMPARE(form.dbgrdh1->model()->columnCount(), 1);
  QCOMPARE(form.dbgrdh1->model()->rowCount(), 0);
  QVERIFY(!form.con2->connected());
}

QTEST_MAIN(WindowImport)
#include "test_window_import.moc"
