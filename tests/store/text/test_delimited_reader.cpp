// The delimited reader: the same records whatever the block ends cut, and
// a record of too many fields named by its line.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "error.h"
#include "file_system.h"
#include "reader_checks.h"
#include "temp_dir.h"
#include "text/delimited_reader.h"
#include "text/text_decoder.h"

using namespace store;
using testing_support::TempDir;
using testing_support::WantRecord;
using testing_support::everyBlockSize;
using testing_support::expectRecords;
using testing_support::utf16;

namespace {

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

}  // namespace
