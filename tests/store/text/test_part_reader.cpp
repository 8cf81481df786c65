// The records of one part of a file: a stop asked for while a long record is read.

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "file_system.h"
#include "support/worker_threads.h"
#include "temp_dir.h"
#include "text/part_reader.h"
#include "text/text_decoder.h"
#include "text/text_format.h"

using namespace store;
using namespace store::text;
using testing_support::TempDir;

// A stop asked for inside a record of many blocks ends the reading within a
// block, not at the record's end: Ctrl-C during a one-line file of gigabytes.
TEST(PartedScan, AStopEndsTheReadingInsideALongRecord) {
  TempDir dir;
  const std::string path = dir.write("a.txt", "1," + std::string(std::size_t{20} << 20, 'x') + "\n2,y\n");
  fs::File file = fs::File::openForReading(path);
  PartReader reader(file, TextFormat{}, Charset{Charset::Kind::Utf8, {}}, path, 2000);
  int asked = 0;
  reader.stopWhen([&asked] { return ++asked > 3; });
  EXPECT_THROW(reader.next(), Stopped);
  EXPECT_EQ(asked, 4);
  EXPECT_LE(reader.bytesRead(), static_cast<std::int64_t>(3 * TextDecoder::kDefaultBlockBytes));
}
