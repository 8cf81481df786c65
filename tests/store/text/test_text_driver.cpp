// The Text driver: encodings, records, columns, types and stored values, and
// the formats a Schema.ini can ask for.

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "text/column_guess.h"
#include "text/column_names.h"
#include "text/delimited_reader.h"
#include "engine.h"
#include "error.h"
#include "file_system.h"
#include "text/fixed_width_reader.h"
#include "text/record_prefetch.h"
#include "sqlite/sqlite.h"
#include "temp_dir.h"
#include "text/text_decoder.h"
#include "text/text_driver.h"
#include "working_store.h"

using namespace store;
using namespace std::string_literals;
using testing_support::TempDir;

namespace {

Value I(std::int64_t v) { return Value{v}; }
Value R(double v) { return Value{v}; }
Value S(std::string v) { return Value{std::move(v)}; }
const Value N{};

// UTF-16 bytes of text, with or without the byte order mark.
std::string utf16(std::u16string_view text, bool bigEndian, bool mark = true) {
  std::string bytes;
  auto put = [&](char16_t u) {
    char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
    bytes += bigEndian ? hi : lo;
    bytes += bigEndian ? lo : hi;
  };
  if (mark) put(u'\xFEFF');
  for (char16_t u : text) put(u);
  return bytes;
}

struct Table {
  std::vector<std::string> names;
  std::vector<std::string> types;
  std::vector<Row> rows;
};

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
      switch (st.columnType(i)) {
        case sqlite::ValueType::Null: row.emplace_back(std::monostate{}); break;
        case sqlite::ValueType::Integer: row.emplace_back(st.columnInt64(i)); break;
        case sqlite::ValueType::Float: row.emplace_back(st.columnDouble(i)); break;
        default: row.emplace_back(std::string(st.columnText(i))); break;
      }
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

// Equal values; a real SQLite keeps as an integer (a DECIMAL column's 2.0) counts as that real.
bool sameValue(const Value& want, const Value& got) {
  if (const auto* d = std::get_if<double>(&want))
    if (const auto* i = std::get_if<std::int64_t>(&got)) return static_cast<double>(*i) == *d;
  return want == got;
}

std::string show(const Value& v) {
  if (std::holds_alternative<std::monostate>(v)) return "null";
  if (const auto* i = std::get_if<std::int64_t>(&v)) return "int " + std::to_string(*i);
  if (const auto* d = std::get_if<double>(&v)) return "real " + formatShortest(*d);
  return "text \"" + std::get<std::string>(v) + "\"";
}

struct Case {
  const char* name;
  std::string bytes;
  std::vector<std::string> types;  // declared, in column order
  std::vector<Row> rows;
  const char* problem = nullptr;  // an error whose message holds this ...
  std::int64_t line = 0;          // ... naming this line
  std::optional<text::TextFormat> format = {};  // given directly instead of the defaults
  std::vector<std::string> names = {};          // checked when given
};

std::ostream& operator<<(std::ostream& out, const Case& c) { return out << c.name; }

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
  const std::string path = dir.write("数据 1.txt", c.bytes);
  Catalog().create(creationString(dir.folder()));
  std::int64_t count = -1;
  try {
    if (c.format) {
      auto db = sqlite::Database::open(workingDatabasePath(dir.folder()));
      count = text::importFile(db, {"t", dir.folder(), "数据 1.txt", false}, *c.format, {});
    } else {
      Connection con;
      con.setConnectionString(workingConnectionString(dir.folder()));
      count = con.execute("Select * Into t From [Text;HDR=No;FMT=Delimited;Database=" + dir.folder() + "].数据 1.txt");
    }
  } catch (const FileError& e) {
    ASSERT_TRUE(c.problem) << e.what();
    EXPECT_NE(std::string(e.what()).find(c.problem), std::string::npos) << e.what();
    EXPECT_EQ(e.line(), c.line) << e.what();
    EXPECT_EQ(e.file(), path);
    EXPECT_FALSE(sqlite::Database::open(workingDatabasePath(dir.folder())).tableExists("t"));
    return;
  }
  ASSERT_FALSE(c.problem) << "expected an error: " << c.problem;
  Table t = readTable(sqlite::Database::open(workingDatabasePath(dir.folder())), "t");
  EXPECT_EQ(t.types, c.types);
  if (!c.names.empty()) {
    EXPECT_EQ(t.names, c.names);
  }
  EXPECT_EQ(count, static_cast<std::int64_t>(c.rows.size()));
  ASSERT_EQ(t.rows.size(), c.rows.size());
  for (std::size_t r = 0; r < c.rows.size(); ++r) {
    ASSERT_EQ(t.rows[r].size(), c.rows[r].size()) << "row " << r;
    for (std::size_t k = 0; k < c.rows[r].size(); ++k)
      EXPECT_TRUE(sameValue(c.rows[r][k], t.rows[r][k]))
          << "row " << r << " column " << k << ": want " << show(c.rows[r][k]) << ", got " << show(t.rows[r][k]);
  }
}

class TextDriver : public testing::TestWithParam<Case> {};
TEST_P(TextDriver, MakesTheTableOrNamesTheFault) { runCase(GetParam()); }

const std::vector<std::string> kText2{"TEXT", "TEXT"};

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

TEST(TextDriverFiles, MissingFileIsNamedAndNoTableIsMade) {
  TempDir dir;
  Catalog().create(creationString(dir.folder()));
  Connection con;
  con.setConnectionString(workingConnectionString(dir.folder()));
  try {
    con.execute("Select * Into t From [Text;HDR=No;FMT=Delimited;Database=" + dir.folder() + "].gone.txt");
    FAIL() << "a missing file must fail";
  } catch (const FileError& e) {
    EXPECT_EQ(e.file(), dir.folder() + "gone.txt");
  }
  EXPECT_FALSE(sqlite::Database::open(workingDatabasePath(dir.folder())).tableExists("t"));
}

struct WantRecord {
  std::int64_t line;
  std::vector<std::string> fields;
};

// Reads every record of `reader`: they are `want`, and no more.
void expectRecords(text::RecordSource& reader, const std::vector<WantRecord>& want) {
  for (const WantRecord& w : want) {
    ASSERT_TRUE(reader.next());
    EXPECT_EQ(reader.record().line, w.line);
    std::vector<std::string> got;
    for (const auto& f : reader.record().fields) got.emplace_back(f.text);
    EXPECT_EQ(got, w.fields);
  }
  EXPECT_FALSE(reader.next());
}

// Sizes from the smallest block to one beyond a file of `bytes`: every
// place a block end can fall, and the default size.
std::vector<std::size_t> everyBlockSize(std::size_t bytes) {
  std::vector<std::size_t> blocks{64 * 1024};
  for (std::size_t block = 4; block <= bytes + 1; ++block) blocks.push_back(block);
  return blocks;
}

// The same records whatever the block size, so a CR LF, a doubled quote, a
// quote that may close its field or a character cut by a block end changes
// nothing; nor does a block end inside a record whose fields are partly read
// in place and partly put together.
TEST(RecordReader, BlockEndsChangeNothing) {
  const std::vector<WantRecord> want{
      {1, {"1", "张三", ""}}, {2, {"2", "a\"b", "x\r\ny"}}, {5, {"3", "  "}}, {6, {"李四", "a,b\"cd"}},
      {7, {"5", ""}},         {8, {"6", "q"}}};
  const std::u16string text = u"1,张三,\"\"\r\n2,\"a\"\"b\",\"x\r\ny\"\r\r\n3,  \r李四,\"a,b\"\"c\"d\n5,\n6,\"q\"";
  struct Encoded {
    std::string bytes;
    text::Charset::Kind charset;
  };
  const std::vector<Encoded> files{
      {"1,\xe5\xbc\xa0\xe4\xb8\x89,\"\"\r\n2,\"a\"\"b\",\"x\r\ny\"\r\r\n3,  \r\xe6\x9d\x8e\xe5\x9b\x9b,\"a,b\"\"c\"d\n5,\n6,\"q\"",
       text::Charset::Kind::Detect},
      {"1,\xd5\xc5\xc8\xfd,\"\"\r\n2,\"a\"\"b\",\"x\r\ny\"\r\r\n3,  \r\xc0\xee\xcb\xc4,\"a,b\"\"c\"d\n5,\n6,\"q\"",
       text::Charset::Kind::Gb18030},
      {utf16(text, false), text::Charset::Kind::Detect}};
  TempDir dir;
  for (const Encoded& e : files) {
    const std::string path = dir.write("r.txt", e.bytes);
    for (std::size_t block : everyBlockSize(e.bytes.size())) {
      SCOPED_TRACE("block " + std::to_string(block) + ", charset " + std::to_string(static_cast<int>(e.charset)));
      fs::File file = fs::File::openForReading(path);
      text::TextDecoder decoder(file, text::Charset{e.charset, {}}, block);
      text::DelimitedReader reader(decoder, {}, path, 100);
      expectRecords(reader, want);
    }
  }
  // GB18030 handed out as it stands: the same records in the file's own bytes.
  std::vector<WantRecord> asIs = want;
  asIs[0].fields[1] = "\xd5\xc5\xc8\xfd";
  asIs[3].fields[0] = "\xc0\xee\xcb\xc4";
  const std::string path = dir.write("r.txt", files[1].bytes);
  for (std::size_t block : everyBlockSize(files[1].bytes.size())) {
    SCOPED_TRACE("as it stands, block " + std::to_string(block));
    fs::File file = fs::File::openForReading(path);
    text::TextDecoder decoder(file, text::Charset{text::Charset::Kind::Gb18030, {}}, block);
    decoder.handOutGb18030AsIs();
    text::DelimitedReader reader(decoder, {}, path, 100);
    expectRecords(reader, asIs);
  }
}

// Fixed-width lines too: one that a block end cuts is put together, one that
// lies whole in a block is cut in place, and either way a euro sign that was
// the byte 0x80 takes one byte of its column's width.
TEST(RecordReader, FixedWidthBlockEndsChangeNothing) {
  const std::vector<WantRecord> want{{1, {"ab", "张三", "x€"}}, {3, {"1", "李四", ""}}, {4, {"xyz", "€€€€", "ab"}}};
  const std::string bytes = "ab \xD5\xC5\xC8\xFDx\x80\r\n\r\n1  \xC0\xEE\xCB\xC4\nxyz\x80\x80\x80\x80" "ab";
  TempDir dir;
  const std::string path = dir.write("f.txt", bytes);
  for (std::size_t block : everyBlockSize(bytes.size())) {
    SCOPED_TRACE("block " + std::to_string(block));
    fs::File file = fs::File::openForReading(path);
    text::TextDecoder decoder(file, {text::Charset::Kind::Gb18030, {}}, block);
    text::FixedWidthReader reader(decoder, {3, 4, 2}, path);
    expectRecords(reader, want);
  }
}

std::string decodeAll(const std::string& path, const text::Charset& charset, std::size_t block) {
  fs::File file = fs::File::openForReading(path);
  text::TextDecoder decoder(file, charset, block);
  std::string text;
  for (std::string_view piece = decoder.next(); !piece.empty(); piece = decoder.next()) text += piece;
  return text;
}

// The table-driven GB18030 decoder gives what ICU gives, for every two-byte
// character and for four-byte ones, whatever the block ends cut.
// A 0x1A that ends the file is dropped, another is kept, whatever block ends
// fall next to it; a character cut short before it is refused either way.
TEST(TextDecoder, OnlyTheFilesLastCtrlZIsItsEnd) {
  struct Want {
    std::string bytes;
    text::Charset::Kind charset;
    std::string text;  // or, when it starts with "error ", the fault
  };
  const std::vector<Want> wants{
      {"abc\x1A", text::Charset::Kind::Utf8, "abc"},
      {"1,a\r\n\x1A", text::Charset::Kind::Detect, "1,a\r\n"},
      {"\x1A\x1A", text::Charset::Kind::Utf8, "\x1A"},
      {"a\x1A" "b", text::Charset::Kind::Utf8, "a\x1A" "b"},
      {"\xE5\xBC\xA0\x1A", text::Charset::Kind::Utf8, "张"},
      {"abcdef\xD5\xC5\x80\x1A", text::Charset::Kind::Gb18030, "abcdef张€"},
      {"caf\xE9\x1A", text::Charset::Kind::Other, "café"},
      {"abcdef\xF0\x9F\x98\x1A", text::Charset::Kind::Utf8, "error UTF-8"},
      {"abcdef\x81\x30\x81\x1A", text::Charset::Kind::Gb18030, "error GB18030"},
  };
  TempDir dir;
  for (const Want& w : wants) {
    const std::string path = dir.write("z.txt", w.bytes);
    const text::Charset charset{w.charset, w.charset == text::Charset::Kind::Other ? "windows-1252" : ""};
    for (std::size_t block = 4; block <= 20; ++block) {
      SCOPED_TRACE("block " + std::to_string(block) + " of " + w.text);
      try {
        EXPECT_EQ(decodeAll(path, charset, block), w.text);
      } catch (const text::DecodeFault& fault) {
        ASSERT_TRUE(w.text.starts_with("error ")) << fault.what();
        EXPECT_NE(std::string(fault.what()).find(w.text.substr(6)), std::string::npos) << fault.what();
      }
    }
  }
}

TEST(TextDecoder, Gb18030TableMatchesIcu) {
  std::string bytes;
  for (int lead = 0x81; lead <= 0xFE; ++lead) {
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      bytes += static_cast<char>(lead);
      bytes += static_cast<char>(trail);
    }
    bytes += "a\r\n";
  }
  bytes += "\x81\x30\x81\x30\x84\x31\xA4\x39\x95\x32\x82\x36\xE3\x32\x9A\x35";  // U+0080 U+FFFF U+20000 U+10FFFF
  TempDir dir;
  const std::string path = dir.write("gb.txt", bytes);
  const std::string icu = decodeAll(path, {text::Charset::Kind::Other, "GB18030"}, 1 << 16);
  EXPECT_TRUE(icu.ends_with("\xC2\x80\xEF\xBF\xBF\xF0\xA0\x80\x80\xF4\x8F\xBF\xBF"));
  for (std::size_t block : {5, 1 << 16})
    EXPECT_EQ(decodeAll(path, {text::Charset::Kind::Gb18030, {}}, block), icu) << "block " << block;
}

// The GB18030 decoder copies ASCII many bytes at a time and Chinese text one
// table character after another: wherever among them another byte falls, it
// decodes as alone, and the text before a fault still comes out first.
TEST(TextDecoder, Gb18030RunsStopAtEveryOtherByte) {
  struct Want {
    std::string bytes;
    std::string text;   // decoded, when not a fault
    std::string fault;  // in the fault's message
  };
  const std::vector<Want> cases{{"\x80", "€", ""},
                                {"\xD5\xC5", "张", ""},
                                {"\x81\x30\x81\x30", "\xC2\x80", ""},
                                {std::string(1, '\0'), "", "NUL"},
                                {"\xFF", "", "0xFF"},
                                {"\xD5\x20", "", "0xD5"}};
  TempDir dir;
  for (const Want& c : cases) {
    for (std::size_t before = 0; before <= 34; ++before) {
      for (const std::string& around : {std::string("a"), std::string("\xC0\xEE")}) {  // ASCII, or 李
        std::string bytes, text;
        for (std::size_t k = 0; k < before; ++k) bytes += around, text += around == "a" ? "a" : "李";
        bytes += c.bytes + "b\xC0\xEE" + std::string(20, 'c');
        const std::string path = dir.write("s.txt", bytes);
        for (std::size_t block : {std::size_t{7}, std::size_t{1} << 16}) {
          SCOPED_TRACE(std::to_string(before) + " before, block " + std::to_string(block) + ": " + c.text + c.fault);
          fs::File file = fs::File::openForReading(path);
          text::TextDecoder decoder(file, {text::Charset::Kind::Gb18030, {}}, block);
          std::string got;
          try {
            for (std::string_view piece = decoder.next(); !piece.empty(); piece = decoder.next()) got += piece;
            EXPECT_TRUE(c.fault.empty());
            EXPECT_EQ(got, text + c.text + "b李" + std::string(20, 'c'));
          } catch (const text::DecodeFault& fault) {
            EXPECT_FALSE(c.fault.empty()) << fault.what();
            EXPECT_NE(std::string(fault.what()).find(c.fault), std::string::npos) << fault.what();
            EXPECT_EQ(got, text);
          }
        }
      }
    }
  }
}

TEST(RecordReader, TooManyFieldsNamesTheLine) {
  TempDir dir;
  const std::string path = dir.write("w.txt", "a,b\n" + std::string(100000, ','));
  fs::File file = fs::File::openForReading(path);
  text::TextDecoder decoder(file, {});
  text::DelimitedReader reader(decoder, {}, path, 2000);
  ASSERT_TRUE(reader.next());
  try {
    reader.next();
    FAIL() << "100001 fields must fail";
  } catch (const FileError& e) {
    EXPECT_EQ(e.line(), 2);
    EXPECT_NE(std::string(e.what()).find("2000"), std::string::npos) << e.what();
  }
}

constexpr std::int64_t kPrefetchRecords = 40000;  // a few batches

// Records 1, 2, ... with their numbers, then an error.
class Counting final : public text::RecordSource {
 public:
  bool next() override {
    if (n_ == kPrefetchRecords) throw FileError("f.txt", "坏了", n_ + 1);
    ++n_;
    text_ = std::to_string(n_);
    fields_ = {{text_, false}, {"", n_ % 2 == 0}};
    record_ = {n_, fields_};
    return true;
  }
  const text::Record& record() const noexcept override { return record_; }

 private:
  std::int64_t n_ = 0;
  std::string text_;
  std::vector<text::FieldView> fields_;
  text::Record record_;
};

// Read a batch ahead, the records keep their order, lines and fields across
// batch ends, and the source's error comes out after the records before it.
TEST(RecordPrefetch, SameRecordsThenTheError) {
  auto source = text::PrefetchingSource::start(std::make_unique<Counting>(), [] { return std::int64_t{7}; });
  for (std::int64_t n = 1; n <= kPrefetchRecords; ++n) {
    ASSERT_TRUE(source->next());
    const text::Record& r = source->record();
    ASSERT_EQ(r.line, n);
    ASSERT_EQ(r.fields.size(), 2u);
    ASSERT_EQ(r.fields[0].text, std::to_string(n));
    ASSERT_EQ(r.fields[1].isNull(), n % 2 == 1);
  }
  EXPECT_EQ(source->bytesRead(), 7);
  try {
    source->next();
    FAIL() << "the source's error must come out";
  } catch (const FileError& e) {
    EXPECT_EQ(e.line(), kPrefetchRecords + 1);
  }
}

// Converted a batch ahead: the first record (a header) skipped, then every
// record's values in order, the columns past its fields null, in batches of
// every size, then the conversion's error after the records before it.
TEST(RecordPrefetch, StoredValuesInOrderThenTheConversionsError) {
  constexpr std::int64_t kFails = kPrefetchRecords - 5;
  auto convert = [](const text::Record& r, text::StoredValue* values) {
    if (r.line == kFails) throw FileError("f.txt", "变了", r.line);
    values[0].kind = text::StoredValue::Kind::Integer;
    values[0].integer = r.line * 10;
    values[1].kind = text::StoredValue::Kind::Text;
    values[1].text = r.fields[0].text;
  };
  auto source =
      text::StoredRecords::start(std::make_unique<Counting>(), [] { return std::int64_t{7}; }, 3, true, convert);
  std::int64_t line = 1;
  try {
    while (const text::StoredRecords::Batch* batch = source->next()) {
      EXPECT_EQ(batch->bytesRead, 7);
      for (std::size_t r = 0; r < batch->rows.size(); ++r) {
        const text::StoredCell* cells = batch->rows.record(r);
        ++line;
        ASSERT_EQ(cells[0].integer, line * 10);
        ASSERT_EQ(batch->rows.text(cells[1]), std::to_string(line));
        ASSERT_EQ(cells[2].type, sqlite::ValueType::Null);
      }
    }
    FAIL() << "the conversion's error must come out";
  } catch (const FileError& e) {
    EXPECT_EQ(e.line(), kFails);
  }
  EXPECT_EQ(line, kFails - 1);
}

// Values of one column -> the declared type decided from all of them.
TEST(TypeDecision, FromEveryValue) {
  struct TypeCase {
    std::vector<const char*> values;  // nullptr: a null field; "\"\"": an empty quoted text
    const char* type;
  };
  const std::vector<TypeCase> cases{
      {{"1", "-2", "0", "-0", nullptr}, "INTEGER"},
      {{"123456789012345"}, "INTEGER"},
      {{"1234567890123456"}, "TEXT"},
      {{"01"}, "TEXT"},
      {{"1", "2.50"}, "DECIMAL(3,2)"},
      {{"0.5"}, "DECIMAL(1,1)"},
      {{"-0.25", "10"}, "DECIMAL(4,2)"},
      {{"0.000000000000001"}, "DECIMAL(15,15)"},
      {{"0.0000000000000001"}, "TEXT"},
      {{"99999999999999.9", "0.05"}, "TEXT"},
      {{"1.", "5"}, "TEXT"},
      {{".5"}, "TEXT"},
      {{"+1"}, "TEXT"},
      {{"1e5"}, "TEXT"},
      {{"-"}, "TEXT"},
      {{"00.5"}, "TEXT"},
      {{" 7 ", "\t8"}, "INTEGER"},
      {{"  "}, "TEXT"},
      {{"\"\""}, "TEXT"},
      {{nullptr, nullptr}, "TEXT"},
      {{"2024-02-29", "2024/2/9", "2000-02-29"}, "DATE"},
      {{"2023-02-29"}, "TEXT"},
      {{"1900-02-29"}, "TEXT"},
      {{"2024-1/5"}, "TEXT"},
      {{"0000-01-01"}, "TEXT"},
      {{"2024-13-01"}, "TEXT"},
      {{"2024-001-01"}, "TEXT"},
      {{"2024-04-31"}, "TEXT"},
      {{"2024/02/29", "2024-12-31", "2024-1-31"}, "DATE"},
      {{"2024-02-3a"}, "TEXT"},
      {{"2024-0a-01"}, "TEXT"},
      {{"2024-02/29"}, "TEXT"},
      {{"2024-00-10"}, "TEXT"},
      {{"2024-10-00"}, "TEXT"},
      {{"1", "2024-01-01"}, "TEXT"},
  };
  for (const TypeCase& c : cases) {
    text::ColumnGuess guess;
    std::string shown;
    for (const char* v : c.values) {
      text::FieldView field;
      if (v && std::string_view(v) == "\"\"") field = {"", true};
      else if (v) field = {v, false};
      guess.observe(field);
      shown += (v ? v : "null") + std::string(" ");
    }
    EXPECT_EQ(declaredTypeName(guess.decide()), c.type) << shown;
  }
}

// numberShape reads digits several bytes at a time: a byte that is no digit
// at any place of any length, and digits up to any length, against a plain
// reading of the same rule.
TEST(TypeDecision, NumberShapeAtEveryLengthAndPlace) {
  auto plain = [](std::string_view s) {
    text::NumberShape shape;
    const std::size_t sign = !s.empty() && s[0] == '-';
    const std::size_t point = s.find('.');
    const std::string_view whole = s.substr(sign, point == std::string_view::npos ? s.npos : point - sign);
    const std::string_view fraction = point == std::string_view::npos ? "" : s.substr(point + 1);
    auto digits = [](std::string_view d) { return d.find_first_not_of("0123456789") == d.npos; };
    if (whole.empty() || !digits(whole) || !digits(fraction) || (point != s.npos && fraction.empty())) return shape;
    if (whole.size() > 1 && whole[0] == '0') return shape;
    const bool zero = whole == "0";
    const std::size_t significant =
        zero ? fraction.size() - std::min(fraction.find_first_not_of('0'), fraction.size()) : whole.size() + fraction.size();
    if (significant > text::kMaxDecimalDigits) return shape;
    shape.kind = fraction.empty() ? text::NumberShape::Kind::Integer : text::NumberShape::Kind::Decimal;
    shape.integerDigits = zero ? 0 : static_cast<int>(whole.size());
    shape.fractionDigits = static_cast<int>(fraction.size());
    return shape;
  };
  for (std::size_t length = 1; length <= 20; ++length) {
    const std::string digits = std::string("9876543210123456789012").substr(0, length);
    for (const std::string& base : {digits, "-" + digits, digits.substr(0, 1) + "." + digits})
      for (std::size_t at = 0; at <= base.size(); ++at)
        for (const char other : {'/', ':', '.', ' ', 'a', '-', '\0', '\x80', '\xB9', '\xFF'}) {
          std::string value = base;
          if (at < value.size()) value[at] = other;
          const text::NumberShape got = text::numberShape(value), want = plain(value);
          EXPECT_TRUE(got.kind == want.kind && got.integerDigits == want.integerDigits &&
                      got.fractionDigits == want.fractionDigits)
              << "\"" << value << "\"";
        }
  }
}

TEST(ColumnNames, UniqueWithoutRegardToCase) {
  EXPECT_EQ(text::columnNames({}, 2), (std::vector<std::string>{"F1", "F2"}));
  EXPECT_EQ(text::columnNames({"a", "A", "", " b ", "F4", "a2"}, 7),
            (std::vector<std::string>{"a", "A3", "F3", "b", "F4", "a2", "F7"}));
  EXPECT_EQ(text::columnNames({"", "F1"}, 2), (std::vector<std::string>{"F12", "F1"}));
}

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
  ASSERT_FALSE(seen.empty());
  EXPECT_EQ(seen.back().rows, 40000);
  EXPECT_EQ(seen.back().bytesDone, seen.back().bytesTotal);
  EXPECT_EQ(seen.back().bytesTotal, 2 * static_cast<std::int64_t>(bytes.size()));
  for (std::size_t i = 1; i < seen.size(); ++i) EXPECT_LE(seen[i - 1].bytesDone, seen[i].bytesDone);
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
    if (i == kChanged) changedAt = bytes.size();
    bytes += std::to_string(i) + ",abc\n";
  }
  const std::string path = dir.write("late.txt", bytes);
  auto db = sqlite::Database::openMemory();
  bool changed = false;
  auto change = [&](const Progress& p) {
    if (changed || p.bytesDone <= static_cast<std::int64_t>(bytes.size())) return;
    changed = true;
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);  // in place, never shorter
    file.seekp(static_cast<std::streamoff>(changedAt + 5));
    file.put('x');  // "290000" -> "29000x": no longer an integer
  };
  try {
    text::importFile(db, {"t", dir.folder(), "late.txt", false}, text::TextFormat{}, change);
    FAIL() << "a changed value must fail the import";
  } catch (const FileError& e) {
    EXPECT_TRUE(changed);
    EXPECT_EQ(e.file(), path);
    EXPECT_EQ(e.line(), kChanged);
    EXPECT_EQ(e.column(), 1);
    EXPECT_EQ(e.value(), "29000x");
  }
  EXPECT_FALSE(db.tableExists("t"));
}

}  // namespace
