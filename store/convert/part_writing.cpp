/*
 * Writes the table's records in the second pass, one task for each part of the scan. writeParts
 * queues the tasks, writePartEitherWay chooses between the undecoded and the decoded reading, and
 * writePart reads, encodes and counts. No lock is taken here: each part has its own rows and memo
 * blocks, and the shared progress counters are atomic.
 */
#include "convert/part_writing.h"

#include "error.h"
#include "file_system.h"
#include "text/part_reader.h"
#include "text/text_decoder.h"
#include "support/worker_threads.h"

namespace store::convert {
namespace {

struct Counters {
  std::atomic<std::int64_t> rows{0};
  std::atomic<std::int64_t> bytes{0};
};

// What one call of writePart added to the counters, taken back when the part is written again.
struct Counted {
  std::int64_t rows = 0;
  std::int64_t bytes = 0;
};

// Part k: its records from header + (firstRow - 1) x record length on, its
// memos in its own blocks. Records beyond those the first pass counted, or
// fewer, mean the file changed in between.
void writePart(const PartsToWrite& p, std::size_t k, fs::File& dbf, fs::File* dbt, const StopSignal& stop, bool asIs,
               const EncoderMaker& makeEncoder, Counters& done, Counted& counted) {
  const text::FilePart& part = p.scan.parts[k];
  text::PartReader reader(p.source, p.format, p.scan.charset, p.path, p.maxFields, part.bytes, part.firstLine);
  reader.shareGb18030Rows(p.scan.gb18030Rows);
  reader.stopWhen([&stop] { return stop.requested(); });
  if (asIs) reader.handOutGb18030AsIs();
  // The header is read past here, so it takes no row.
  if (part.header) reader.next();
  dbase::PartWriter out(p.fields, dbf, dbt, part.firstRow, p.firstBlock[k], p.firstBlock[k + 1], p.writerFile);
  dbase::RecordWriter& writer = out.records();
  const std::unique_ptr<RecordEncoder> encoder = makeEncoder(asIs);
  auto count = [&](std::int64_t rows) {
    done.rows += rows;
    counted.rows += rows;
    // bytesRead is a running total, so only the growth is added: 900 after 600 adds 300.
    const std::int64_t bytes = reader.bytesRead() - counted.bytes;
    done.bytes += bytes;
    counted.bytes += bytes;
  };
  std::int64_t rows = 0;
  while (reader.next()) {
    const text::Record& record = reader.record();
    // Tested before encoding, or an extra record would land in the next part's first row.
    if (rows == part.rows) p.changed(p.path, record.line);
    encoder->encode(record, part.firstRow + rows, writer);
    writer.endRecord();
    if (++rows % kRecordsBetweenLooks == 0) {
      count(kRecordsBetweenLooks);
      // A stopped part skips finish, which would take its short row count for a changed file.
      if (stop.requested()) return;
    }
  }
  // Adds the rows since the last full batch.
  count(rows % kRecordsBetweenLooks);
  if (!out.finish(rows, part.rows)) p.changed(p.path, 0);
}

void writePartEitherWay(const PartsToWrite& p, std::size_t k, fs::File& dbf, fs::File* dbt, const StopSignal& stop,
                        bool asIs, const EncoderMaker& makeEncoder, Counters& done) {
  Counted counted;
  if (asIs) {
    try {
      return writePart(p, k, dbf, dbt, stop, true, makeEncoder, done, counted);
    } catch (const text::NotOwnForm&) {
    } catch (const FileError&) {
    }
    // Without this the part written again would count twice in the progress.
    done.rows -= counted.rows;
    done.bytes -= counted.bytes;
    counted = {};
  }
  writePart(p, k, dbf, dbt, stop, false, makeEncoder, done, counted);
}

}  // namespace

void writeParts(const PartsToWrite& p, fs::File& dbf, fs::File* dbt, bool asIs, const EncoderMaker& encoder,
                const PartsProgress& progress) {
  if (p.source.size() != p.sourceBytes) p.changed(p.path, 0);
  Counters done;
  std::vector<Task> tasks;
  // k is captured by value because the tasks run after the loop has ended.
  for (std::size_t k = 0; k < p.scan.parts.size(); ++k)
    tasks.emplace_back(
        [&, k](const StopSignal& stop) { writePartEitherWay(p, k, dbf, dbt, stop, asIs, encoder, done); });
  runTasksOn(workersFor(static_cast<std::int64_t>(tasks.size()), 1), tasks, [&] {
    if (progress) progress(done.rows.load(), done.bytes.load());
  });
  // Looks again for a file that grew or shrank during the pass.
  if (p.source.size() != p.sourceBytes) p.changed(p.path, 0);
}

}  // namespace store::convert
