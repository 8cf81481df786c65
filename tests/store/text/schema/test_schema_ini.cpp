// Schema.ini reading: finding the file and the section, every key, the file's
// own encodings, and the errors that name the line.

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "error.h"
#include "text/schema/schema_ini.h"
#include "file_system.h"
#include "temp_dir.h"

using namespace store;
using namespace store::text;
using testing_support::TempDir;

namespace {

// Gives each charset a fixed short word for the expected strings. Only Other shows converterName,
// so a case such as code page 1252 pins the exact converter chosen, ibm-5348_P100-1997, and not
// merely that some converter was found.
std::string describeCharset(const Charset& c) {
  switch (c.kind) {
    case Charset::Kind::Detect: return "detect";
    case Charset::Kind::Utf8: return "utf8";
    case Charset::Kind::Utf16LE: return "utf16le";
    case Charset::Kind::Utf16BE: return "utf16be";
    case Charset::Kind::Gb18030: return "gb18030";
    case Charset::Kind::Other: return c.converterName;
  }
  // Reached only for a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new Kind is left without a word.
  return "?";
}

// Everything a section decides, in one line, so each case checks it whole.
std::string describe(const TextFormat& f) {
  // A fixed layout prints no delimiter, so a case cannot check one there. The quote is printed for
  // both layouts.
  std::string s = f.layout == TextFormat::Layout::FixedLength ? "fixed" : "delimited '" + std::string(1, f.delimiter) + "'";
  s += f.quote ? " quote '" + std::string(1, *f.quote) + "'" : " quote none";
  // Three outcomes stay apart: no ColNameHeader key prints nothing, True prints header, False
  // prints no-header. Printing f.header alone would hide whether the section decided it.
  if (f.headerDeclared) s += f.header ? " header" : " no-header";
  s += " " + describeCharset(f.charset);
  if (!f.dateTimeFormat.empty()) s += " date " + f.dateTimeFormat;
  // The date layout and decimal symbol appear only when they differ from empty and '.', which
  // keeps the other expected strings short.
  if (f.decimalSymbol != '.') s += " decimal '" + std::string(1, f.decimalSymbol) + "'";
  for (const DeclaredColumn& c : f.columns) {
    // A column declared without a type shows "-": Col4=备注 Width 5 becomes 备注:-/5.
    s += " | " + c.name + ":" + (c.type ? declaredTypeName(*c.type) : "-");
    // Width 0 stands for no declared width, which is why an explicit Width 0 has its own error
    // case.
    if (c.width) s += "/" + std::to_string(c.width);
    // Either bound being nonzero prints the range. Testing minimum alone would lose Byte, whose
    // range is [0,255]; a column with both at 0 prints none.
    if (c.minimum || c.maximum) s += "[" + std::to_string(c.minimum) + "," + std::to_string(c.maximum) + "]";
  }
  return s;
}

// Writes the mark FF FE, then each unit low byte first: '[' becomes 5B 00 and 姓 (U+59D3) becomes
// D3 59. The zero bytes survive because they are appended as characters, not as a C string.
std::string utf16le(std::u16string_view text) {
  std::string out = "\xFF\xFE";
  for (char16_t u : text) out += {static_cast<char>(u & 0xFF), static_cast<char>(u >> 8)};
  return out;
}

// Initialised by position, so the members with defaults must stay last; most rows then give only
// the first three values. A row that sets fileName or secondName has to spell out the ones before
// it.
struct SchemaCase {
  const char* label;
  std::string schema;            // bytes of the Schema.ini
  std::string expected;          // describe() of the result, "none", or "error N" with the line
  std::string schemaName = "Schema.ini";
  std::string fileName = "list.txt";
  std::string secondName = {};   // another Schema.ini, differing only in case
};

const SchemaCase kCases[] = {
    {"another file's section only", "[other.txt]\nFormat=FixedLength\nCol1=Bad Nonsense\n", "none"},
    {"section for the file, any case, file name any case",
     "; comment\n[other.txt]\nformat=TabDelimited\n\n[LIST.TXT]\r\nFORMAT = CSVDelimited\r\ncolnameheader=TRUE\r\n",
     "delimited ',' quote '\"' header detect", "SCHEMA.INI"},
    {"tab, no quote, no header", "[list.txt]\nFormat=TabDelimited\nTextDelimiter=None\nColNameHeader=False\n",
     "delimited '\t' quote none no-header detect"},
    {"one-character delimiter and quote", "[list.txt]\nFormat=Delimited(|)\nTextDelimiter='\n",
     "delimited '|' quote ''' detect"},
    {"space as delimiter", "[list.txt]\nFormat=Delimited( )\n", "delimited ' ' quote '\"' detect"},
    {"fixed length with quoted Chinese names",
     "[list.txt]\nFormat=FixedLength\nCharacterSet=ANSI\nCol1=\"员工 编号\" Text Width 6\nCol2=姓名 Char Width 8\n"
     "Col3=工资 Currency Width 10\nCol4=备注 Width 5\n",
     "fixed quote '\"' gb18030 | 员工 编号:TEXT(6)/6 | 姓名:TEXT(8)/8 | 工资:DECIMAL(15,4)/10 | 备注:-/5"},
    {"every type and synonym",
     "[list.txt]\nCol1=a Bit\nCol2=b Byte\nCol3=c Short\nCol4=d Long\nCol5=e Currency\nCol6=f Single\n"
     "Col7=g Double\nCol8=h DateTime\nCol9=i Text\nCol10=j Memo\nCol11=k char width 3\nCol12=l FLOAT\n"
     "Col13=m Integer\nCol14=n LongChar\nCol15=o Date\n",
     "delimited ',' quote '\"' detect | a:LOGICAL | b:INTEGER[0,255] | c:INTEGER[-32768,32767] "
     "| d:INTEGER[-2147483648,2147483647] | e:DECIMAL(15,4) | f:DOUBLE | g:DOUBLE | h:DATE | i:TEXT | j:LONGTEXT "
     "| k:TEXT(3)/3 | l:DOUBLE | m:INTEGER[-32768,32767] | n:LONGTEXT | o:DATE"},
    {"dates, decimals, accepted keys",
     "[list.txt]\nDateTimeFormat=dd/mm/yyyy\nDecimalSymbol=,\nMaxScanRows=0\nCurrencySymbol=¥\nNumberDigits=2\n",
     "delimited ',' quote '\"' detect date dd/mm/yyyy decimal ','"},
    {"OEM", "[list.txt]\nCharacterSet=OEM\n", "delimited ',' quote '\"' gb18030"},
    {"UNICODE", "[list.txt]\nCharacterSet=Unicode\n", "delimited ',' quote '\"' utf16le"},
    {"65001", "[list.txt]\nCharacterSet=65001\n", "delimited ',' quote '\"' utf8"},
    {"936", "[list.txt]\nCharacterSet=936\n", "delimited ',' quote '\"' gb18030"},
    {"a Western code page", "[list.txt]\nCharacterSet=1252\n", "delimited ',' quote '\"' ibm-5348_P100-1997"},
    {"the Big5 code page", "[list.txt]\nCharacterSet=950\n", "delimited ',' quote '\"' windows-950-2000"},
    {"UTF-16 Schema.ini, Chinese section",
     utf16le(u"[工资表.txt]\r\nFormat=TabDelimited\r\nCol1=姓名 Text Width 4\r\n"),
     "delimited '\t' quote '\"' detect | 姓名:TEXT(4)/4", "schema.ini", "工资表.txt"},
    {"UTF-8 Schema.ini with a mark", "\xEF\xBB\xBF[list.txt]\nCol1=\xE5\xA7\x93\xE5\x90\x8D Text\n",
     "delimited ',' quote '\"' detect | 姓名:TEXT"},
    {"GB18030 Schema.ini", "[list.txt]\nCol1=\xD0\xD5\xC3\xFB Text\n", "delimited ',' quote '\"' detect | 姓名:TEXT"},
    {"section without entries", "[list.txt]\n[other.txt]\nFormat=Nonsense\n", "delimited ',' quote '\"' detect"},

    {"unknown key", "[list.txt]\nFormat=CSVDelimited\nColNameHeadr=True\n", "error 3"},
    {"unknown format", "[list.txt]\nFormat=Delimited\n", "error 2"},
    {"two-character delimiter", "[list.txt]\nFormat=Delimited(ab)\n", "error 2"},
    {"quote as delimiter", "[list.txt]\nFormat=Delimited(\")\n", "error 2"},
    {"non-ASCII delimiter", "[list.txt]\nFormat=Delimited(，)\n", "error 2"},
    {"quote equal to delimiter", "[list.txt]\nFormat=Delimited(;)\nTextDelimiter=;\n", "error 3"},
    {"header neither True nor False", "[list.txt]\nColNameHeader=Yes\n", "error 2"},
    {"unknown character set", "[list.txt]\nCharacterSet=KOI9\n", "error 2"},
    {"unknown code page", "[list.txt]\nCharacterSet=99999\n", "error 2"},
    {"unknown type", "[list.txt]\nCol1=Name Varchar\n", "error 2"},
    {"names with spaces need quotes", "[list.txt]\nCol1=First Name Text\n", "error 2"},
    {"open quote in a name", "[list.txt]\nCol1=\"First Name Text\n", "error 2"},
    {"width not a number", "[list.txt]\nCol1=a Text Width ten\n", "error 2"},
    {"width zero", "[list.txt]\nCol1=a Text Width 0\n", "error 2"},
    {"text wider than a dBASE field", "[list.txt]\nCol1=a Text Width 255\n", "error 2"},
    {"trailing words", "[list.txt]\nCol1=a Text Width 5 extra\n", "error 2"},
    {"fixed length without widths", "[list.txt]\nFormat=FixedLength\nCol1=a Text Width 3\nCol2=b Long\n", "error 4"},
    {"fixed length without columns", "\n[list.txt]\nFormat=FixedLength\n", "error 2"},
    {"gap in the column numbers", "[list.txt]\nCol1=a Text\nCol3=c Text\n", "error 3"},
    {"column named twice", "[list.txt]\nCol1=Name Text\nCol2=NAME Long\n", "error 3"},
    {"key given twice", "[list.txt]\nFormat=CSVDelimited\nformat=TabDelimited\n", "error 3"},
    {"lines counted across CR, LF and CR LF", "[list.txt]\r\n\rFormat=CSVDelimited\n\r\nformat=TabDelimited\r", "error 5"},
    {"section given twice", "[list.txt]\nFormat=CSVDelimited\n[List.txt]\n", "error 3"},
    {"section without its bracket", "[other.txt]\n[list.txt\n", "error 2"},
    {"line without a key", "[list.txt]\nCSVDelimited\n", "error 2"},
    {"two-digit year", "[list.txt]\nDateTimeFormat=dd/mm/yy\n", "error 2"},
    {"time in a date format", "[list.txt]\nDateTimeFormat=yyyy-mm-dd hh:nn:ss\n", "error 2"},
    {"digit as decimal symbol", "[list.txt]\nDecimalSymbol=5\n", "error 2"},
    {"negative MaxScanRows", "[list.txt]\nMaxScanRows=-1\n", "error 2"},
    {"bytes that are not GB18030", "[list.txt]\nCol1=\xFF\xFF Text\n", "error 2"},
    {"NUL byte", std::string("[list.txt]\n\0", 13), "error 0"},
    {"two Schema.ini differing in case", "[list.txt]\n", "error 0", "Schema.ini", "list.txt", "SCHEMA.ini"},
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in SchemaCase's namespace.
// Without it a failing case would print the struct as raw bytes.
void PrintTo(const SchemaCase& c, std::ostream* os) { *os << c.label; }

class SchemaIni : public testing::TestWithParam<SchemaCase> {};

// Writes the row's Schema.ini into a folder, asks for the format of fileName, and compares either
// the error's line or the described result. The data file itself is not created, so these lookups
// work from its name alone.
TEST_P(SchemaIni, Reads) {
  const SchemaCase& c = GetParam();
  SCOPED_TRACE(c.label);
  TempDir dir;
  dir.write(c.schemaName, c.schema);
  if (!c.secondName.empty()) {
    dir.write(c.secondName, c.schema);
    // Windows opens the first for the second name: a folder never holds both.
    if (fs::identityOf(dir.file(c.schemaName)) == fs::identityOf(dir.file(c.secondName)))
      GTEST_SKIP() << "names differing only in case are one file here";
  }
  // The expected text selects the branch, so no successful description may begin with "error";
  // describe() begins with "fixed" or "delimited".
  if (c.expected.starts_with("error")) {
    try {
      schemaFormatFor(dir.folder(), c.fileName);
      // FAIL records the failure and returns rather than throwing, so the handler below does not
      // catch it. An exception of another type leaves the test body and GoogleTest reports it.
      FAIL() << "no error";
    } catch (const FileError& e) {
      EXPECT_EQ("error " + std::to_string(e.line()), c.expected) << e.what();
      EXPECT_TRUE(e.file().starts_with(dir.folder())) << e.file();
      // The search is case-sensitive, which holds because each error row keeps Schema.ini as its
      // first file name.
      EXPECT_NE(std::string(e.what()).find("Schema.ini"), std::string::npos) << e.what();
    }
    return;
  }
  std::optional<TextFormat> format = schemaFormatFor(dir.folder(), c.fileName);
  EXPECT_EQ(format ? describe(*format) : "none", c.expected);
  if (format) {
    // The path must carry the name as written on disk, such as SCHEMA.INI, not a fixed spelling.
    // The plain concatenation relies on folder() ending in a separator.
    EXPECT_EQ(format->schemaPath, dir.folder() + c.schemaName);
  }
}

// Test names allow only letters, digits and underscores, so the labels cannot serve and the row's
// index does, from case0. Inserting a row renumbers the later ones; SCOPED_TRACE and PrintTo still
// show the label.
INSTANTIATE_TEST_SUITE_P(Cases, SchemaIni, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<SchemaCase>& param) { return "case" + std::to_string(param.index); });

// Shares the suite name without clashing with the fixture, because the parameterised tests are
// registered under Cases/SchemaIni.
TEST(SchemaIni, NoSchemaIniMeansNoFormat) {
  TempDir dir;
  dir.write("list.txt", "a,b\n");
  EXPECT_FALSE(schemaFormatFor(dir.folder(), "list.txt"));
  // A folder that does not exist gives an empty result too, not an exception.
  EXPECT_FALSE(schemaFormatFor(dir.folder() + "missing/", "list.txt"));
}

}  // namespace
