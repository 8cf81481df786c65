// A second instance of the program started in the same program folder
// deletes zb.mdb when its window is shown, under the first instance's open
// query. The first window keeps showing its rows; its export fails through
// the default error display with the engine's error, writes nothing, and
// leaves the window as it was, ready for another try.

#include <QProcess>
#include <QTest>

#include <filesystem>

#include "form_fixture.h"

using testing_support::Controls;
using testing_support::ModalScript;
using testing_support::ShownForm;

class TwoInstances : public QObject {
  Q_OBJECT

 private slots:
  void workingDatabaseDeletedUnderAnOpenQuery();
};

void TwoInstances::workingDatabaseDeletedUnderAnOpenQuery() {
  ShownForm first;
  std::string rows;
  for (int i = 1; i <= 300; ++i) rows += "00" + std::to_string(i) + ",张三\n";
  first.data.write("list.txt", rows);
  {
    ModalScript script(first.form->lbl3);
    script.choose(QString::fromStdString(first.data.file("list.txt"))).ok();
    QVERIFY(ShownForm::press(first.form->btn3, script));
  }
  QVERIFY(first.form->btn1->isEnabled());
  QVERIFY(first.workingDatabaseExists());

  // The real program, copied into the same folder: the working database lies beside the executable.
  const std::string program = first.program.file("txt2dbf");
  std::filesystem::copy_file(TXT2DBF_PROGRAM, program);
  QProcess second;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  second.setProcessEnvironment(env);
  second.start(QString::fromStdString(program), {});
  QVERIFY(second.waitForStarted(10000));
  QTRY_VERIFY_WITH_TIMEOUT(!first.workingDatabaseExists(), 10000);
  second.kill();
  second.waitForFinished(10000);

  TForm1& form = *first.form;
  QAbstractItemModel* grid = form.dbgrdh1->model();
  QCOMPARE(grid->rowCount(), 300);
  QCOMPARE(grid->data(grid->index(299, 0)).toString(), QStringLiteral("00300"));
  const Controls imported = Controls::of(form);

  ModalScript refused(form.lbl3);
  refused.ok();
  QVERIFY(ShownForm::press(form.btn1, refused));
  QCOMPARE(refused.boxes.size(), 1u);
  QCOMPARE(refused.boxes[0].icon, QMessageBox::Critical);
  QVERIFY2(refused.boxes[0].text.contains(QStringLiteral("zb.mdb")), qPrintable(refused.boxes[0].text));
  QCOMPARE(Controls::of(form), imported);
  QVERIFY(!std::filesystem::exists(first.data.file("list.dbf")));
  QCOMPARE(grid->data(grid->index(0, 0)).toString(), QStringLiteral("001"));
}

QTEST_MAIN(TwoInstances)
#include "test_two_instances.moc"
