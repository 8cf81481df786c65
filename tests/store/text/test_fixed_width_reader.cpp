// The fixed-width reader: the same records whatever the block ends cut.

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "file_system.h"
#include "reader_checks.h"
#include "temp_dir.h"
#include "text/fixed_width_reader.h"
#include "text/text_decoder.h"

using namespace store;
using testing_support::TempDir;
using testing_support::WantRecord;
using testing_support::everyBlockSize;
using testing_support::expectRecords;

namespace {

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

}  // namespace
