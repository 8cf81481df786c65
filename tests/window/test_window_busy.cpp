// The window during a long import or export: the status line counts while
// the window paints, the busy cursor shows, no input reaches a control, a
// close asked for meanwhile is carried out once the handler is done; and
// the columns and rows of the grid are sized so their values can be read.

#include <QCursor>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <QWindow>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>

#include "form_fixture.h"
#include "support/gb18030.h"
#include "grid_checks.h"
#include "ui/busy_window.h"
#include "ui/progress_text.h"

using testing_support::ModalScript;
using testing_support::ShownForm;
using testing_support::showsWhole;

namespace {

// Enough rows for a dozen progress reports.
constexpr int kLongRows = 200000;

std::string gbk(std::string_view utf8) {
  store::Gb18030 gb;
  std::string bytes;
  gb.encode(utf8, bytes);
  return bytes;
}

std::string longFile(int rows) {
  std::string text;
  text.reserve(static_cast<std::size_t>(rows) * 40);
  for (int i = 1; i <= rows; ++i)
    text += std::to_string(i) + ",00" + std::to_string(i % 1000) + ",张三,1500.50,2024-01-31\r\n";
  return gbk(text);
}

// What the status line showed each time it was painted while an engine call
// ran (the busy cursor up), and what was painted at all meanwhile.
class PaintLog : public QObject {
 public:
  explicit PaintLog(TForm1& form) : form_(form) {
    form.lbl3->installEventFilter(this);
    // Report at every progress callback, so even a fast machine shows several.
    form.findChild<ui::BusyWindow*>()->setRepaintInterval(std::chrono::milliseconds(0));
  }
  QStringList busyTexts;        // lbl3 while painted under the busy cursor
  bool otherCursor = false;     // a progress text painted without the busy cursor
  std::function<void()> onFirstBusyPaint;

 protected:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() != QEvent::Paint) return false;
    const QString text = form_.lbl3->text();
    const QCursor* cursor = QGuiApplication::overrideCursor();
    const bool busy = cursor && cursor->shape() == Qt::WaitCursor;
    if (busy) {
      if (busyTexts.isEmpty() && onFirstBusyPaint) onFirstBusyPaint();
      if (busyTexts.isEmpty() || busyTexts.back() != text) busyTexts << text;
    } else if (text.startsWith(QStringLiteral("正在"))) {
      otherCursor = true;
    }
    return false;
  }

 private:
  TForm1& form_;
};

// The number or percentage a progress text shows; -1 when it is not one.
qint64 shownNumber(const QString& text, const QRegularExpression& pattern) {
  const QRegularExpressionMatch m = pattern.match(text);
  return m.hasMatch() ? m.captured(1).toLongLong() : -1;
}

const QRegularExpression kImportRows(QStringLiteral("^正在导入:    (\\d+)   条$"));
const QRegularExpression kImportShare(QStringLiteral("^正在导入:    (\\d+)%$"));
const QRegularExpression kExportShare(QStringLiteral("^正在导出:    (\\d+)%$"));

// Asks the window to close once an engine call has begun, from within the
// busy window's first look at the events. A posted event that goes round
// until the busy cursor is up gets there whatever the call's speed: an
// import that fails in its first pass may end before any report paints.
class CloseWhenBusy : public QObject {
 public:
  explicit CloseWhenBusy(TForm1& form) : form_(form) { post(); }
  bool asked = false;

 protected:
  bool event(QEvent* event) override {
    if (event->type() != kRound) return QObject::event(event);
    const QCursor* cursor = QGuiApplication::overrideCursor();
    if (cursor && cursor->shape() == Qt::WaitCursor) {
      asked = true;
      form_.windowHandle()->close();
    } else {
      post();
    }
    return true;
  }

 private:
  static constexpr QEvent::Type kRound = static_cast<QEvent::Type>(QEvent::User + 1);
  void post() { QCoreApplication::postEvent(this, new QEvent(kRound)); }
  TForm1& form_;
};

bool importFile(ShownForm& f, const std::string& name) {
  ModalScript script(f.form->lbl3);
  script.choose(QString::fromStdString(f.data.file(name))).ok();
  return ShownForm::press(f.form->btn3, script) && f.form->btn1->isEnabled();
}

}  // namespace

class WindowBusy : public QObject {
  Q_OBJECT

 private slots:
  void progressTexts_data();
  void progressTexts();
  void statusLineCountsDuringImport();
  void statusLineCountsDuringExport();
  void closeDuringImportIsCarriedOutAfter_data();
  void closeDuringImportIsCarriedOutAfter();
  void closeDuringExportIsCarriedOutAfter();
  void columnsFitTitleAndValues();
  void rowsAreOneLineHigh();
};

void WindowBusy::progressTexts_data() {
  QTest::addColumn<bool>("exporting");
  QTest::addColumn<int>("stage");
  QTest::addColumn<qint64>("rows");
  QTest::addColumn<qint64>("done");
  QTest::addColumn<qint64>("total");
  QTest::addColumn<QString>("text");
  constexpr int reading = static_cast<int>(store::Stage::Reading);
  constexpr int surveying = static_cast<int>(store::Stage::Surveying);
  constexpr int writing = static_cast<int>(store::Stage::Writing);
  // The import: the share while the first pass reads, then the rows.
  QTest::newRow("import starts") << false << reading << 0LL << 0LL << 0LL << "正在导入:    0%";
  QTest::newRow("import reads") << false << reading << 0LL << 400LL << 1000LL << "正在导入:    20%";
  QTest::newRow("import inserts") << false << writing << 350000LL << 500LL << 1000LL << "正在导入:    350000   条";
  QTest::newRow("import inserted none") << false << writing << 0LL << 1000LL << 1000LL << "正在导入:    100%";
  // The export of 1000 records: sizing is the first half, writing the second.
  QTest::newRow("export sizes") << true << surveying << 700LL << 700LL << 0LL << "正在导出:    35%";
  QTest::newRow("export sized") << true << surveying << 1000LL << 1000LL << 0LL << "正在导出:    50%";
  QTest::newRow("export writes") << true << writing << 500LL << 3000LL << 6000LL << "正在导出:    75%";
  QTest::newRow("export done") << true << writing << 1000LL << 6000LL << 6000LL << "正在导出:    100%";
  QTest::newRow("export overshoots") << true << surveying << 1200LL << 1200LL << 0LL << "正在导出:    50%";
}

void WindowBusy::progressTexts() {
  QFETCH(bool, exporting);
  QFETCH(int, stage);
  QFETCH(qint64, rows);
  QFETCH(qint64, done);
  QFETCH(qint64, total);
  QFETCH(QString, text);
  const store::Progress p{static_cast<store::Stage>(stage), rows, done, total};
  QCOMPARE(QString::fromStdString(exporting ? ui::exportProgressText(p, 1000) : ui::importProgressText(p)), text);
}

void WindowBusy::statusLineCountsDuringImport() {
  ShownForm f;
  f.data.write("long.txt", longFile(kLongRows));
  PaintLog log(*f.form);
  // Input sent to the controls while the import runs never reaches them: a
  // second press of the import button would start a handler inside this one.
  QPushButton* btn3 = f.form->btn3;
  log.onFirstBusyPaint = [btn3] {
    const QPointF at(10, 10);
    QCoreApplication::postEvent(btn3, new QMouseEvent(QEvent::MouseButtonPress, at, btn3->mapToGlobal(at),
                                                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
    QCoreApplication::postEvent(btn3, new QMouseEvent(QEvent::MouseButtonRelease, at, btn3->mapToGlobal(at),
                                                      Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
  };
  int clicks = 0;
  connect(btn3, &QPushButton::clicked, this, [&clicks] { ++clicks; });

  ModalScript script(f.form->lbl3);
  script.choose(QString::fromStdString(f.data.file("long.txt"))).ok();
  QVERIFY(ShownForm::press(btn3, script));
  QCOMPARE(clicks, 1);  // the test's own press only
  QCOMPARE(script.boxes.size(), 1u);
  const QString count = QStringLiteral("共导入:    %1   条数据").arg(kLongRows);
  QCOMPARE(script.boxes[0].lbl3, count);
  QCOMPARE(f.form->lbl3->text(), count);
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  QVERIFY(!log.otherCursor);

  // The share rises while the file is read, then the rows rise while they go in.
  qint64 lastShare = -1, lastRows = 0;
  int rowTexts = 0;
  for (const QString& text : log.busyTexts) {
    if (const qint64 share = shownNumber(text, kImportShare); share >= 0) {
      QVERIFY2(rowTexts == 0 && share >= lastShare && share <= 100, qPrintable(text));
      lastShare = share;
    } else if (const qint64 rows = shownNumber(text, kImportRows); rows >= 0) {
      QVERIFY2(rows > lastRows && rows <= kLongRows, qPrintable(text));
      lastRows = rows;
      ++rowTexts;
    } else {
      QVERIFY2(text.isEmpty(), qPrintable(text));  // before the first report
    }
  }
  QVERIFY2(rowTexts >= 2, qPrintable(log.busyTexts.join(u'|')));
}

void WindowBusy::statusLineCountsDuringExport() {
  ShownForm f;
  f.data.write("long.txt", longFile(kLongRows));
  QVERIFY(importFile(f, "long.txt"));
  PaintLog log(*f.form);
  ModalScript script(f.form->lbl3);
  script.ok();
  QVERIFY(ShownForm::press(f.form->btn1, script));
  QCOMPARE(script.boxes.size(), 1u);
  // The notice comes first, over the import's line, exactly as without progress.
  QCOMPARE(script.boxes[0].lbl3, QStringLiteral("共导入:    %1   条数据").arg(kLongRows));
  QCOMPARE(f.form->lbl3->text(), QStringLiteral("成功导出:    %1   条数据").arg(kLongRows));
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
  QVERIFY(!log.otherCursor);
  qint64 last = -1;
  int shares = 0;
  for (const QString& text : log.busyTexts) {
    if (text.startsWith(QStringLiteral("共导入"))) continue;  // before the first report
    const qint64 share = shownNumber(text, kExportShare);
    QVERIFY2(share >= last && share <= 100, qPrintable(text));
    last = share;
    ++shares;
  }
  QVERIFY2(shares >= 1, qPrintable(log.busyTexts.join(u'|')));
}

// Whether the import then succeeds or fails, the window closes without its notice.
void WindowBusy::closeDuringImportIsCarriedOutAfter_data() {
  QTest::addColumn<bool>("failing");
  QTest::addColumn<QString>("lbl3");
  QTest::newRow("import succeeds") << false << QStringLiteral("共导入:    %1   条数据").arg(kLongRows);
  QTest::newRow("import fails at the last row") << true << QString();
}

void WindowBusy::closeDuringImportIsCarriedOutAfter() {
  QFETCH(bool, failing);
  QFETCH(QString, lbl3);
  ShownForm f;
  std::string text = longFile(kLongRows);
  if (failing) {
    f.data.write("Schema.ini", "[long.txt]\r\nFormat=CSVDelimited\r\nCol1=id Long\r\n");
    text += "x,1,2,3,4\r\n";  // not a Long: the import fails after reading every row
  }
  f.data.write("long.txt", text);
  TForm1& form = *f.form;
  ModalScript script(form.lbl3);
  script.choose(QString::fromStdString(f.data.file("long.txt")));  // and no notice after it
  CloseWhenBusy closing(form);
  QVERIFY(ShownForm::press(form.btn3, script));
  QVERIFY(closing.asked);
  QVERIFY(script.boxes.empty());
  QVERIFY(!form.isVisible());
  // The import ran to its end before the close.
  QCOMPARE(form.lbl3->text(), lbl3);
  QVERIFY(!form.qry1);
  QVERIFY(!form.qry2);
  QVERIFY(!f.workingDatabaseExists());
  QCOMPARE(QGuiApplication::overrideCursor(), nullptr);
}

void WindowBusy::closeDuringExportIsCarriedOutAfter() {
  ShownForm f;
  f.data.write("long.txt", longFile(kLongRows));
  QVERIFY(importFile(f, "long.txt"));
  TForm1& form = *f.form;
  ModalScript script(form.lbl3);
  CloseWhenBusy closing(form);
  QVERIFY(ShownForm::press(form.btn1, script));
  QVERIFY(closing.asked);
  QVERIFY(script.boxes.empty());
  QVERIFY(!form.isVisible());
  QVERIFY(!f.workingDatabaseExists());
  // The export was complete before the window closed: the header counts
  // every record, and the file holds them all and its end mark.
  const std::string dbf = testing_support::readFile(f.data.file("long.dbf"));
  QVERIFY(dbf.size() > 32);
  const auto byte = [&dbf](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(dbf[i])); };
  QCOMPARE(byte(4) | byte(5) << 8 | byte(6) << 16 | byte(7) << 24, static_cast<std::uint32_t>(kLongRows));
  const std::uint32_t header = byte(8) | byte(9) << 8, record = byte(10) | byte(11) << 8;
  QCOMPARE(dbf.size(), std::size_t{header} + std::size_t{record} * kLongRows + 1);
}

// An 18-digit ID, a date and a 20-character Chinese name show whole; a long
// text stops at the widest default; a long title shows whole too.
void WindowBusy::columnsFitTitleAndValues() {
  const QString id = QStringLiteral("110101199003071234");
  const QString name = QStringLiteral("北京市朝阳区建国门外大街甲十二号国贸大厦");
  QCOMPARE(name.size(), 20);
  const QString title = QStringLiteral("纳税人识别号码");
  ShownForm f;
  f.data.write("Schema.ini", gbk("[wide.txt]\r\nFormat=CSVDelimited\r\nColNameHeader=False\r\nCol1=" +
                                 title.toStdString() + " Text\r\n"));
  std::string rows;
  for (int i = 0; i < 30; ++i)
    rows += "1," + id.toStdString() + ",2024-01-31," + name.toStdString() + "," + std::string(300, 'x') + "\r\n";
  f.data.write("wide.txt", gbk(rows));
  QVERIFY(importFile(f, "wide.txt"));
  const ui::DbGrid& grid = *f.form->dbgrdh1;
  QAbstractItemModel* model = grid.model();
  QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), title);
  QVERIFY(testing_support::titleShowsWhole(grid, 0));
  QCOMPARE(model->data(model->index(0, 1)).toString(), id);
  QCOMPARE(model->data(model->index(0, 2)).toString(), QStringLiteral("2024-01-31"));
  QCOMPARE(model->data(model->index(0, 3)).toString(), name);
  QVERIFY(showsWhole(grid, 1, id));
  QVERIFY(showsWhole(grid, 2, QStringLiteral("2024-01-31")));
  QVERIFY(showsWhole(grid, 3, name));
  QCOMPARE(grid.columnWidth(4), ui::DbGrid::kWidestDefault);
  // Side by side: the title, the ID, the date and the name fit in the view at once.
  int four = 0;
  for (int c = 0; c < 4; ++c) four += grid.columnWidth(c);
  QVERIFY2(four < grid.viewport()->width(), qPrintable(QString::number(four)));
}

void WindowBusy::rowsAreOneLineHigh() {
  ShownForm f;
  const ui::DbGrid& grid = *f.form->dbgrdh1;
  QCOMPARE(grid.columnWidth(0), 5000);  // before any import, as designed
  const int rowHeight = QFontMetrics(grid.font()).height() + ui::DbGrid::kRowMargin;
  QCOMPARE(grid.verticalHeader()->defaultSectionSize(), rowHeight);
  QVERIFY2(rowHeight >= 15 && rowHeight <= 20, qPrintable(QString::number(rowHeight)));
  f.data.write("list.txt", longFile(100));
  QVERIFY(importFile(f, "list.txt"));
  QCOMPARE(grid.rowHeight(0), rowHeight);
  QCOMPARE(grid.rowHeight(99), rowHeight);
  int shown = 0;
  for (int r = 0; r < 100; ++r)
    if (grid.viewport()->rect().intersects(grid.visualRect(grid.model()->index(r, 0)))) ++shown;
  QVERIFY2(shown >= 15, qPrintable(QString::number(shown)));
}

QTEST_MAIN(WindowBusy)
#include "test_window_busy.moc"
