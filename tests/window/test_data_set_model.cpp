// The grid's model over store::Query: fields as columns, values as the user
// reads them, rows fetched in a few windows only, and the grid rebuilding
// its columns when its data set opens and closes.

#include <QHeaderView>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

#include "engine.h"
#include "grid_checks.h"
#include "sqlite/sqlite.h"
#include "temp_dir.h"
#include "ui/qt/data_set_model.h"
#include "ui/data_source.h"
#include "ui/db_grid.h"
#include "working_store.h"

using testing_support::TempDir;

namespace {

// A working database in dir holding table t, made directly in SQLite.
void makeTable(const TempDir& dir, const std::string& columns, const std::string& rows) {
  // The database must exist on disk before SQLite can open it by path. The handle is local, so it
  // is gone before a test opens its own query on the file.
  store::Catalog().create(store::creationString(dir.folder()));
  auto db = store::sqlite::Database::open(store::workingDatabasePath(dir.folder()));
  db.exec("CREATE TABLE t (" + columns + ");" + rows);
}

// Row i gets F1 = i and F2 = 'row i', so a wrong row shows in either column. The count must be at
// least 1: the recursion starts from an unconditional SELECT 1, so 0 would still insert one row.
void makeNumbered(const TempDir& dir, int count) {
  makeTable(dir, "F1 INTEGER, F2 TEXT",
            "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(count) +
                ") INSERT INTO t SELECT i, 'row ' || i FROM n;");
}

// The connection string and the SQL have to be set before open. The query has no ORDER BY, and the
// tests expect the rows back in the order they were inserted.
void openQuery(store::Query& q, const TempDir& dir) {
  q.setConnectionString(store::workingConnectionString(dir.folder()));
  q.setSql("select * from t");
  q.open();
}

}  // namespace

// QTest runs each private slot as a test, once per row of the slot of the same name ending in
// _data where there is one. Each test builds its own folder, database and query, so none depends
// on the order they run in.
class DataSetModelTest : public QObject {
  Q_OBJECT

 private slots:
  void valuesAsTheUserReadsThem();
  void keepsOnlyAFewWindows_data();
  void keepsOnlyAFewWindows();
  void noActiveDataSetIsOneEmptyColumn();
  void aFailedFetchIsReportedOnce();
  void gridRebuildsColumnsFromFields();
};

void DataSetModelTest::valuesAsTheUserReadsThem() {
  TempDir dir;
  // The declared type decides the text: DECIMAL(6,2) turns 1.5 into "1.50" and 3 into "3.00",
  // while the TEXT value '001' keeps its zeros. NULL and the empty string both read as an empty
  // cell.
  makeTable(dir, "F1 INTEGER, F2 DECIMAL(6,2), F3 DATE, F4 TEXT",
            "INSERT INTO t VALUES (7, 1.5, '2024-02-29', '001');"
            "INSERT INTO t VALUES (-12, -0.25, NULL, '张三');"
            "INSERT INTO t VALUES (NULL, 3, '1999-12-31', '');");
  // Locals are destroyed in reverse order: the model goes first, then the query it points to, then
  // the folder with the database. Keep this order of declaration.
  store::Query q;
  openQuery(q, dir);
  ui::DataSetModel model;
  model.setDataSet(&q);
  QCOMPARE(model.rowCount(), 3);
  QCOMPARE(model.columnCount(), 4);
  const QStringList titles = {"F1", "F2", "F3", "F4"};
  for (int c = 0; c < 4; ++c) QCOMPARE(model.headerData(c, Qt::Horizontal).toString(), titles[c]);
  const QStringList expected[] = {{"7", "1.50", "2024-02-29", "001"},
                                  {"-12", "-0.25", "", "张三"},
                                  {"", "3.00", "1999-12-31", ""}};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 4; ++c) QCOMPARE(model.data(model.index(r, c)).toString(), expected[r][c]);
  // Row titles count from 1, so section 2 is titled 3.
  QCOMPARE(model.headerData(2, Qt::Vertical).toInt(), 3);
  // The role yields a combination of flags, so the checks below test the horizontal bit and leave
  // room for a vertical one.
  auto alignment = [&](int c) { return model.data(model.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>(); };
  QVERIFY(alignment(0) & Qt::AlignRight);
  QVERIFY(alignment(1) & Qt::AlignRight);
  QVERIFY(alignment(3) & Qt::AlignLeft);
}

// Reading the end, the middle and the start again never holds more than the
// kept windows; a table whose rowids have gaps reads in the same order.
void DataSetModelTest::keepsOnlyAFewWindows_data() {
  QTest::addColumn<bool>("gaps");
  QTest::newRow("rowids 1..n") << false;
  QTest::newRow("rowids with gaps") << true;
}

void DataSetModelTest::keepsOnlyAFewWindows() {
  QFETCH(bool, gaps);
  TempDir dir;
  makeNumbered(dir, 20000);
  if (gaps) {
    auto db = store::sqlite::Database::open(store::workingDatabasePath(dir.folder()));
    // The rows go before the query opens, so its row count already reflects the gaps.
    db.exec("DELETE FROM t WHERE F1 % 3 = 0;");
  }
  store::Query q;
  openQuery(q, dir);
  ui::DataSetModel model;
  model.setDataSet(&q);
  // 20000 / 3 rounds down to 6666 deleted rows, which leaves 13334.
  const int rows = gaps ? 20000 - 6666 : 20000;
  QCOMPARE(model.rowCount(), rows);
  auto valueAt = [&](int r) { return model.data(model.index(r, 0)).toInt(); };
  // Each pair of kept values is followed by one missing value, hence the extra r / 2. Rows 0, 1,
  // 2, 3 give 1, 2, 4, 5, and the last row, 13333, gives 13333 + 6666 + 1 = 20000.
  auto expected = [&](int r) { return gaps ? r + r / 2 + 1 : r + 1; };  // the r-th value not divisible by 3
  const std::size_t limit = ui::DataSetModel::kKeptWindows * ui::DataSetModel::kWindowRows;
  // The jumps run backwards as well as forwards, and the last row is asked for twice, so a row
  // must still read correctly after distant ones were fetched in between.
  for (int r : {rows - 1, rows / 2, 0, rows - 250, 1, rows - 1, 4321}) {
    QCOMPARE(valueAt(r), expected(r));
    QVERIFY(model.heldRows() <= limit);
  }
  // Consecutive rows would reveal a value skipped or repeated where one window ends and the next
  // begins.
  for (int r = rows - 1000; r < rows; ++r) QCOMPARE(valueAt(r), expected(r));
  QVERIFY(model.heldRows() <= limit);
  QCOMPARE(model.data(model.index(rows - 1, 1)).toString(), QStringLiteral("row %1").arg(expected(rows - 1)));
}

void DataSetModelTest::noActiveDataSetIsOneEmptyColumn() {
  TempDir dir;
  makeNumbered(dir, 3);
  store::Query q;
  ui::DataSetModel model;
  // The cast gives both list elements the same type, which the braced list needs. The query is
  // still closed here, so no data set and a closed one must look the same.
  for (store::Query* dataSet : {static_cast<store::Query*>(nullptr), &q}) {
    model.setDataSet(dataSet);
    QCOMPARE(model.columnCount(), 1);
    QCOMPARE(model.rowCount(), 0);
    QCOMPARE(model.headerData(0, Qt::Horizontal).toString(), QString());
  }
  openQuery(q, dir);
  // The model already holds this pointer, yet setting it again must make it read the fields anew.
  // The same goes for the call after close.
  model.setDataSet(&q);
  QCOMPARE(model.columnCount(), 2);
  q.close();
  model.setDataSet(&q);
  QCOMPARE(model.columnCount(), 1);
  QCOMPARE(model.rowCount(), 0);
}

// A value that cannot be read is never shown as a silent blank: the model says so, once.
void DataSetModelTest::aFailedFetchIsReportedOnce() {
  TempDir dir;
  makeNumbered(dir, 1000);
  store::Query q;
  openQuery(q, dir);
  ui::DataSetModel model;
  model.setDataSet(&q);
  // A spy records only signals emitted after it is made, so it has to stand before the first read
  // that fails.
  QSignalSpy failed(&model, &ui::DataSetModel::fetchFailed);
  {
    // The table is dropped through a second connection while the query stays open. The block
    // closes that connection before the model reads its first value.
    auto db = store::sqlite::Database::open(store::workingDatabasePath(dir.folder()));
    db.exec("DROP TABLE t;");
  }
  // An invalid QVariant differs from the empty string. Both reads fail, at rows 900 and 10, but
  // only one signal may come.
  QCOMPARE(model.data(model.index(900, 0)), QVariant());
  QCOMPARE(model.data(model.index(10, 0)), QVariant());
  QCOMPARE(failed.count(), 1);
  // The first argument of the signal carries the error text.
  QVERIFY(!failed.first().first().toString().isEmpty());
}

void DataSetModelTest::gridRebuildsColumnsFromFields() {
  TempDir dir;
  makeNumbered(dir, 5);
  store::Query q;
  ui::DataSource source;
  source.setDataSet(&q);
  ui::DbGrid grid;
  grid.setDataSource(&source);
  const int defaultWidth = grid.horizontalHeader()->defaultSectionSize();
  // A width far from the default makes a leftover visible: a rebuild that kept the old width would
  // fail the checks below.
  grid.setColumnWidth(0, 5000);
  openQuery(q, dir);
  // The test passes on the change of state itself after opening the query; the grid rebuilds its
  // columns on this notice.
  source.dataSetStateChanged();
  QCOMPARE(grid.model()->columnCount(), 2);
  QCOMPARE(grid.model()->rowCount(), 5);
  // Each new column fits its title and values, not the width it had before.
  for (int c = 0; c < 2; ++c) {
    QVERIFY(grid.columnWidth(c) < defaultWidth);
    QVERIFY(testing_support::titleShowsWhole(grid, c));
  }
  QVERIFY(testing_support::showsWhole(grid, 1, QStringLiteral("row 5")));
  QCOMPARE(grid.model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("F2"));
  // Typing, F2 and Return never open an editor.
  grid.show();
  // The current cell holds "row 2". It is compared again after the keys and the double click, so a
  // changed value is noticed even if no editor is left open.
  grid.setCurrentIndex(grid.model()->index(1, 1));
  QTest::keyClicks(&grid, "x");
  QTest::keyClick(&grid, Qt::Key_F2);
  QTest::keyClick(&grid, Qt::Key_Return);
  QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, grid.visualRect(grid.currentIndex()).center());
  QCOMPARE(grid.findChild<QLineEdit*>(), nullptr);
  QCOMPARE(grid.model()->data(grid.model()->index(1, 1)).toString(), QStringLiteral("row 2"));
  q.close();
  // Clearing the source is enough to bring the empty column back; no separate notice of the state
  // is sent here.
  source.setDataSet(nullptr);
  QCOMPARE(grid.model()->columnCount(), 1);
  QCOMPARE(grid.model()->rowCount(), 0);
  QCOMPARE(grid.columnWidth(0), defaultWidth);  // the empty column again
}

// The macro supplies main with an application object, which the widgets need. The moc file is
// included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(DataSetModelTest)
#include "test_data_set_model.moc"
