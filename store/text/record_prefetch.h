#pragma once
// A record source read a batch ahead on a second thread, so that splitting
// and decoding the text overlap with the inserts.

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "record_source.h"

namespace store::text {

class PrefetchingSource final : public RecordSource {
 public:
  // Takes the source over; from then on only the second thread touches it
  // and bytesRead, which it calls after each batch. When no thread can be
  // started, the records are read in the caller's thread instead.
  static std::unique_ptr<PrefetchingSource> start(std::unique_ptr<RecordSource> source,
                                                  std::function<std::int64_t()> bytesRead);
  // Stops the second thread and waits for it; never throws.
  ~PrefetchingSource() override;
  PrefetchingSource(const PrefetchingSource&) = delete;
  PrefetchingSource& operator=(const PrefetchingSource&) = delete;

  // The source's records in order, with their lines; the source's error
  // comes out after the records read before it.
  bool next() override;
  const Record& record() const noexcept override { return record_; }
  // What bytesRead said when the current record's batch was full.
  std::int64_t bytesRead() const noexcept { return bytesRead_; }

 private:
  struct Span {
    std::size_t begin, end;
    bool quoted;
  };
  struct Entry {
    std::int64_t line;
    std::size_t firstSpan, spanCount;
  };
  struct Batch {
    std::string text;             // every field's text, back to back
    std::vector<Span> spans;      // fields in text
    std::vector<Entry> records;   // records in spans
    std::exception_ptr error;     // what ended the source, after these records
    bool last = false;            // no batch follows
    std::int64_t bytesRead = 0;
  };
  PrefetchingSource(std::unique_ptr<RecordSource> source, std::function<std::int64_t()> bytesRead);
  void produce() noexcept;
  bool fillBatch(Batch& batch);

  std::unique_ptr<RecordSource> source_;
  std::function<std::int64_t()> sourceBytes_;
  Batch batches_[2];
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t produced_ = 0;  // batches filled; guarded by mutex_
  std::uint64_t consumed_ = 0;  // batches given back; guarded by mutex_
  bool stop_ = false;           // the reader is gone; guarded by mutex_
  Batch* current_ = nullptr;    // the batch being read, or none
  std::size_t nextRecord_ = 0;  // in current_
  std::vector<FieldView> views_;
  Record record_;
  std::int64_t bytesRead_ = 0;
  std::thread thread_;          // none when reading in the caller's thread
};

}  // namespace store::text
