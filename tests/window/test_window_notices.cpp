// What the notices say besides their designed text: the engine's reason for
// a failed import, what the user must know of a success, what to do when
// the working database is taken; and the grid's widths from the layout the
// import found.

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTest>

#include <filesystem>

#include "error.h"
#include "form_fixture.h"
#include "grid_checks.h"
#include "ui/message_boxes.h"
#include "working_store.h"

using testing_support::ModalScript;
using testing_support::SeenBox;
using testing_support::ShownForm;

namespace {

// The designed first line, then the detail as a paragraph of its own.
void expectParagraphs(const SeenBox& box, const QString& designed, const QString& detail) {
  QCOMPARE(box.text.section(QStringLiteral("\n\n"), 0, 0), designed);
  QVERIFY2(box.text.section(QStringLiteral("\n\n"), 1).contains(detail), qPrintable(box.text));
}

// Imports name from the data folder; the notice shown.
SeenBox importOnce(ShownForm& f, const std::string& name) {
  ModalScript script(f.form->lbl3);
  script.choose(QString::fromStdString(f.data.file(name))).ok();
  if (!ShownForm::press(f.form->btn3, script) || script.boxes.size() != 1) return {};
  return script.boxes[0];
}

SeenBox exportOnce(ShownForm& f) {
  ModalScript script(f.form->lbl3);
  script.ok();
  if (!ShownForm::press(f.form->btn1, script) || script.boxes.size() != 1) return {};
  return script.boxes[0];
}

const std::string kPayrollTabs =
    "工号\t姓名\t部门\t应发工资\t实发工资\r\n"
    "000101\t张三\t财务部\t8500.00\t7326.50\r\n"
    "000102\t李四\t销售部\t9200.00\t7911.20\r\n"
    "000103\t王五\t技术部\t12000.00\t10124.80\r\n";

}  // namespace

class WindowNotices : public QObject {
  Q_OBJECT

 private slots:
  void failedImportGivesTheReason_data();
  void failedImportGivesTheReason();
  void importTellsLikelyMistakes_data();
  void importTellsLikelyMistakes();
  void plainImportAndExportSayOnlyTheDesignedText();
  void exportTellsWhatTheTableCouldNotKeep_data();
  void exportTellsWhatTheTableCouldNotKeep();
  void pressAgainSaysToReopen();
  void anotherWindowsDatabaseSaysToCloseIt();
  void gridFitsTheWidestValueOfAllRows();
  void boxIsAsWideAsItsCaption();
};

void WindowNotices::failedImportGivesTheReason_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QByteArray>("bytes");
  QTest::addColumn<QString>("reason");
  QTest::newRow("a .csv name") << "工资.csv" << QByteArray("1,2\r\n") << "表名“工资.csv”不可用";
  QTest::newRow("a space and brackets") << "工资 (1).txt" << QByteArray("1,2\r\n") << "表名“工资 (1)”不可用";
  QTest::newRow("a renamed .xlsx") << "book.txt" << QByteArray("PK\x03\x04\x14\x00\x06\x00\x08\x00\x00\x00!\x00", 16)
                                   << "NUL";
  QByteArray joined;
  for (int i = 1; i <= 30; ++i) joined += QByteArray::number(i) + ",张三" + QByteArray::number(i) + "\r\n";
  joined += "31,\xD5\xC5\xC8\xFD\r\n";  // 张三 in GBK
  QTest::newRow("one GBK line in UTF-8") << "joined.txt" << joined << "文件是 UTF-8 编码，但第 31 行不是";
}

void WindowNotices::failedImportGivesTheReason() {
  QFETCH(QString, name);
  QFETCH(QByteArray, bytes);
  QFETCH(QString, reason);
  ShownForm f;
  f.data.write(name.toStdString(), bytes.toStdString());
  const SeenBox box = importOnce(f, name.toStdString());
  QCOMPARE(box.caption, QStringLiteral("导入提示"));
  QCOMPARE(box.icon, QMessageBox::Information);
  expectParagraphs(box, QStringLiteral("数据导入失败  ！"), reason);
  QVERIFY(box.text.contains(QString::fromStdString(f.data.file(name.toStdString()))));
  QVERIFY(f.form->btn3->isEnabled());
  QVERIFY(!f.form->btn1->isEnabled());
}

void WindowNotices::importTellsLikelyMistakes_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("note");
  QTest::addColumn<int>("columns");
  QTest::newRow("tab-delimited read as one column")
      << QString::fromStdString(kPayrollTabs) << "看起来是制表符分隔的文件" << 1;
  QTest::newRow("names in the first row")
      << "工号,姓名,实发工资\r\n101,张三,7326.50\r\n102,李四,7911.20\r\n103,王五,10124.80\r\n"
      << "第 1 行像是列名" << 3;
  QTest::newRow("thousands separators")
      << "101,张三,\"7,326.50\"\r\n102,李四,\"12,255.92\"\r\n103,王五,980.00\r\n" << "第 1 行“7,326.50”" << 3;
}

void WindowNotices::importTellsLikelyMistakes() {
  QFETCH(QString, text);
  QFETCH(QString, note);
  QFETCH(int, columns);
  ShownForm f;
  f.data.write("pay.txt", text.toStdString());
  const SeenBox box = importOnce(f, "pay.txt");
  expectParagraphs(box, QStringLiteral("数据导入成功  ！"), note);
  QCOMPARE(f.form->dbgrdh1->model()->columnCount(), columns);
  // Told at the import; the export tells only its own.
  const SeenBox exported = exportOnce(f);
  QCOMPARE(exported.text, QStringLiteral("导出成功  ！"));
  QVERIFY(std::filesystem::exists(f.data.file("pay.dbf")));
}

void WindowNotices::plainImportAndExportSayOnlyTheDesignedText() {
  ShownForm f;
  f.data.write("list.txt", "001,张三,1500.50,2024-01-31\r\n002,李四,980,2024-02-29\r\n");
  QCOMPARE(importOnce(f, "list.txt").text, QStringLiteral("数据导入成功  ！"));
  QCOMPARE(exportOnce(f).text, QStringLiteral("导出成功  ！"));
}

void WindowNotices::exportTellsWhatTheTableCouldNotKeep_data() {
  QTest::addColumn<QString>("schema");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("note");
  QTest::newRow("name cut to 10 bytes") << "[pay.txt]\nColNameHeader=True\n" << "工号,代扣个人所得税\r\n101,35.20\r\n"
                                        << "列名“代扣个人所得税”超过 10 字节，写成“代扣个人所”";
  QTest::newRow("outside code page 936") << "" << "101,张三\r\n102,李\xF0\xA0\xAE\xB7\r\n"
                                         << "第 2 条记录第 2 列（字段“F2”）的“李\xF0\xA0\xAE\xB7”含有代码页 936 以外的字符";
  QTest::newRow("a .dbt beside the .dbf") << "" << QString("101,") + QString(200, QChar(u'长')) + "\r\n"
                                          << "备注文件“pay.dbt”中：它与“pay.dbf”是一体的";
}

void WindowNotices::exportTellsWhatTheTableCouldNotKeep() {
  QFETCH(QString, schema);
  QFETCH(QString, text);
  QFETCH(QString, note);
  ShownForm f;
  if (!schema.isEmpty()) f.data.write("Schema.ini", schema.toStdString());
  f.data.write("pay.txt", text.toStdString());
  QCOMPARE(importOnce(f, "pay.txt").text, QStringLiteral("数据导入成功  ！"));
  const SeenBox box = exportOnce(f);
  QCOMPARE(box.caption, QStringLiteral("导出提示"));
  expectParagraphs(box, QStringLiteral("导出成功  ！"), note);
  QVERIFY(std::filesystem::exists(f.data.file("pay.dbf")));
}

// After a cancelled dialog the window's own working database stays: the
// next press says that a window imports once, and what to do.
void WindowNotices::pressAgainSaysToReopen() {
  ShownForm f;
  {
    ModalScript script(f.form->lbl3);
    script.cancel();
    QVERIFY(ShownForm::press(f.form->btn3, script));
  }
  ModalScript again(f.form->lbl3);
  again.ok();
  QVERIFY(ShownForm::press(f.form->btn3, again));
  QCOMPARE(again.boxes.size(), 1u);
  QCOMPARE(again.boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(again.boxes[0].text, QString::fromStdString(ui::errorText(store::madeByThisWindow(f.workingDatabase()))));
  QVERIFY(again.boxes[0].text.contains(QStringLiteral("请关闭窗口，重新打开后再导入")));
  QVERIFY(f.form->btn3->isEnabled());
}

// A second window from the same folder: its press is told that the other holds the database.
void WindowNotices::anotherWindowsDatabaseSaysToCloseIt() {
  ShownForm first;
  {
    ModalScript script(first.form->lbl3);
    script.cancel();
    QVERIFY(ShownForm::press(first.form->btn3, script));
  }
  TForm1 second(first.program.file("txt2dbf"));
  second.show();
  ModalScript script(second.lbl3);
  script.ok();
  QVERIFY(ShownForm::press(second.btn3, script));
  QCOMPARE(script.boxes.size(), 1u);
  QCOMPARE(script.boxes[0].icon, QMessageBox::Critical);
  QCOMPARE(script.boxes[0].text,
           QString::fromStdString(ui::errorText(store::heldByAnotherWindow(first.workingDatabase()))));
  QVERIFY(script.dialogs.empty());
  QVERIFY(first.workingDatabaseExists());
}

// 300 rows of one digit, then one of seven: the column is wide enough for
// the seven, which the first rows fetched do not show.
void WindowNotices::gridFitsTheWidestValueOfAllRows() {
  ShownForm f;
  std::string text;
  for (int i = 0; i < 300; ++i) text += "1,a\r\n";
  text += "1234567,b\r\n";
  f.data.write("wide.txt", text);
  QCOMPARE(importOnce(f, "wide.txt").text, QStringLiteral("数据导入成功  ！"));
  const ui::DbGrid& grid = *f.form->dbgrdh1;
  QVERIFY(grid.columnWidth(0) >= QFontMetrics(grid.font()).horizontalAdvance(QStringLiteral("1234567")));
  QVERIFY(grid.columnWidth(0) < ui::DbGrid::kWidestDefault);
  QVERIFY(grid.columnWidth(1) < grid.columnWidth(0));
}

void WindowNotices::boxIsAsWideAsItsCaption() {
  ShownForm f;
  ModalScript script(f.form->lbl3);
  script.ok();
  QTimer::singleShot(0, [&] { ui::showNotice(f.form.get(), "！", "导出提示"); });
  QTRY_VERIFY(script.finished());
  QCOMPARE(script.boxes.size(), 1u);
  // A title bar draws its caption bolder and larger than the box's text,
  // beside a window icon and three buttons about as wide as the bar is high.
  const SeenBox& box = script.boxes[0];
  QFont title = box.font;
  title.setBold(true);
  title.setPointSizeF(title.pointSizeF() * 1.2);
  const int titleBar = f.form->style()->pixelMetric(QStyle::PM_TitleBarHeight);
  QVERIFY2(box.width >= QFontMetrics(title).horizontalAdvance(box.caption) + 3 * titleBar,
           qPrintable(QString::number(box.width)));
}

QTEST_MAIN(WindowNotices)
#include "test_window_notices.moc"
