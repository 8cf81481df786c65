// Hostile source files: each is refused with a clear error naming the file,
// or converted correctly; never a crash, a hang or memory that runs away. The
// whole job runs in a child with an address space limit (not under ASan,
// whose shadow memory needs the address space) and a time limit.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "child.h"
#include "conversion.h"
#include "dbf_reader.h"
#include "engine.h"
#include "import_names.h"
#include "temp_dir.h"

using namespace testing_support;
using Kind = ChildOutcome::Kind;

namespace {

constexpr std::int64_t kMiB = 1024 * 1024;
constexpr std::int64_t kAddressSpace = 1024 * kMiB;

// Writes big inputs a piece at a time, so the test itself stays small.
void writeRepeated(const std::string& path, std::string_view head, std::string_view piece, std::int64_t times,
                   std::string_view tail) {
  std::ofstream out(path, std::ios::binary);
  out << head;
  std::string block;
  for (int i = 0; i < 4096; ++i) block += piece;
  for (std::int64_t left = times; left > 0; left -= 4096) {
    std::int64_t n = std::min<std::int64_t>(left, 4096);
    out.write(block.data(), static_cast<std::streamsize>(piece.size() * static_cast<std::size_t>(n)));
  }
  out << tail;
}

using Rows = std::vector<std::vector<std::string>>;

enum class Expect {
  Converts,
  Refused,  // an engine error naming the file, and no output
  Either,   // a file that changes under the import may be refused or taken as it was read
};

struct HostileCase {
  const char* name;
  const char* file;                                    // the source's name in the folder
  std::function<void(const std::string& path)> write;  // makes the source
  Expect expect;
  std::int64_t records;                                // when converted; -1 when it depends on timing
  std::int64_t peakMiB;                                // the child's peak resident memory stays below
  Rows expected = {};                                  // the cells read back (UTF-8, blanks trimmed), when given
  bool grows = false;                                  // records are appended while the import runs
};

std::string binary(std::size_t size) {
  std::mt19937 rng(7);
  std::string bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(rng());
  return bytes;
}

void writeBytes(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::function<void(const std::string&)> bytes(std::string content) {
  return [content](const std::string& path) { writeBytes(path, content); };
}

// Appends records of another type while the import reads the file.
void grow(const std::string& path, const std::atomic<bool>& stop) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  for (int i = 0; i < 20000 && !stop; ++i) {
    out << "x," << i << "\n" << std::flush;
    if (i % 100 == 0) std::this_thread::yield();
  }
}

const HostileCase kCases[] = {
    {"BinaryFile", "blob.txt", bytes(binary(1 << 20)), Expect::Refused, 0, 64},
    {"OnlyDelimiters", "commas.txt", bytes(",,,,\n,,\n\n,,,,,,,\n"), Expect::Converts, 3, 64,
     Rows(3, std::vector<std::string>(8))},
    // The longest record the reader takes (kMostRecordBytes), one piece more,
    // and many of the longest, read in parts side by side.
    {"SingleFieldOfTheLongestRecord", "big.txt",
     [](const std::string& p) { writeRepeated(p, "", "0123456789ABCDEF", 16 * kMiB / 16, "\n"); },
     Expect::Converts, 1, 128},
    {"SingleFieldLongerThanARecordMayBe", "over.txt",
     [](const std::string& p) { writeRepeated(p, "", "0123456789ABCDEF", 16 * kMiB / 16 + 1, "\n"); },
     Expect::Refused, 0, 128},
    {"EightRecordsOfTheLongestLength", "long.txt",
     [](const std::string& p) {
       std::ofstream out(p, std::ios::binary);
       const std::string record = "1," + std::string(16 * kMiB - 2, 'x') + "\n";
       for (int i = 0; i < 8; ++i) out << record;
     },
     // The child also reads the whole table back: 128 MiB of records are held
     // about four times over at its peak (about 512 MiB), under the 1 GiB it may map.
     Expect::Converts, 8, 640},
    {"LineOfTenMillionCommas", "wide.txt", [](const std::string& p) { writeRepeated(p, "1", ",", 10'000'000, "\n"); },
     Expect::Refused, 0, 64},
    {"HundredThousandColumns", "columns.txt",
     [](const std::string& p) { writeRepeated(p, "a", ",b", 99'999, "\n"); }, Expect::Refused, 0, 64},
    {"InvalidUtf8AndInvalidGb18030", "bad_bytes.txt", bytes("1,ok\n2,\x81\x20 broken\n"), Expect::Refused, 0, 64},
    {"TruncatedGb18030AtTheEnd", "cut.txt", bytes("1,\xc4\xe3\xba\xc3\n2,\x81\x30\x81"), Expect::Refused, 0, 64},
    {"InvalidGb18030TrailByte", "trail.txt", bytes("\xc4\xe3,\x81\x7f\n"), Expect::Refused, 0, 64},
    {"Utf16WithAnOddByteCount", "odd16.txt", bytes(std::string("\xff\xfe" "1\0,\0a\0\n\0" "2", 11)),
     Expect::Refused, 0, 64},
    {"QuoteOpenedInTheLastField", "open.txt", bytes("1,a\n2,\"b\n3,c\n"), Expect::Refused, 0, 64},
    {"CarriageReturnsOnly", "cr.txt", bytes("1,a\r2,b\r\r3,\"c\rd\"\r"), Expect::Converts, 3, 64,
     Rows{{"1", "a"}, {"2", "b"}, {"3", "c\rd"}}},
    {"FileThatGrowsWhileRead", "grows.txt",
     [](const std::string& p) { writeRepeated(p, "", "1,00123\n", 200'000, ""); }, Expect::Either, -1, 64,
     {}, true},
    {"ChineseTableName", "工资表.txt", bytes("张三,0012,3500.50\n李四,0013,4200.00\n"), Expect::Converts, 2, 64,
     Rows{{"张三", "0012", "3500.50"}, {"李四", "0013", "4200.00"}}},
};

void PrintTo(const HostileCase& c, std::ostream* os) { *os << c.name; }

class HostileInput : public testing::TestWithParam<HostileCase> {};


// The cells read back against the rows expected, or for a file that grew,
// against the file's lines as they stand now: every row one of them, in order.
void compareCells(const HostileCase& c, const DbfTable& dbf, const std::string& path) {
  Rows expected = c.expected;
  if (c.grows) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    while (std::getline(in, line) && expected.size() < dbf.rows.size())
      expected.push_back({line.substr(0, line.find(',')), line.substr(line.find(',') + 1)});
  }
  if (expected.empty()) return;
  if (expected.size() != dbf.rows.size()) throw std::runtime_error("row count " + std::to_string(dbf.rows.size()));
  for (std::size_t r = 0; r < expected.size(); ++r)
    for (std::size_t f = 0; f < expected[r].size(); ++f) {
      std::string got = utf8FromGb18030(trimBlanks(dbf.rows[r].at(f)));
      if (got != expected[r][f])
        throw std::runtime_error("row " + std::to_string(r + 1) + " field " + std::to_string(f + 1) + ": \"" + got +
                                 "\" instead of \"" + expected[r][f] + "\"");
    }
}
}  // namespace

TEST_P(HostileInput, RefusedClearlyOrConvertedWithinLimits) {
  const HostileCase& c = GetParam();
  TempDir program, source;
  std::string path = source.file(c.file);
  c.write(path);
  std::string table = store::tableNameOf(c.file);

  ChildOutcome out = runInChild({.addressSpaceBytes = kAddressSpace}, [&] {
    std::atomic<bool> stop{false};
    std::thread beside;
    if (c.grows) beside = std::thread([&] { grow(path, stop); });
    struct Join {
      std::atomic<bool>& stop;
      std::thread& thread;
      ~Join() {
        stop = true;
        if (thread.joinable()) thread.join();
      }
    } join{stop, beside};
    std::int64_t imported = importInto(program.folder(), table, source.folder(), c.file);
    stop = true;
    if (beside.joinable()) beside.join();
    std::int64_t exported = exportFrom(program.folder(), table, source.folder());
    DbfTable dbf = readDbf(source.file(table + ".dbf"));
    compareCells(c, dbf, path);
    return std::to_string(imported) + " " + std::to_string(exported) + " " + std::to_string(dbf.rows.size());
  });

  if (!kSanitized) {
    EXPECT_LT(out.peakRssKb, c.peakMiB * 1024) << "peak " << out.peakRssKb / 1024 << " MiB";
  }
  if (c.expect == Expect::Converts || (c.expect == Expect::Either && out.kind == Kind::Done)) {
    ASSERT_EQ(out.kind, Kind::Done) << kindName(out.kind) << ": " << out.text << " (signal " << out.signal << ")";
    long long imported = 0, exported = 0, read = 0;
    ASSERT_EQ(std::sscanf(out.text.c_str(), "%lld %lld %lld", &imported, &exported, &read), 3);
    if (c.records >= 0) {
      EXPECT_EQ(imported, c.records);
    }
    EXPECT_EQ(exported, imported);
    EXPECT_EQ(read, imported);
  } else {
    ASSERT_EQ(out.kind, Kind::EngineError)
        << kindName(out.kind) << ": " << out.text << " (signal " << out.signal << ")";
    EXPECT_NE(out.text.find(c.file), std::string::npos) << out.text;
    EXPECT_FALSE(std::filesystem::exists(source.file(table + ".dbf")));
  }
}

// The limit the cases run under does hold: a child that asks for more is refused.
TEST(HostileInputLimits, AddressSpaceLimitHolds) {
  if (kSanitized) GTEST_SKIP() << "no address space limit under AddressSanitizer";
  ChildOutcome out = runInChild({.addressSpaceBytes = kAddressSpace}, [] {
    std::vector<char> hog(static_cast<std::size_t>(kAddressSpace), 'x');
    return std::to_string(hog.size());
  });
  EXPECT_EQ(out.kind, Kind::OtherException);
  EXPECT_EQ(out.text, "bad_alloc");
}

INSTANTIATE_TEST_SUITE_P(Cases, HostileInput, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<HostileCase>& p) { return std::string(p.param.name); });
