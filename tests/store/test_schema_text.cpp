// The Text driver with a Schema.ini beside the file: each format, the header
// row, character sets, declared types and widths, fixed-width files, and the
// errors that stop an import instead of nulling a value.

#include <gtest/gtest.h>

#include <string>

#include "engine.h"
#include "error.h"
#include "sqlite/sqlite.h"
#include "temp_dir.h"
#include "working_store.h"

using namespace store;
using testing_support::TempDir;

namespace {

// The table in one line: "name TYPE; ... | row | row", texts in quotes.
std::string dumpTable(const sqlite::Database& db) {
  // Rowid order is the order of insertion, so the rows can be compared with the lines of the file.
  // Without it SQL promises no order.
  sqlite::Statement st(db, "SELECT * FROM \"list\" ORDER BY rowid");
  std::string out;
  for (int i = 0; i < st.columnCount(); ++i)
    out += (i ? "; " : "") + std::string(st.columnName(i)) + " " + std::string(st.columnDeclaredType(i));
  // Each row opens with a bar, so a table without rows is dumped as its columns alone.
  while (st.step()) {
    out += " |";
    for (int i = 0; i < st.columnCount(); ++i) {
      switch (st.columnType(i)) {
        // A null is written bare and a text in quotes, so a missing value and an empty text stay
        // apart: in the case of declared types, the last record has null for 姓名 but '' for 备注,
        // whose field was written as two quotes.
        case sqlite::ValueType::Null: out += " null"; break;
        case sqlite::ValueType::Integer: out += " " + std::to_string(st.columnInt64(i)); break;
        // The shortest form drops trailing zeros and may use an exponent: 2.50 is expected as 2.5,
        // and 0,0001 in a Currency column as 1e-04.
        case sqlite::ValueType::Float: out += " " + formatShortest(st.columnDouble(i)); break;
        // Dates arrive here too and are quoted like texts. The quotes also show whether 007 was
        // kept as text ('007') or became the number 7.
        default: out += " '" + std::string(st.columnText(i)) + "'"; break;
      }
    }
  }
  return out;
}

// Writes the low byte of each unit first and adds no byte order mark; a case that needs a mark
// puts it in front itself. Units are not checked, so a case can also pass U+FFFE, which the import
// has to refuse.
std::string utf16le(std::u16string_view text) {
  std::string out;
  for (char16_t u : text) out += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return out;
}

struct SchemaTextCase {
  const char* label;
  std::string schema;    // the Schema.ini; empty: none
  // These are the file's bytes as they are: plain literals give UTF-8, \x escapes give other
  // encodings, and a text holding a zero byte needs an explicit length, or it would end there.
  std::string text;      // list.txt
  // The words after the position need only occur somewhere in the message, so a case can quote
  // just the part it is about. The column is left out when the error concerns a whole line, as
  // when a fixed-width line is longer than its widths.
  std::string expected;  // dumpTable(), or "error FILE:LINE[:COLUMN] words of the message"
};

// GoogleTest finds this overload by the type of its argument and prints the label with a failing
// case, whose test name holds only a number.
void PrintTo(const SchemaTextCase& c, std::ostream* os) { *os << c.label; }

// A literal is split after a \x escape when a hex digit follows ("\x80" "100"), as the escape
// would otherwise take in the digits too. To trace one case, take the fixed widths 4, 6 and 6
// counted in code page 936 bytes: the first line gives 0001, three characters of two bytes each,
// and " 12.50", read as 12.5 in a DECIMAL(4,2). The second line ends after 8 bytes, so its amount
// is null. The blank line makes no record, and "003 " loses its trailing space.
const SchemaTextCase kCases[] = {
    {"CSV with the header row named by Schema.ini", "[list.txt]\nFormat=CSVDelimited\nColNameHeader=True\n",
     "编号,姓名\n007,张三\n", "编号 TEXT; 姓名 TEXT | '007' '张三'"},
    {"tab delimited, header off", "[LIST.TXT]\nformat=tabdelimited\nColNameHeader=False\n", "a,b\t1\n",
     "F1 TEXT; F2 INTEGER | 'a,b' 1"},
    {"own delimiter, quotes as characters", "[list.txt]\nFormat=Delimited(|)\nTextDelimiter=none\n",
     "\"x|y\"|2.50\n", "F1 TEXT; F2 TEXT; F3 DECIMAL(3,2) | '\"x' 'y\"' 2.5"},
    {"a section for another file only", "[other.txt]\nFormat=TabDelimited\nCol1=x Nonsense\n", "a\tb,1\n",
     "F1 TEXT; F2 INTEGER | 'a\tb' 1"},
    {"fixed width in code page 936 bytes, short lines, trailing spaces",
     "[list.txt]\nFormat=FixedLength\nCol1=编号 Text Width 4\nCol2=姓名 Text Width 6\nCol3=金额 Width 6\n",
     "0001\xD5\xC5\xC8\xFD\xB7\xE1 12.50\r\n0002\xC0\xEE\xCB\xC4\r\n\r\n003 \n",
     "编号 TEXT(4); 姓名 TEXT(6); 金额 DECIMAL(4,2) | '0001' '张三丰' 12.5 | '0002' '李四' null | '003' null null"},
    {"fixed width in UTF-8 characters, the header line skipped for declared names",
     "[list.txt]\nFormat=FixedLength\nColNameHeader=True\nCol1=a Width 3\nCol2=b Text Width 2\n",
     "编号 名字\n张三丰李四\n  1ab\n", "a TEXT; b TEXT(4) | '张三丰' '李四' | '  1' 'ab'"},
    {"fixed width in UTF-16 characters, quote and delimiter not read", "[list.txt]\nFormat=FixedLength\nCharacterSet=UNICODE\nTextDelimiter=,\nCol1=a Width 2\nCol2=b Width 1\n",
     utf16le(u"张三x\r\n李y\r\n"), "a TEXT; b TEXT | '张三' 'x' | '李y' null"},
    {"fixed width ending inside a character", "[list.txt]\nFormat=FixedLength\nCol1=a Width 3\nCol2=b Width 3\n",
     "ab1\nxy\xD5\xC5z\n", "error list.txt:2:1 宽度 3 结束在一个字符的中间"},
    {"fixed width line longer than the widths", "[list.txt]\nFormat=FixedLength\nCol1=a Width 2\n",
     "ab  \nabc\n", "error list.txt:2 多出的内容"},
    {"ANSI overrides the detection", "[list.txt]\nCharacterSet=ANSI\n", "\xC3\xA9\xC3\xA9\n", "F1 TEXT | '茅茅'"},
    {"UNICODE without a byte order mark", "[list.txt]\nCharacterSet=UNICODE\n",
     std::string("a\0,\0\x20\x54\n\0", 8), "F1 TEXT; F2 TEXT | 'a' '吠'"},
    {"65001", "[list.txt]\nCharacterSet=65001\n", "\xE5\xBC\xA0\n", "F1 TEXT | '张'"},
    {"a Windows code page", "[list.txt]\nCharacterSet=1252\n", "caf\xE9\n", "F1 TEXT | 'café'"},
    {"declared types, a date layout, a decimal comma, columns beyond the entries",
     "[list.txt]\nFormat=Delimited(;)\nDateTimeFormat=yyyymmdd\nDecimalSymbol=,\nCol1=在职 Bit\nCol2=年龄 Byte\n"
     "Col3=部门 Short\nCol4=工号 Long\nCol5=工资 Currency\nCol6=比率 Double\nCol7=入职 DateTime\n"
     "Col8=姓名 Char Width 6\nCol9=备注 LongChar\n",
     "True;30;-2;0012;1234,5;1,5e3;20240229;张三;长文本;007\nno;;7;9;0,0001;-0,25;19991231;;\"\";x\n",
     "在职 LOGICAL; 年龄 INTEGER; 部门 INTEGER; 工号 INTEGER; 工资 DECIMAL(15,4); 比率 DOUBLE; 入职 DATE; "
     "姓名 TEXT(6); 备注 LONGTEXT; F10 TEXT"
     " | 1 30 -2 12 1234.5 1500 '2024-02-29' '张三' '长文本' '007' | 0 null 7 9 1e-04 -0.25 '1999-12-31' null '' 'x'"},
    {"a memo keeps numbers as written", "[list.txt]\nCol1=m Memo\n", "007\n 1.50 \n1e5\n",
     "m LONGTEXT | '007' | ' 1.50 ' | '1e5'"},
    {"a declared name and a header name alike", "[list.txt]\nColNameHeader=True\nCol1=ID Long\n",
     "x,id\n1,2\n", "ID INTEGER; id2 INTEGER | 1 2"},
    {"misfit: a delimited Text width counts GB18030 bytes, also in a UTF-8 file",
     "[list.txt]\nCol1=姓名 Text Width 4\n", "张三\n张三丰\n",
     "error list.txt:2:1 第 2 条记录：列“姓名”的值不符合 Schema.ini 声明的类型 Text，在 dBASE 文件中占 6 字节"},
    {"misfit: a delimited Text width counts GB18030 bytes, also in a UTF-16 file",
     "[list.txt]\nCharacterSet=UNICODE\nCol1=n Text Width 4\n", utf16le(u"ab\r\n丰收年\r\n"),
     "error list.txt:2:1 占 6 字节（GB18030），超过了宽度 4"},
    {"a delimited Text width is the .dbf width, never widened", "[list.txt]\nCol1=n Text Width 5\n",
     "张三\nab\n", "n TEXT(5) | '张三' | 'ab'"},
    {"misfit: out of the declared range", "[list.txt]\nCol1=a Short\n", "1\n40000\n",
     "error list.txt:2:1 第 2 条记录：列“a”的值不符合 Schema.ini 声明的类型 Short"},
    {"misfit: text longer than its width", "[list.txt]\nColNameHeader=True\nCol1=a Text Width 4\n",
     "h\n\xD5\xC5\xC8\xFD\n\xD5\xC5\xC8\xFDx\n", "error list.txt:3:1 第 2 条记录：列“a”的值不符合 Schema.ini 声明的类型 Text"},
    {"misfit: a date not in the layout", "[list.txt]\nDateTimeFormat=dd/mm/yyyy\nCol1=d Date\n",
     "01/02/2024\n2024-02-01\n", "error list.txt:2:1 须是按 dd/mm/yyyy 书写的真实日期"},
    {"misfit: more decimals than Currency keeps", "[list.txt]\nCol1=m Currency\n", "1.12345\n",
     "error list.txt:1:1 小数最多 4 位"},
    {"misfit: not a truth value", "[list.txt]\nCol1=b Bit\n", "maybe\n", "error list.txt:1:1 True/False"},
    {"code page 936 reads the single byte 0x80 as the euro sign", "[list.txt]\nCharacterSet=936\n",
     "1,\x80" "100\r\n", "F1 INTEGER; F2 TEXT | 1 '€100'"},
    {"ANSI, fixed width: a euro sign written as 0x80 is one byte of the line",
     "[list.txt]\nFormat=FixedLength\nCharacterSet=ANSI\nCol1=a Text Width 4\nCol2=b Text Width 2\n",
     "\x80" "100\xD5\xC5\n", "a TEXT(5); b TEXT(2) | '€100' '张'"},
    {"ANSI, fixed width: a euro sign written as A2 E3 is two", "[list.txt]\nFormat=FixedLength\nCharacterSet=ANSI\nCol1=a Width 3\nCol2=b Width 2\n",
     "\xA2\xE3" "1\xD5\xC5\n", "a TEXT; b TEXT | '€1' '张'"},
    {"ANSI, fixed width: a euro sign written both ways in one file, each counted as written",
     "[list.txt]\nFormat=FixedLength\nCharacterSet=ANSI\nCol1=a Width 3\n", "\x80" "12\n\xA2\xE3" "1\n\x80\xA2\xE3\n",
     "a TEXT | '€12' | '€1' | '€€'"},
    {"54936 is GB18030 itself, without a single byte 0x80", "[list.txt]\nCharacterSet=54936\n", "1,\x80\n",
     "error list.txt:1:2 0x80"},
    {"UNICODE with a big-endian byte order mark", "[list.txt]\nCharacterSet=UNICODE\n",
     std::string("\xFE\xFF\x00\x31\x00\x2C\x5F\x20\x4E\x09\x00\x0D\x00\x0A", 14), "F1 INTEGER; F2 TEXT | 1 '张三'"},
    {"1201 with a little-endian byte order mark", "[list.txt]\nCharacterSet=1201\n", "\xFF\xFE" + utf16le(u"a,1\n"),
     "F1 TEXT; F2 INTEGER | 'a' 1"},
    {"65001 with a UTF-16 byte order mark", "[list.txt]\nCharacterSet=65001\n", "\xFF\xFE" + utf16le(u"张\n"),
     "F1 TEXT | '张'"},
    {"U+FFFE is not text", "[list.txt]\nCharacterSet=UNICODE\n", utf16le(u"a\n\xFFFE\n"),
     "error list.txt:2:1 U+FFFE"},
    {"a UTF-16 surrogate without its other half is not text", "[list.txt]\nCharacterSet=UNICODE\n",
     utf16le(u"a\n") + std::string("\x00\xD8", 2) + utf16le(u"b\n"), "error list.txt:2:1 无法按 UTF-16LE 解码的字节 0x00 0xD8"},
    {"misfit: Single beyond its range", "[list.txt]\nCol1=A Single\n", "350000000000000000000000000000000000000\n",
     "error list.txt:1:1 第 1 条记录：列“A”的值不符合 Schema.ini 声明的类型 Single，超出了 Single 的范围"},
    {"misfit: a Double whose digits the .dbf would change", "[list.txt]\nCol1=A Double\n",
     "12.5\n1000000000000000000000000000000\n", "error list.txt:2:1 存入后会变成 1000000000000000019884624838656"},
    {"misfit: more digits than a Double keeps", "[list.txt]\nCol1=A Float\n", "12345678901234567\n",
     "error list.txt:1:1 存入后会变成 12345678901234568"},
    {"misfit: a Double too wide for a dBASE number", "[list.txt]\nCol1=A Double\n", "1180591620717411303424\n",
     "error list.txt:1:1 需要 22 位，超过了最多 20 位"},
    {"misfit: the numbers of a Double column too wide together", "[list.txt]\nCol1=A Double\n",
     "123456789012345\n0.000001\n", "error list.txt:2:1 需要 22 位"},
    {"Single and Double keep their numbers", "[list.txt]\nCol1=A Single\nCol2=B Double\n",
     "1.5e3,0.1\n-0.125,-0\n", "A DOUBLE; B DOUBLE | 1500 0.1 | -0.125 0"},
    {"fixed width: a 0x1A ending the file is its end", "[list.txt]\nFormat=FixedLength\nCol1=a Width 2\n",
     "12\r\n34\r\n\x1A", "a INTEGER | 12 | 34"},
    {"a code page file ending in 0x1A", "[list.txt]\nCharacterSet=1252\n", "caf\xE9\x1A", "F1 TEXT | 'café'"},
    {"a malformed entry", "[list.txt]\nFormat=CSVDelimited\nCol1=a Varchar\n", "1\n", "error Schema.ini:3 Varchar"},
};

class SchemaText : public testing::TestWithParam<SchemaTextCase> {};

// Each case imports into a working database in a folder of its own, so cases share nothing and can
// run in any order. A case passes either by the error it names or by the table it describes, and
// both are checked against the same expected string.
TEST_P(SchemaText, Imports) {
  const SchemaTextCase& c = GetParam();
  TempDir dir;
  if (!c.schema.empty()) dir.write("Schema.ini", c.schema);
  dir.write("list.txt", c.text);
  Catalog().create(creationString(dir.folder()));
  // Declared after dir, the connection is destroyed before it, so it is gone by the time the
  // folder's object is.
  Connection con;
  con.setConnectionString(workingConnectionString(dir.folder()));
  try {
    // The statement says HDR=No and FMT=Delimited in every case. Where a case expects a header
    // row, tabs or fixed widths, Schema.ini has to win over these words.
    con.execute("Select * Into list From [Text;HDR=No;FMT=Delimited;Database=" + dir.folder() + "].list.txt");
  } catch (const FileError& e) {
    // The error gives a full path, and cutting off the folder leaves list.txt, or Schema.ini when
    // the entry itself is malformed. A column of 0 means that none is known, so nothing is added
    // for it.
    std::string at = e.file().substr(dir.folder().size()) + ":" + std::to_string(e.line()) +
                     (e.column() ? ":" + std::to_string(e.column()) : "");
    // The space after the position keeps list.txt:2 from matching an expected list.txt:2:1 or
    // list.txt:21. This has to be an ASSERT: it leaves the test before the substr below, which
    // would throw if the expected string were shorter than its start.
    ASSERT_TRUE(c.expected.starts_with("error " + at + " ")) << e.what();
    // Skips "error " (6 characters), the position and one space. For "error list.txt:1:2 0x80" the
    // position has 12 characters, so the words start at 19 with 0x80.
    EXPECT_NE(std::string(e.what()).find(c.expected.substr(7 + at.size())), std::string::npos) << e.what();
    // A failed import must leave no table behind, not even the records read before the bad one. A
    // second handle on the file looks, as con is still open.
    EXPECT_FALSE(sqlite::Database::open(workingDatabasePath(dir.folder())).tableExists("list"));
    return;
  }
  // Reached only when the import succeeded. A case that expects an error fails here as well,
  // because no dump starts with the word error, so an error that does not come is noticed.
  EXPECT_EQ(dumpTable(sqlite::Database::open(workingDatabasePath(dir.folder()))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SchemaText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SchemaTextCase>& param) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, which rules the labels out. The number is the position in
                           // kCases, so a case added in the middle renames those after it.
                           return "case" + std::to_string(param.index);
                         });

}  // namespace
