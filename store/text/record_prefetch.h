#pragma once
// Records converted a batch ahead on a second thread to the values the
// working table stores, so that splitting and decoding the text overlap with
// the inserts and the thread that inserts only binds and steps.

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

#include "text/column_guess.h"
#include "text/record_source.h"
#include "text/stored_rows.h"

namespace store::text {

// Two batches, one filled on a second thread while the caller reads the
// other. fill(slot) fills batch slot (0 or 1) and says whether another
// follows; it must not throw: what ends the batches goes into the batch.
// When no thread can be started, take() fills the batch in the caller's thread.
class BatchRelay {
 public:
  using Fill = std::function<bool(std::size_t slot)>;
  explicit BatchRelay(Fill fill) : fill_(std::move(fill)) {}
  // Stops the second thread and waits for it; never throws.
  ~BatchRelay();
  BatchRelay(const BatchRelay&) = delete;
  BatchRelay& operator=(const BatchRelay&) = delete;

  // Starts the second thread, once whatever fill() touches is ready.
  void start();
  // The slot of the next batch, once it is full; the batch taken before is
  // given back. Not called again after the last batch.
  std::size_t take();

 private:
  void produce() noexcept;

  Fill fill_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t produced_ = 0;  // batches filled; guarded by mutex_
  std::uint64_t consumed_ = 0;  // batches given back; guarded by mutex_
  bool taken_ = false;          // the caller holds a batch; guarded by mutex_
  bool stop_ = false;           // the reader is gone; guarded by mutex_
  std::thread thread_;          // none when filling in the caller's thread
};

// Records converted a batch ahead on a second thread to the values the
// working table stores.
class StoredRecords {
 public:
  // Fills values (one per column) with a record's values, the columns past
  // its fields left null; throws when the record does not fit. Called on the
  // second thread only, record after record in order.
  using Convert = std::function<void(const Record& record, StoredValue* values)>;
  struct Batch {
    StoredRows rows;
    std::exception_ptr error;  // what ended the records, after these
    bool last = false;         // no batch follows
    std::int64_t bytesRead = 0;
  };

  // Takes the source over; from then on only the second thread touches it
  // and bytesRead, which it calls after each batch. When no thread can be
  // started, the records are converted in the caller's thread instead.
  // skipFirst: its first record is not data (a header).
  static std::unique_ptr<StoredRecords> start(std::unique_ptr<RecordSource> source,
                                              std::function<std::int64_t()> bytesRead, std::size_t columns,
                                              bool skipFirst, Convert convert);
  StoredRecords(const StoredRecords&) = delete;
  StoredRecords& operator=(const StoredRecords&) = delete;

  // The next batch of records, in order; null after the last. The error that
  // ended the source or a conversion comes out after the batch of the
  // records before it. The batch stays as it is until the next call.
  const Batch* next();

 private:
  StoredRecords(std::unique_ptr<RecordSource> source, std::function<std::int64_t()> bytesRead, std::size_t columns,
                bool skipFirst, Convert convert);
  bool fillBatch(Batch& batch);

  std::unique_ptr<RecordSource> source_;
  std::function<std::int64_t()> sourceBytes_;
  Convert convert_;
  bool skipFirst_;
  std::size_t recordsAtMost_;  // in the next batch
  std::vector<StoredValue> values_;
  Batch batches_[2];
  const Batch* current_ = nullptr;
  BatchRelay relay_;  // last: its thread stops before the batches go
};

}  // namespace store::text
