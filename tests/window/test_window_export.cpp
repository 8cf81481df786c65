// The export command after a real import: notice first, then the status
// line; an existing target goes to the default error display and a second
// press, once it is gone, succeeds.

#include <QTest>

#include <filesystem>

#include "form_fixture.h"

using testing_support::Controls;
using testing_support::ModalScript;
using testing_support::ShownForm;
using testing_support::readFile;

namespace {

// Brings the form to the state where export is possible: writes a two-row file, chooses it in the
// dialog and confirms the notice. A failed import also ends with one confirmed notice, so the
// result depends on btn1 having been enabled too.
bool importList(ShownForm& f, const std::string& name = "list") {
  f.data.write(name + ".txt", "001,张三,1500.50\r\n002,李四,980\r\n");
  ModalScript script(f.form->lbl3);
  script.choose(QString::fromStdString(f.data.file(name + ".txt"))).ok();
  return ShownForm::press(f.form->btn3, script) && f.form->btn1->isEnabled();
}

// Directory iteration has no fixed order, so the names are sorted before they are compared with a
// literal list.
std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

// Drives btn1 after a real import, once to plain success and once through a refusal followed by a
// retry.
class WindowExport : public QObject {
  Q_OBJECT

 private slots:
  void noticeThenStatusLine_data();
  void noticeThenStatusLine();
  void existingTargetThenRetry();
};

void WindowExport::noticeThenStatusLine_data() {
  QTest::addColumn<QString>("name");
  QTest::newRow("list") << "list";
  // SQLite reserves table names starting with sqlite_, yet such a file must export under its own
  // name like any other.
  QTest::newRow("a name SQLite keeps for itself") << "sqlite_log";
}

void WindowExport::noticeThenStatusLine() {
  QFETCH(QString, name);
  ShownForm f;
  QVERIFY(importList(f, name.toStdString()));
  TForm1& form = *f.form;
  ModalScript script(form.lbl3);
  script.ok();
  QVERIFY(ShownForm::press(form.btn1, script));
  QCOMPARE(script.boxes.size(), 1u);
  const auto& box = script.boxes[0];
  QCOMPARE(box.text, QStringLiteral("导出成功  ！"));
  QCOMPARE(box.caption, QStringLiteral("导出提示"));
  QCOMPARE(box.icon, QMessageBox::Information);
  QVERIFY(box.onTop);
  QCOMPARE(box.owner, &form);
  // The script records lbl3 while the box is open, which proves the order: notice first, status
  // line after.
  QCOMPARE(box.lbl3, QStringLiteral("共导入:    2   条数据"));  // still the import's line
  QCOMPARE(form.lbl3->text(), QStringLiteral("成功导出:    2   条数据"));
  QVERIFY(!form.btn3->isEnabled());
  QVERIFY(!form.btn1->isEnabled());
  QVERIFY(!form.con1->connected());
  const std::string base = name.toStdString();
  // The data folder gains the .dbf and nothing else.
  QCOMPARE(filesIn(f.data.path()), (std::vector<std::string>{base + ".dbf", base + ".txt"}));
  const std::string dbf = readFile(f.data.file(base + ".dbf"));
  // A DBF header starts with 32 fixed bytes, so this also guards the indexing below.
  QVERIFY(dbf.size() > 32);
  QCOMPARE(static_cast<unsigned char>(dbf[0]), 0x03);
  // The record count is a little-endian number in bytes 4 to 7, so a count of 2 lies wholly in the
  // first.
  QCOMPARE(static_cast<unsigned char>(dbf[4]), 2);  // records
}

void WindowExport::existingTargetThenRetry() {
  ShownForm f;
  QVERIFY(importList(f));
  TForm1& form = *f.form;
  f.data.write("list.dbf", "someone else's table");
  // Taken after the import, so the later comparison shows that the refused export changed no
  // control.
  const Controls imported = Controls::of(form);

  {
    // The block ends this script before the retry starts its own.
    ModalScript refused(form.lbl3);
    refused.ok();
    QVERIFY(ShownForm::press(form.btn1, refused));
    QCOMPARE(refused.boxes.size(), 1u);
    QCOMPARE(refused.boxes[0].icon, QMessageBox::Critical);
    QCOMPARE(refused.boxes[0].caption, QStringLiteral("txt2dbf"));
    QVERIFY(refused.boxes[0].text.contains(QStringLiteral("list.dbf")));
    QVERIFY(refused.boxes[0].text.endsWith(u'.'));
    QCOMPARE(Controls::of(form), imported);
    QVERIFY(!form.btn3->isEnabled());
    // btn1 stays enabled after the refusal, which is what makes a second press possible.
    QVERIFY(form.btn1->isEnabled());
    // The existing file must keep its content, and the listing below shows that no partial output
    // is left beside it.
    QCOMPARE(readFile(f.data.file("list.dbf")), std::string("someone else's table"));
    QCOMPARE(filesIn(f.data.path()), (std::vector<std::string>{"list.dbf", "list.txt"}));
  }

  // Once the file is gone, the same press succeeds on the connection that stayed open.
  std::filesystem::remove(f.data.file("list.dbf"));
  ModalScript retry(form.lbl3);
  retry.ok();
  QVERIFY(ShownForm::press(form.btn1, retry));
  QCOMPARE(retry.boxes.size(), 1u);
  QCOMPARE(retry.boxes[0].text, QStringLiteral("导出成功  ！"));
  QCOMPARE(form.lbl3->text(), QStringLiteral("成功导出:    2   条数据"));
  // Only success disables the button, so the same import cannot be exported again.
  QVERIFY(!form.btn1->isEnabled());
  QVERIFY(std::filesystem::exists(f.data.file("list.dbf")));
}

QTEST_MAIN(WindowExport)
#include "test_window_export.moc"
