// Two windows in one program folder, and a working database pulled from under
// a window. The window that made zb.mdb holds it until it closes: another
// window's show and close leave it alone, and that window's import fails at
// create through the default error display, as it does on the designed
// platform where the engine keeps the file open. A working database that is
// no longer the file the window made (deleted, replaced) fails the export
// through the default error display, naming zb.mdb, and nothing is written.

#include <QProcess>
#include <QTest>

#include <filesystem>

#include "engine.h"
#include "file_system.h"
#include "form_fixture.h"
#include "sqlite/sqlite.h"
#include "working_store.h"

using testing_support::Controls;
using testing_support::ModalScript;
using testing_support::ShownForm;

namespace {

std::string rowsOf(int count) {
  std::string rows;
  for (int i = 1; i <= count; ++i) rows += "00" + std::to_string(i) + ",张三\n";
  return rows;
}

bool importRows(ShownForm& f, int count) {
  f.data.write("list.txt", rowsOf(count));
  ModalScript script(f.form->lbl3);
  script.choose(QString::fromStdString(f.data.file("list.txt"))).ok();
  return ShownForm::press(f.form->btn3, script) && f.form->btn1->isEnabled();
}

// Presses the export and expects the default error display naming zb.mdb,
// with the window as it was and no table written.
void expectExportRefused(ShownForm& f) {
  TForm1& form = *f.form;
  const Controls imported = Controls::of(form);
  ModalScript refused(form.lbl3);
  refused.ok();
  QVERIFY(ShownForm::press(form.btn1, refused));
  QCOMPARE(refused.boxes.size(), 1u);
  QCOMPARE(refused.boxes[0].icon, QMessageBox::Critical);
  QVERIFY2(refused.boxes[0].text.contains(QStringLiteral("zb.mdb")), qPrintable(refused.boxes[0].text));
  QCOMPARE(Controls::of(form), imported);
  QVERIFY(!std::filesystem::exists(f.data.file("list.dbf")));
}

// Presses the export and expects its success, with the window's own rows.
void expectExported(ShownForm& f, int rows) {
  TForm1& form = *f.form;
  ModalScript exported(form.lbl3);
  exported.ok();
  QVERIFY(ShownForm::press(form.btn1, exported));
  QCOMPARE(exported.boxes.size(), 1u);
  QCOMPARE(exported.boxes[0].text, QStringLiteral("导出成功  ！"));
  QCOMPARE(form.lbl3->text(), QStringLiteral("成功导出:    %1   条数据").arg(rows));
  const std::string dbf = testing_support::readFile(f.data.file("list.dbf"));
  QVERIFY(dbf.size() > 8);
  const auto byte = [&](int i) { return static_cast<int>(static_cast<unsigned char>(dbf[i])); };
  QCOMPARE(byte(4) | byte(5) << 8, rows);  // the header's record count
}

}  // namespace

class TwoInstances : public QObject {
  Q_OBJECT

 private slots:
  void aSecondWindowLeavesTheFirstOnesDatabase();
  void aSecondProgramLeavesTheFirstOnesDatabase();
  void workingDatabaseNoLongerTheOneMade_data();
  void workingDatabaseNoLongerTheOneMade();
};

// Both windows in this process, so every step can be watched: the lock is
// one of an open file, not of a process, and tells the two apart.
void TwoInstances::aSecondWindowLeavesTheFirstOnesDatabase() {
  ShownForm first;
  QVERIFY(importRows(first, 3));
  const auto made = store::fs::identityOf(first.workingDatabase());
  QVERIFY(made);

  auto second = std::make_unique<TForm1>(first.program.file("txt2dbf"));
  second->show();  // FormShow: the held zb.mdb stays
  QCOMPARE(store::fs::identityOf(first.workingDatabase()), made);
  {
    ModalScript refused(second->lbl3);
    refused.ok();  // the default error display; no file dialog opens
    QTest::mouseClick(second->btn3, Qt::LeftButton);
    QTest::qWait(20);
    QVERIFY(refused.finished() && !refused.unexpected);
    QCOMPARE(refused.boxes.size(), 1u);
    QCOMPARE(refused.boxes[0].icon, QMessageBox::Critical);
    QVERIFY2(refused.boxes[0].text.contains(QStringLiteral("zb.mdb")), qPrintable(refused.boxes[0].text));
    QVERIFY(second->btn3->isEnabled());
    QVERIFY(!second->btn1->isEnabled());
  }
  QVERIFY(second->close());  // FormClose: the held zb.mdb stays
  second.reset();
  QCOMPARE(store::fs::identityOf(first.workingDatabase()), made);

  expectExported(first, 3);
  QVERIFY(first.form->close());
  QVERIFY(!first.workingDatabaseExists());
}

// The real program, copied into the same folder, shows its window and is
// killed: its show left the first window's working database alone.
void TwoInstances::aSecondProgramLeavesTheFirstOnesDatabase() {
  ShownForm first;
  QVERIFY(importRows(first, 300));
  const auto made = store::fs::identityOf(first.workingDatabase());

  const std::string program = first.program.file("txt2dbf");
  std::filesystem::copy_file(TXT2DBF_PROGRAM, program);
  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  second.setProcessEnvironment(env);
  second.start(QString::fromStdString(program), {});
  QVERIFY(second.waitForStarted(10000));
  QTest::qWait(1500);  // time to start and show its window
  QCOMPARE(second.state(), QProcess::Running);
  second.kill();
  second.waitForFinished(10000);
  QCOMPARE(store::fs::identityOf(first.workingDatabase()), made);

  expectExported(first, 300);
}

void TwoInstances::workingDatabaseNoLongerTheOneMade_data() {
  QTest::addColumn<bool>("replaced");
  QTest::newRow("deleted") << false;
  QTest::newRow("replaced by a database with a table of the same name") << true;
}

// Someone else's hand (another program, an older copy, the user) removes or
// replaces zb.mdb while the first window shows its rows.
void TwoInstances::workingDatabaseNoLongerTheOneMade() {
  QFETCH(bool, replaced);
  ShownForm first;
  QVERIFY(importRows(first, 300));
  const std::string path = first.workingDatabase();
  QVERIFY(std::filesystem::remove(path));
  if (replaced) {
    store::Catalog().create(store::creationString(first.program.folder()));
    auto db = store::sqlite::Database::open(path);
    db.exec("CREATE TABLE list (F1 TEXT, F2 TEXT); INSERT INTO list VALUES ('999', '别人');");
  }

  TForm1& form = *first.form;
  QAbstractItemModel* grid = form.dbgrdh1->model();
  QCOMPARE(grid->rowCount(), 300);
  QCOMPARE(grid->data(grid->index(299, 0)).toString(), QStringLiteral("00300"));
  expectExportRefused(first);
  expectExportRefused(first);  // a retry on the connection the first press opened
  QCOMPARE(grid->data(grid->index(0, 0)).toString(), QStringLiteral("001"));

  // The window closes as usual; a database it did not make and no one holds goes too.
  QVERIFY(form.close());
  QVERIFY(!first.workingDatabaseExists());
}

QTEST_MAIN(TwoInstances)
#include "test_two_instances.moc"
