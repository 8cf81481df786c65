#pragma once
// The files both routes of the converter must turn into the same bytes (or
// refuse with one message): the direct-route test cuts each into parts of
// any size, and the Windows build's differential test converts each with
// the Linux and the Windows converter.

#include <string>
#include <vector>

#include "temp_dir.h"
#include "utf16_bytes.h"

namespace testing_support {

struct RouteCase {
  const char* name;
  std::string text;
  std::string schema = {};  // Schema.ini beside the file; empty: none
  bool fails = false;       // both routes refuse it, with one message
};
inline void PrintTo(const RouteCase& c, std::ostream* os) { *os << c.name; }


inline std::string fixture(const char* name) { return readFile(std::string(TXT2DBF_FIXTURES) + "/" + name); }

inline std::string longText(int bytes) { return std::string(static_cast<std::size_t>(bytes), 'x'); }

inline std::string repeated(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

inline std::string manyColumns(int n, const std::string& value) {
  std::string line;
  for (int i = 0; i < n; ++i) line += (i ? "," : "") + value;
  return line + "\n";
}

inline std::vector<RouteCase> routeCases() {
  return {
    RouteCase{"roundtrip_fixture", fixture("dbase/roundtrip.txt")},
    RouteCase{"numbers_dates_texts",
              "1,1.50,2024-01-05,abc\n-22,-0.25,2024/2/9,\"q,\"\"x\"\"\"\n0,3,1999-12-31,\n,,,\"\"\n7,0.0,2000-02-29,  sp  \n"},
    RouteCase{"whole_decimals_and_negative_zero", "1.0,-0.0\n2,0\n3.50,-0\n"},
    // Decimals of 15 digits, trailing zeros and all: the first pass takes their digits from their text.
    RouteCase{"decimals_of_fifteen_digits",
              "0.10,99999999999999.9,0.000000000000001\n-0.50,-0.5,-0.100000000000000\n12.340,1.5,0.5\n"},
    RouteCase{"leading_zeros_and_wide_numbers", "007,12345678901234567890\n010,1\n"},
    RouteCase{"gbk_file", std::string("\xD5\xC5\xC8\xFD,1\n\xC0\xEE\xCB\xC4,2\n\xB1\xB1\xBE\xA9,3\n")},
    RouteCase{"utf16_file", utf16le(u"姓名,金额\r\n张三,1.5\r\n李四,22\r\n")},
    // GB18030 texts go to the .dbf as they stand, quoted or in memos too; a part that holds
    // a character written otherwise in GB18030 (code page 936's one-byte euro sign), or one
    // of four bytes, is decoded.
    // Why a column of numbers or dates is text names its value as text, a long one cut short;
    // the header names the columns.
    RouteCase{"gbk_reasons_and_names",
              "\xB1\xE0\xBA\xC5,\xC8\xD5\xC6\xDA\n1,2024-01-05\n2,2024-01-06\n3,2024-01-07\n" +
                  repeated("\xD5\xC5", 100) + ",\xCE\xDE\n5,2024-01-09\n6,2024-01-10\n",
              "[t.txt]\nColNameHeader=True\n"},
    RouteCase{"gbk_texts_as_they_stand_and_as_decoded",
              "1,\xD5\xC5\xC8\xFD,2024-01-05,12.5\n"
              "2,\"\xC0\xEE,\"\"\xCB\xC4\"\"\",2024-01-06,-3\n"
              "3," + repeated("\xB1\xB1", 150) + ",2024-01-07,0.25\n"
              "4,\x80\xD5\xC5,2024-01-08,7\n"
              "5,\xD5\xC5\x81\x30\x81\x30,2024-01-09,8\n"
              "6,\xBE\xA9,2024-01-10,9\n"},
    RouteCase{"quoted_line_breaks", "\"a\nb\",1\n\"\n\n\",2\n\"x\r\ny\",3\nplain,4\n"},
    // Notes name rows of the table, also in a later part of the file.
    RouteCase{"notes_from_later_rows", manyColumns(2, "1") + manyColumns(2, "22") + manyColumns(2, "333") + "4," +
                                           longText(300) + "\n5,\xF0\xA0\x80\x80\n6,\xF0\xA0\x80\x81\n"},
    RouteCase{"memo_texts", "1," + longText(300) + "\n2,short\n3," + longText(1000) + "\n4,\n5," + longText(502) + "\n"},
    RouteCase{"record_too_long_moves_widest_to_memo",
              manyColumns(20, longText(200)) + manyColumns(20, "y")},
    RouteCase{"too_many_fields", manyColumns(256, "1"), {}, true},
    RouteCase{"ragged_records", "1\n1,2,3\n\n1,2\n"},
    RouteCase{"empty_file", ""},
    RouteCase{"only_blank_lines", "\n\r\n\n"},
    RouteCase{"long_names_from_header", "客户名称甲乙丙,客户名称甲乙丁,a\n1,2,3\n",
              "[t.txt]\nColNameHeader=True\n"},
    RouteCase{"declared_types",
              "1,255,-5,123456,12.3456,1.5,2.25,2024-01-05,短,长文本\nno,0,7,-1,0,2,-3,2024-12-31,x,y\n",
              "[t.txt]\nCol1=a Bit\nCol2=b Byte\nCol3=c Short\nCol4=d Long\nCol5=e Currency\nCol6=f Single\n"
              "Col7=g Double\nCol8=h DateTime\nCol9=i Text Width 4\nCol10=j Memo\n"},
    RouteCase{"declared_text_width_in_utf8", "张三丰,1\n李四,2\n", "[t.txt]\nCol1=n Text Width 7\n"},
    RouteCase{"declared_text_too_wide", "张三丰,1\n李四,2\n", "[t.txt]\nCol1=n Text Width 5\n", true},
    RouteCase{"declared_misfit", "1,a\nx,b\n", "[t.txt]\nCol1=n Long\n", true},
    RouteCase{"date_format", "20240105,1\n19991231,2\n", "[t.txt]\nDateTimeFormat=yyyymmdd\nCol1=d DateTime\n"},
    RouteCase{"fixed_width", "001张三  1200.5\n002李四丰 -3\n\n003     0\n",
              "[t.txt]\nFormat=FixedLength\nCharacterSet=65001\nCol1=id Text Width 3\nCol2=name Text Width 3\n"
              "Col3=pay Double Width 7\n"},
    RouteCase{"tab_delimited_with_header", "a\tb\n1\t2\n", "[t.txt]\nFormat=TabDelimited\nColNameHeader=True\n"},
    RouteCase{"unclosed_quote", "a,1\n\"b,2\nc,3\n", {}, true},
    // A file without a mark is UTF-8 only if all of it is: the misfit at its start must name
    // the value as GB18030 reads it, however the file is cut.
    RouteCase{"misfit_before_bytes_that_are_not_utf8",
              "\xEF\xAB\xBF" "b\nc\",4 xz\nc\",4 xz\nc` -\xC6  \n",
              "[t.txt]\nCol1=a Double\nCol2=b DateTime\nCol3=c Memo\nCol4=d Bit\n", true},
    // A four-byte GB18030 character cut by a line feed: the bytes the error shows are the
    // file's, not only those before the end of a part.
    RouteCase{"gb18030_character_cut_by_a_line_feed", "\x03\xA2\xA2\xA2\xA2\xA2" "5\n+b\nc\"\xA2\xA2", {}, true},
    RouteCase{"not_text", std::string("a,1\n\0,2\n", 8), {}, true}
  };
}

}  // namespace testing_support
