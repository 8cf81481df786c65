// The engine's two hot loops on their own: the record reader (GBK text to
// fields, MB/s of the source) and the record writer (values to fixed-length
// .dbf records, records/s). The reader reads TXT2DBF_BENCH_CORPUS, which
// bench/run.sh points at its 100 000-row corpus.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/buffered_output.h"
#include "dbase/dbase_format.h"
#include "dbase/dbase_writer.h"
#include "text/delimited_reader.h"
#include "dbase/field_layout.h"
#include "file_system.h"
#include "text/text_decoder.h"
#include "text/text_format.h"

namespace {

// 65536, the field limit handed to the reader.
constexpr std::size_t kMaxFields = 1 << 16;

void recordReader(benchmark::State& state) {
  const char* path = std::getenv("TXT2DBF_BENCH_CORPUS");
  // An unset variable gives null, which must be caught before fileExists sees it.
  if (!path || !store::fs::fileExists(path)) {
    state.SkipWithError("TXT2DBF_BENCH_CORPUS names no file");
    return;
  }
  store::text::Charset gbk;
  gbk.kind = store::text::Charset::Kind::Gb18030;
  std::int64_t bytes = 0, records = 0;
  for (auto _ : state) {
    // Opened anew on each pass because reading uses the file up; the opening is therefore part of
    // the measured time.
    store::fs::File file = store::fs::File::openForReading(path);
    store::text::TextDecoder decoder(file, gbk);
    store::text::DelimitedReader reader(decoder, store::text::Dialect{}, path, kMaxFields);
    while (reader.next()) {
      // Keeps the compiler from dropping the parsing, as nothing else uses the fields.
      benchmark::DoNotOptimize(reader.record().fields.data());
      ++records;
    }
    // Counts source bytes, not decoded ones: five passes over a 4 MB file report 20 MB.
    bytes += file.size();
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(records);
}
BENCHMARK(recordReader)->Unit(benchmark::kMillisecond);

store::dbase::FieldDescriptor field(const char* name, store::dbase::FieldType type, int width, int scale,
                                    store::ColumnType declared) {
  return {name, name, type, width, scale, declared};
}

// The corpus's columns as the layout makes them, without the memo column.
void recordWriter(benchmark::State& state) {
  using store::ColumnKind;
  using store::dbase::FieldType;
  // F4 is 9 wide for a 7-digit decimal because the sign and the point take a place each: -53255.85
  // fills it exactly.
  const std::vector<store::dbase::FieldDescriptor> fields{
      field("F1", FieldType::Numeric, 7, 0, {ColumnKind::Integer}),
      field("F2", FieldType::Character, 6, 0, {ColumnKind::Text}),
      field("F3", FieldType::Character, 9, 0, {ColumnKind::Text}),
      field("F4", FieldType::Numeric, 9, 2, {ColumnKind::Decimal, 7, 2}),
      field("F5", FieldType::Date, 8, 0, {ColumnKind::Date}),
      field("F6", FieldType::Character, 18, 0, {ColumnKind::Text}),
      field("F7", FieldType::Character, 29, 0, {ColumnKind::Text}),
  };
  const std::int64_t rows = state.range(0);
  std::string folder = store::fs::temporaryFolder();
  for (auto _ : state) {
    // A new file for each pass, declared before the buffer and the writer so that it is destroyed
    // after them.
    store::fs::TemporaryFile target(folder, "bench_writer");
    store::BufferedOutput out(target.file());
    store::dbase::RecordWriter writer(fields, out, nullptr, target.path());
    // Rows count from 1 and columns from 0, so F1 is column 0.
    for (std::int64_t row = 1; row <= rows; ++row) {
      writer.setInteger(row, 0, row);
      writer.setText(row, 1, "001582");
      writer.setText(row, 2, "向强辉");
      // Every seventh row gets the negative amount: row 7 leaves remainder 0, row 8 leaves 1.
      writer.setReal(row, 3, row % 7 ? 19783.47 : -53255.85);
      writer.setText(row, 4, "2014-04-04");
      writer.setText(row, 5, "41010519510714623X");
      writer.setText(row, 6, row % 3 ? "已付款" : "ref A-1024");
      writer.endRecord();
    }
    out.write(std::string_view(&store::dbase::kEndOfFile, 1));
    // Flushed inside the loop, so the buffered tail counts towards the measured time.
    out.flush();
  }
  // Ten passes of 100000 rows count as 1000000 records.
  state.SetItemsProcessed(state.iterations() * rows);
}
// The argument reaches recordWriter as state.range(0).
BENCHMARK(recordWriter)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
