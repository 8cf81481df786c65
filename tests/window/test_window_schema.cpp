// A fixed-width payroll file with its Schema.ini, through the window: import,
// export, and the .dbf read back by dbfread.

#include <QProcess>
#include <QTest>

#include "form_fixture.h"
#include "support/gb18030.h"

using testing_support::ModalScript;
using testing_support::ShownForm;

namespace {

// Code page 936 bytes of UTF-8 text, as an office editor saves them.
std::string gbk(std::string_view utf8) {
  store::Gb18030 gb;
  std::string bytes;
  gb.encode(utf8, bytes);
  return bytes;
}

// Field definitions, then one line per record, as dbfread reads them.
QString readBack(const std::string& dbf) {
  // The dbf path arrives as sys.argv[1]. Strict decoding makes a byte sequence that is not GB18030
  // raise an error instead of being replaced, and None prints as nothing, so an empty field shows
  // as two adjacent bars.
  const char* script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='gb18030', char_decode_errors='strict')\n"
      "print(' '.join('%s:%s:%d:%d' % (f.name, f.type, f.length, f.decimal_count) for f in t.fields))\n"
      "for r in t: print('|'.join('' if v is None else str(v) for v in r.values()))\n";
  QProcess python;
  python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(script),
                                                     QString::fromStdString(dbf)});
  // A timeout after one minute or a Python error returns stderr instead, so the caller's
  // comparison fails and shows the traceback, if there is one.
  if (!python.waitForFinished(60000) || python.exitCode() != 0) return QString::fromUtf8(python.readAllStandardError());
  return QString::fromUtf8(python.readAllStandardOutput());
}

}  // namespace

class WindowSchema : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs private slots as test cases, so no call to it appears here.
  void fixedWidthFileBecomesTheDbf();
};

void WindowSchema::fixedWidthFileBecomesTheDbf() {
  ShownForm f;
  f.data.write("Schema.ini", gbk("[gz.txt]\r\nFormat=FixedLength\r\nCharacterSet=ANSI\r\nDateTimeFormat=yyyymmdd\r\n"
                                 "Col1=编号 Text Width 6\r\nCol2=姓名 Text Width 8\r\n"
                                 "Col3=工资 Currency Width 11\r\nCol4=入职 DateTime Width 8\r\nCol5=在职 Bit Width 1\r\n"));
  // The widths add up to 34 bytes per full line, with two bytes per Chinese character: 张三丰 fills 6
  // of its 8, so two spaces pad it. The third line stops inside the name column, leaving pay, date
  // and flag without data.
  f.data.write("gz.txt", gbk("000123张三丰     1500.50 202301051\r\n"
                             "000124李四       980     202212310\r\n"
                             "000125王五\r\n"));
  {
    ModalScript importing(f.form->lbl3);
    importing.choose(QString::fromStdString(f.data.file("gz.txt"))).ok();
    QVERIFY(ShownForm::press(f.form->btn3, importing));
    QCOMPARE(importing.boxes.at(0).text, QStringLiteral("数据导入成功  ！"));
    // The short third line still counts as a row.
    QCOMPARE(f.form->lbl3->text(), QStringLiteral("共导入:    3   条数据"));
  }
  ModalScript exporting(f.form->lbl3);
  exporting.ok();
  QVERIFY(ShownForm::press(f.form->btn1, exporting));
  QCOMPARE(exporting.boxes.at(0).text, QStringLiteral("导出成功  ！"));
  // Pay has four decimals, and 1500.5000 takes exactly the 9 characters of N:9:4; Python prints
  // the number as 1500.5. Flags 1 and 0 come back as True and False.
  QCOMPARE(readBack(f.data.file("gz.dbf")), QStringLiteral("编号:C:6:0 姓名:C:8:0 工资:N:9:4 入职:D:8:0 在职:L:1:0\n"
                                                          "000123|张三丰|1500.5|2023-01-05|True\n"
                                                          "000124|李四|980.0|2022-12-31|False\n"
                                                          "000125|王五|||\n"));
}

// The .moc include has to follow because the Q_OBJECT class is declared in this .cpp, not in a
// header.
QTEST_MAIN(WindowSchema)
#include "test_window_schema.moc"
