// Values converted a batch ahead on another thread.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "error.h"
#include "sqlite/sqlite.h"
#include "text/record_prefetch.h"

using namespace store;

namespace {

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

}  // namespace
