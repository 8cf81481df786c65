// The Text driver: encodings, records, columns, types and stored values, and
// the formats a Schema.ini can ask for, given directly or by a Schema.ini
// beside the file (each format, the header row, character sets, declared
// types and widths, fixed-width files, and the errors that stop an import
// instead of nulling a value); its progress over both passes.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "column_type.h"
#include "engine.h"
#include "error.h"
#include "reader_checks.h"
#include "sqlite/sqlite.h"
#include "temp_dir.h"
#include "text/text_driver.h"
#include "working_store.h"

using namespace store;
using namespace std::string_literals;
using testing_support::TempDir;
using testing_support::utf16;

namespace {

// These helpers fix which alternative of Value a case table means: I(1) is the integer 1, R(1) the
// real 1.0, S("1") a text, and N the null. sameValue() treats them as different, so the choice of
// helper is part of what a case checks.
Value I(std::int64_t v) { return Value{v}; }
Value R(double v) { return Value{v}; }
Value S(std::string v) { return Value{std::move(v)}; }
const Value N{};

// A table as read back: names and types run in column order, and each row holds one value per
// column in that same order.
struct Table {
  std::vector<std::string> names;
  std::vector<std::string> types;
  std::vector<Row> rows;
};

// Rows come back in rowid order, so a record inserted out of order shows as a wrong row. It takes
// what SELECT * gives, so a column too many or too few shows up in types and in each row's length.
Table readTable(const sqlite::Database& db, const std::string& name) {
  Table t;
  sqlite::Statement st(db, "SELECT * FROM " + sqlite::quoteIdentifier(name) + " ORDER BY rowid");
  for (int i = 0; i < st.columnCount(); ++i) {
    t.names.push_back(st.columnName(i));
    t.types.push_back(st.columnDeclaredType(i));
  }
  while (st.step()) {
    Row row;
    for (int i = 0; i < st.columnCount(); ++i) {
      // The kind is asked for each value, not taken from the column: SQLite may store values of
      // different types under one declared type, such as the integer 1 and the real 2.25 in a
      // DECIMAL column.
      switch (st.columnType(i)) {
        case sqlite::ValueType::Null: row.emplace_back(std::monostate{}); break;
        case sqlite::ValueType::Integer: row.emplace_back(st.columnInt64(i)); break;
        case sqlite::ValueType::Float: row.emplace_back(st.columnDouble(i)); break;
        // Copied into a string because SQLite lets go of a column's text at the next step.
        // Whatever is not null, integer or real lands here as text.
        default: row.emplace_back(std::string(st.columnText(i))); break;
      }
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

// Equal values; a real SQLite keeps as an integer (a DECIMAL column's 2.0) counts as that real.
bool sameValue(const Value& want, const Value& got) {
  // The allowance runs one way. A DECIMAL column has numeric affinity, so SQLite stores 10.0 as
  // the integer 10, and R(10) must accept it; but I(10) against a stored real 10.0 falls through
  // to the comparison below and differs.
  if (const auto* d = std::get_if<double>(&want))
    if (const auto* i = std::get_if<std::int64_t>(&got)) return static_cast<double>(*i) == *d;
  // Variants are equal when they hold the same alternative and the same value, so the text "7"
  // never passes for the number 7.
  return want == got;
}

// The kind goes before the value so that a failure message tells int 1, real 1 and text "1" apart.
// The last return relies on string being the one alternative left: std::get would throw on
// another.
std::string show(const Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return "null";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return "int " + std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return "real " + formatShortest(*d);
  return "text \"" + std::get<std::string>(v) + "\"";
}

// The cases fill this struct by position, so the order of the fields matters and a new one belongs
// at the end with a default. A case that must succeed but needs a format writes nullptr, 0 to step
// over problem and line.
struct Case {
  const char* name;
  // A std::string, so a NUL can stand inside; such cases use the s suffix, as a plain literal
  // would end at the NUL. "\x80" "100" is written in two pieces because a hex escape swallows all
  // hex digits that follow it.
  std::string bytes;
  // For DECIMAL(p,s), s is the most decimals in the column and p adds the most whole digits: 1,
  // 2.25 and -0.5 give 1 + 2, so DECIMAL(3,2). Signs do not count, nor does a lone 0 before the
  // point: 0.5 and 0.25 give DECIMAL(2,2). At 15 digits the type holds: 123456789012.5 with 0.125
  // needs 12 + 3 and is DECIMAL(15,3), while 1234567890123.5 with 0.125 needs 16 and makes the
  // column TEXT.
  std::vector<std::string> types;  // declared, in column order
  // An empty field without quotes is N and a quoted empty one is S(""). The widest record sets the
  // number of columns, so in "1\n2,x,y\n" the first row is I(1), N, N.
  std::vector<Row> rows;
  // Null means that the import must succeed. When it is set, runCase() returns from its catch
  // block, so types and rows are not looked at and are left empty.
  const char* problem = nullptr;  // an error whose message holds this ...
  std::int64_t line = 0;          // ... naming this line
  // Also picks the route: with a format, runCase() calls the driver directly, without one it goes
  // through SQL.
  std::optional<text::TextFormat> format = {};  // given directly instead of the defaults
  // Header names are trimmed, and a blank or missing one becomes F and its position. A repeat gets
  // a number, compared without regard to case: "id, 金额 ,,ID,金额" over a record of six fields gives
  // id, 金额, F3, ID2, 金额2, F6.
  std::vector<std::string> names = {};          // checked when given
};

// GoogleTest prints a parameter with this operator, so failures show the case's name instead of
// its raw bytes. It is found through the argument's type and must stay in Case's namespace.
std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

// An empty quote means that no character quotes, so quotation marks are data. Whatever is not set
// here keeps TextFormat's own default.
text::TextFormat withFormat(char delimiter, std::optional<char> quote, bool header,
                            text::Charset::Kind charset = text::Charset::Kind::Detect) {
  text::TextFormat f;
  f.delimiter = delimiter;
  f.quote = quote;
  f.header = header;
  f.charset.kind = charset;
  return f;
}

// Imports c.bytes as the window does (through Connection::execute), or with
// c.format through the driver, and checks the table or the error.
void runCase(const Case& c) {
  TempDir dir;
  // The space and the Chinese characters take the name through the SQL text and the file system as
  // well; both routes below repeat it and must be changed along with it.
  const std::string path = dir.write("数据 1.txt", c.bytes);
  // Both routes work on this folder's database, one opening it by its path, the other through a
  // connection string, so it is set up before either runs.
  Catalog().create(creationString(dir.folder()));
  // No case can have -1 rows, so the count check further down cannot pass on a value that was
  // never assigned.
  std::int64_t count = -1;
  try {
    if (c.format) {
      auto db = sqlite::Database::open(workingDatabasePath(dir.folder()));
      // The empty last argument is where TextDriverProgress passes its callback: no progress is
      // asked for here.
      count = text::importFile(db, {"t", dir.folder(), "数据 1.txt", false}, *c.format, {});
    } else {
      Connection con;
      con.setConnectionString(workingConnectionString(dir.folder()));
      count = con.execute("Select * Into t From [Text;HDR=No;FMT=Delimited;Database=" + dir.folder() + "].数据 1.txt");
    }
  } catch (const FileError& e) {
    // This has to come before the find() below, which must not be given a null pointer. It also
    // turns an error in a case that should succeed into a failure showing the message.
    ASSERT_TRUE(c.problem) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_EQ(e.file(), path);
    // A failed import must leave no table behind. The database is opened anew, so the check sees
    // what was committed, not what the import's own connection may have had pending.
    EXPECT_FALSE(sqlite::Database::open(workingDatabasePath(dir.folder())).tableExists("t"));
    return;
  }
  // Reached when nothing was thrown. The message is built only if the assertion fails, and then
  // problem is not null.
  ASSERT_FALSE(c.problem) << "expected an error: " << c.problem;
  Table t = readTable(sqlite::Database::open(workingDatabasePath(dir.folder())), "t");
  EXPECT_EQ(t.types, c.types);
  if (!c.names.empty()) {
    EXPECT_EQ(t.names, c.names);
  }
  // The returned count is of records stored: a header row is not among them, so the header_only
  // case expects 0.
  EXPECT_EQ(count, static_cast<std::int64_t>(c.rows.size()));
  // ASSERT, not EXPECT, here and for each row's length: the loops index the table by the sizes of
  // the expected rows and would run past the end of a shorter one.
  ASSERT_EQ(t.rows.size(), c.rows.size());
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    ASSERT_EQ(t.rows[r].size(), c.rows[r].size()) << "row " << r;
    for (std::size_t k = 0; k < c.rows[r].size(); ++k)
      EXPECT_TRUE(sameValue(c.rows[r][k], t.rows[r][k]))
          << "row " << r << " column " << k << ": want " << show(c.rows[r][k]) << ", got " << show(t.rows[r][k]);
  }
}

// One test body serves both lists of cases, Cases and Formats; whether a case carries a format
// decides its route in runCase().
class TextDriver : public testing::TestWithParam<Case> {};
TEST_P(TextDriver, MakesTheTableOrNamesTheFault) { runCase(GetParam()); }

// For cases whose two columns both come out as TEXT. Types are compared as a whole list, so it
// fits tables of exactly two columns.
const std::vector<std::string> kText2{"TEXT", "TEXT"};

// None of these cases gives a format, so they run through Connection::execute with HDR=No, and the
// character set is detected. A 0x1A counts as the end of the file when it is the last character:
// "2,b\x1A" gives b, but "a\x1A\n" keeps it. In UTF-16 a last byte of 0x1A may be half of a
// character, so the big-endian "1\x1A" is kept whole.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextDriver,
    testing::Values(
        Case{"quotes_and_doubled_quotes", "\"a,b\",\"say \"\"hi\"\"\",x\"y,\"ab\"cd,\"\"\n",
             {"TEXT", "TEXT", "TEXT", "TEXT", "TEXT"},
             {{S("a,b"), S("say \"hi\""), S("x\"y"), S("abcd"), S("")}}},
        Case{"line_breaks_inside_quotes", "1,\"one\r\ntwo\"\n2,\"a\nb\rc\"\n",
             {"INTEGER", "TEXT"}, {{I(1), S("one\r\ntwo")}, {I(2), S("a\nb\rc")}}},
        Case{"cr_lf_and_crlf", "1,a\r2,b\n3,c\r\n4,d", {"INTEGER", "TEXT"},
             {{I(1), S("a")}, {I(2), S("b")}, {I(3), S("c")}, {I(4), S("d")}}},
        Case{"ragged_records_filled_with_nulls", "1\n2,x,y\n3,,\n4,z\n", {"INTEGER", "TEXT", "TEXT"},
             {{I(1), N, N}, {I(2), S("x"), S("y")}, {I(3), N, N}, {I(4), S("z"), N}}},
        Case{"empty_lines_skipped_a_line_of_spaces_kept", "\n\r\n1,a\n\n  \r\n2,b\r\n\r\n", kText2,
             {{S("1"), S("a")}, {S("  "), N}, {S("2"), S("b")}}},
        Case{"gbk_after_ascii_lines", "1,abc\r\n2,\xd5\xc5\xc8\xfd\r\n3,\xc0\xee\xcb\xc4 \r\n", {"INTEGER", "TEXT"},
             {{I(1), S("abc")}, {I(2), S("张三")}, {I(3), S("李四 ")}}},
        Case{"utf8_with_mark", "\xEF\xBB\xBF名字,1\n", {"TEXT", "INTEGER"}, {{S("名字"), I(1)}}},
        Case{"utf8_without_mark", "名字,𠀀\n", kText2, {{S("名字"), S("𠀀")}}},
        Case{"utf16_le", utf16(u"张三,12\r\n𠀀,-3\r\n", false), {"TEXT", "INTEGER"},
             {{S("张三"), I(12)}, {S("𠀀"), I(-3)}}},
        Case{"utf16_be", utf16(u"名字,2024/2/9\n", true), {"TEXT", "DATE"}, {{S("名字"), S("2024-02-09")}}},
        Case{"leading_zeros_stay_text", "000123,0,0.5\n7,0,0.25\n", {"TEXT", "INTEGER", "DECIMAL(2,2)"},
             {{S("000123"), I(0), R(0.5)}, {S("7"), I(0), R(0.25)}}},
        Case{"long_numbers", "123456789012345,1234567890123456,110101199003077777,11010119900307777X\n",
             {"INTEGER", "TEXT", "TEXT", "TEXT"},
             {{I(123456789012345), S("1234567890123456"), S("110101199003077777"), S("11010119900307777X")}}},
        Case{"negative_decimals", "-1.5,-0.25\n2,-3\n", {"DECIMAL(2,1)", "DECIMAL(3,2)"},
             {{R(-1.5), R(-0.25)}, {R(2), R(-3)}}},
        Case{"mixed_integers_and_decimals", "1,10\n2.25,3\n-0.5,7.125\n", {"DECIMAL(3,2)", "DECIMAL(5,3)"},
             {{R(1), R(10)}, {R(2.25), R(3)}, {R(-0.5), R(7.125)}}},
        Case{"decimal_of_more_than_15_digits_stays_text", "123456789012.5,1234567890123.5\n0.125,0.125\n",
             {"DECIMAL(15,3)", "TEXT"}, {{R(123456789012.5), S("1234567890123.5")}, {R(0.125), S("0.125")}}},
        Case{"spaces_around_numbers_and_quoted_numbers", " 42 , 2024-1-5 ,\" 7 \", a \n", {"INTEGER", "DATE", "INTEGER", "TEXT"},
             {{I(42), S("2024-01-05"), I(7), S(" a ")}}},
        Case{"dates_and_impossible_dates", "2024-02-29,2023/1/5,2023-02-30\n2000-12-31,2023/12/31,1900-02-29\n",
             {"DATE", "DATE", "TEXT"},
             {{S("2024-02-29"), S("2023-01-05"), S("2023-02-30")}, {S("2000-12-31"), S("2023-12-31"), S("1900-02-29")}}},
        Case{"empty_file", "", {"TEXT"}, {}},
        Case{"only_empty_lines", "\r\n\n\r", {"TEXT"}, {}},
        Case{"nul_byte", "a,b\n1,\0x\n"s, {}, {}, "NUL", 2},
        Case{"nul_byte_in_gbk", "\xd5\xc5\n\0\n"s, {}, {}, "NUL", 2},
        Case{"invalid_gb18030", "\xd5\xc5,1\n\xd5\xc5,\x81\x20\n", {}, {}, "GB18030", 2},
        Case{"euro_byte_in_detected_gbk", "1,\x80" "100\r\n2,\xd5\xc5\r\n", {"INTEGER", "TEXT"},
             {{I(1), S("€100")}, {I(2), S("张")}}},
        Case{"ctrl_z_after_the_last_line_end_is_the_end", "1,a\r\n2,b\r\n\x1A", {"INTEGER", "TEXT"},
             {{I(1), S("a")}, {I(2), S("b")}}},
        Case{"ctrl_z_ending_the_last_line_is_the_end", "1,a\r\n2,b\x1A", {"INTEGER", "TEXT"},
             {{I(1), S("a")}, {I(2), S("b")}}},
        Case{"ctrl_z_ending_a_gbk_file_is_the_end", "1,\xd5\xc5\r\n\x1A", {"INTEGER", "TEXT"}, {{I(1), S("张")}}},
        Case{"ctrl_z_alone_is_an_empty_file", "\x1A", {"TEXT"}, {}},
        Case{"ctrl_z_elsewhere_stays_data", "1,a\x1A\n\x1A\n", kText2, {{S("1"), S("a\x1A")}, {S("\x1A"), N}}},
        Case{"utf16_ending_in_byte_1a_keeps_its_character", utf16(u"1\x1A", true), {"TEXT"}, {{S("1\x1A")}}},
        Case{"open_quote_names_the_line_where_the_field_began", "1,\"x\ny\"\n2,\"open\n\nmore\n", {}, {},
             "没有闭合", 3}));

// Delimiter, quote, header row and character set, as a Schema.ini gives them.
INSTANTIATE_TEST_SUITE_P(
    Formats, TextDriver,
    testing::Values(
        Case{"pipe_delimiter", "1|a,b|\"x|y\"\n", {"INTEGER", "TEXT", "TEXT"}, {{I(1), S("a,b"), S("x|y")}},
             nullptr, 0, withFormat('|', '"', false)},
        Case{"tab_delimiter_no_quote", "\"1\"\t'a'\t\"b\n", {"TEXT", "TEXT", "TEXT"}, {{S("\"1\""), S("'a'"), S("\"b")}},
             nullptr, 0, withFormat('\t', std::nullopt, false)},
        Case{"apostrophe_quote", "'a,b','it''s',\"c\"\n", {"TEXT", "TEXT", "TEXT"}, {{S("a,b"), S("it's"), S("\"c\"")}},
             nullptr, 0, withFormat(',', '\'', false)},
        Case{"header_names_blank_repeated_and_missing", "id, 金额 ,,ID,金额\n1,2.5,x,4,5,6\n",
             {"INTEGER", "DECIMAL(2,1)", "TEXT", "INTEGER", "INTEGER", "INTEGER"},
             {{I(1), R(2.5), S("x"), I(4), I(5), I(6)}}, nullptr, 0, withFormat(',', '"', true),
             {"id", "金额", "F3", "ID2", "金额2", "F6"}},
        Case{"header_only", "a,b\n", kText2, {}, nullptr, 0, withFormat(',', '"', true), {"a", "b"}},
        Case{"charset_given_over_detection", "\xc3\xa9\n", {"TEXT"}, {{S("茅")}}, nullptr, 0,
             withFormat(',', '"', false, text::Charset::Kind::Gb18030)},
        Case{"utf16_given_without_mark", utf16(u"1,a\n", false, false), {"INTEGER", "TEXT"}, {{I(1), S("a")}},
             nullptr, 0, withFormat(',', '"', false, text::Charset::Kind::Utf16LE)},
        Case{"delimiter_that_is_a_line_break", "1\n", {}, {}, "分隔符", 0, withFormat('\n', '"', false)}));

// The folder holds no gone.txt. The error has to carry the full path, and the table named in the
// statement must not exist afterwards.
TEST(TextDriverFiles, MissingFileIsNamedAndNoTableIsMade) {
  TempDir dir;
  Catalog().create(creationString(dir.folder()));
  Connection con;
  con.setConnectionString(workingConnectionString(dir.folder()));
  try {
    con.execute("Select * Into t From [Text;HDR=No;FMT=Delimited;Database=" + dir.folder() + "].gone.txt");
    FAIL() << "a missing file must fail";
  } catch (const FileError& e) {
    // Plain joining works because folder() ends with its separator; SchemaText relies on the same
    // when it cuts the folder off a path.
    EXPECT_EQ(e.file(), dir.folder() + "gone.txt");
  }
  EXPECT_FALSE(sqlite::Database::open(workingDatabasePath(dir.folder())).tableExists("t"));
}

// The first pass reports as Reading and the second as Writing. The last report must stand at the
// file's full size in bytes and at all 40000 rows.
TEST(TextDriverProgress, CountsBothPasses) {
  TempDir dir;
  std::string bytes;
  for (int i = 0; i < 40000; ++i) bytes += std::to_string(i) + ",x\n";
  dir.write("p.txt", bytes);
  auto db = sqlite::Database::openMemory();
  std::vector<Progress> seen;
  auto rows = text::importFile(db, {"t", dir.folder(), "p.txt", false}, text::TextFormat{},
                               [&](const Progress& p) { seen.push_back(p); });
  EXPECT_EQ(rows, 40000);
  // Must hold before front() and back() are used, which are undefined on an empty vector.
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.front().stage, Stage::Reading);
  EXPECT_EQ(seen.back().stage, Stage::Writing);
  EXPECT_EQ(seen.back().rows, 40000);
  EXPECT_EQ(seen.back().done, seen.back().total);
  EXPECT_EQ(seen.back().total, static_cast<std::int64_t>(bytes.size()));
  EXPECT_EQ(seen.back().percent(), 100);
  // percent() covers both passes together, so it may stand still but not fall back when Writing
  // begins. The loop starts at 1 because each report is compared with the one before it.
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].percent(), seen[i].percent());
}

}  // namespace

namespace {

// The second pass reads and converts ahead of the inserts: a value changed
// far ahead of them, once the second pass has begun, still fails the import
// with its own line, column and value, and no table is left.
TEST(TextDriverProgress, ValueChangedLateInTheSecondPassIsNamed) {
  constexpr int kRecords = 300000;  // about 4 MB: far more than is read ahead of the first report
  constexpr int kChanged = 290000;
  TempDir dir;
  std::string bytes;
  std::size_t changedAt = 0;
  for (int i = 1; i <= kRecords; ++i) {
    // Taken before the record is appended, so it is the offset of the record's first byte: 988884
    // bytes for records 1 to 99999 and 190000 records of 11 bytes make 3078884.
    if (i == kChanged) changedAt = bytes.size();
    bytes += std::to_string(i) + ",abc\n";
  }
  const std::string path = dir.write("late.txt", bytes);
  auto db = sqlite::Database::openMemory();
  bool changed = false;
  auto change = [&](const Progress& p) {
    // The change waits for the first bytes of the second pass. By then the first pass has settled
    // the column as INTEGER; changed any earlier, the value could simply make the column TEXT and
    // the import would succeed. The flag keeps it to one change.
    if (changed || p.stage != Stage::Writing || p.done == 0) return;
    changed = true;
    // Opening for both reading and writing does not truncate the file. The stream is flushed and
    // closed when the callback returns, so the new byte is in the file before the import goes on.
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);  // in place, never shorter
    // Five bytes in is the last of the six digits of 290000; the comma and the line end stay where
    // they were, so the record keeps its shape and line number.
    file.seekp(static_cast<std::streamoff>(changedAt + 5));
    file.put('x');  // "290000" -> "29000x": no longer an integer
  };
  try {
    text::importFile(db, {"t", dir.folder(), "late.txt", false}, text::TextFormat{}, change);
    FAIL() << "a changed value must fail the import";
  } catch (const FileError& e) {
    // Shows that the error came after the callback's change and was not some earlier fault.
    EXPECT_TRUE(changed);
    EXPECT_EQ(e.file(), path);
    // Without a header and with one line to a record, the record's number is also its line.
    EXPECT_EQ(e.line(), kChanged);
    EXPECT_EQ(e.column(), 1);
    EXPECT_EQ(e.value(), "29000x");
  }
  // Asked of the connection that ran the import: the failure must have undone the table there too.
  EXPECT_FALSE(db.tableExists("t"));
}

}  // namespace

namespace {

// The table in one line: "name TYPE; ... | row | row", texts in quotes.
std::string dumpTable(const sqlite::Database& db) {
  // The table's name is fixed because SchemaText always imports into list.
  sqlite::Statement st(db, "SELECT * FROM \"list\" ORDER BY rowid");
  std::string out;
  for (int i = 0; i < st.columnCount(); ++i)
    out += (i ? "; " : "") + std::string(st.columnName(i)) + " " + std::string(st.columnDeclaredType(i));
  while (st.step()) {
    out += " |";
    for (int i = 0; i < st.columnCount(); ++i) {
      switch (st.columnType(i)) {
        case sqlite::ValueType::Null: out += " null"; break;
        case sqlite::ValueType::Integer: out += " " + std::to_string(st.columnInt64(i)); break;
        // Gives the shortest form, so a real 1500.0 shows as 1500 and 0.0001 as 1e-04. A whole
        // real therefore looks like an integer in the dump; the declared type in front of the rows
        // tells them apart.
        case sqlite::ValueType::Float: out += " " + formatShortest(st.columnDouble(i)); break;
        default: out += " '" + std::string(st.columnText(i)) + "'"; break;
      }
    }
  }
  return out;
}

// Writes no byte order mark; cases that want one put its bytes in front. Units go out unchecked,
// so text that is not valid, such as U+FFFE, can be written too.
std::string utf16le(std::u16string_view text) {
  std::string out;
  // Low byte first: 张, U+5F20, becomes 20 5F. Appending a list of two chars keeps zero bytes,
  // which every ASCII character has here: a becomes 61 00.
  for (char16_t u : text) out += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return out;
}

// One import of list.txt under a Schema.ini, with its whole outcome, table or error, in a single
// string that SchemaText compares.
struct SchemaTextCase {
  const char* label;
  // Section names match without regard to case, so [LIST.TXT] applies to list.txt. A section for
  // another file is passed over, even with a column type that does not exist.
  std::string schema;    // the Schema.ini; empty: none
  std::string text;      // list.txt
  std::string expected;  // dumpTable(), or "error FILE:LINE[:COLUMN] words of the message"
};

// GoogleTest calls this to print a parameter. The tests are named by number, so the label printed
// here is what tells which case failed.
void PrintTo(const SchemaTextCase& c, std::ostream* os) { *os << c.label; }

// Fixed widths count bytes in a code page file and characters in UTF-8 or UTF-16, while TEXT(n)
// counts GB18030 bytes. So Width 2 in a UTF-8 file gives TEXT(4), as 李四 takes 4 bytes. A euro sign
// written as 0x80 fills one byte of the line but two in the table: "\x80" "100" fits Width 4 and
// the column becomes TEXT(5). A delimited column's declared width is already in GB18030 bytes and
// is not widened: 张三丰 needs 6 and fails Width 4.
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

TEST_P(SchemaText, Imports) {
  const SchemaTextCase& c = GetParam();
  TempDir dir;
  if (!c.schema.empty()) dir.write("Schema.ini", c.schema);
  dir.write("list.txt", c.text);
  Catalog().create(creationString(dir.folder()));
  Connection con;
  con.setConnectionString(workingConnectionString(dir.folder()));
  try {
    // The statement asks for HDR=No and FMT=Delimited in every case; header rows and fixed widths
    // come from Schema.ini, whose settings win over these.
    con.execute("Select * Into list From [Text;HDR=No;FMT=Delimited;Database=" + dir.folder() + "].list.txt");
  } catch (const FileError& e) {
    // Builds the FILE:LINE[:COLUMN] part of expected. The file may be Schema.ini itself, as for a
    // malformed entry, and a column of 0 means that the error names none, so it is left out.
    std::string at = e.file().substr(dir.folder().size()) + ":" + std::to_string(e.line()) +
                     (e.column() ? ":" + std::to_string(e.column()) : "");
    // The space after the position keeps list.txt:2 from matching an expected list.txt:2:1 or
    // list.txt:20. As an ASSERT it also guards the substr() below and stops a case that expected a
    // table.
    ASSERT_TRUE(c.expected.starts_with("error " + at + " ")) << e.what();
    // The 7 is "error " and the space after the position. For "error Schema.ini:3 Varchar" the
    // position has 12 characters, so the words start at 19, with Varchar.
    EXPECT_NE(std::string(e.what()).find(c.expected.substr(7 + at.size())), std::string::npos) << e.what();
    EXPECT_FALSE(sqlite::Database::open(workingDatabasePath(dir.folder())).tableExists("list"));
    return;
  }
  // Also catches an error that did not come: a dump cannot equal a string that begins with "error
  // list.txt:".
  EXPECT_EQ(dumpTable(sqlite::Database::open(workingDatabasePath(dir.folder()))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Cases, SchemaText, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SchemaTextCase>& param) {
                           // GoogleTest allows only letters, digits and underscores in these
                           // names, which the labels do not keep to. The index starts at 0, so a
                           // case put in the middle renumbers those after it.
                           return "case" + std::to_string(param.index);
                         });

}  // namespace
