#include "text/record_prefetch.h"

#include <algorithm>

namespace store::text {
namespace {

// A batch is full at this much text, this many records or this many values,
// whichever comes first.
constexpr std::size_t kBatchTextBytes = std::size_t{1} << 20;
constexpr std::size_t kBatchRecords = 16384;
// This limit governs wide tables: with 20 columns a batch holds at most 131072 / 20 = 6553
// records.
constexpr std::size_t kBatchValues = std::size_t{1} << 17;
// The first batches of converted records are smaller, so that the inserts
// begin soon: each may hold a quarter more records than the one before, which
// converting takes less time for than inserting the one before.
constexpr std::size_t kFirstBatchRecords = 512;

}  // namespace

// A fill under way is finished before the join returns, since produce() looks at stop_ only
// between batches.
BatchRelay::~BatchRelay() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

void BatchRelay::start() {
  try {
    thread_ = std::thread([this] { produce(); });
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): fill in the caller's thread.
  }
}

void BatchRelay::produce() noexcept {
  for (std::uint64_t n = 0;; ++n) {
    {
      std::unique_lock lock(mutex_);
      // The difference counts the batch the caller still holds. While it holds one, only the other
      // slot may be filled, and the thread then waits here until take() raises consumed_.
      changed_.wait(lock, [&] { return stop_ || produced_ - consumed_ < 2; });
      if (stop_) return;
    }
    // Filled without the lock, so take() can give a batch back meanwhile. The slot belongs to this
    // thread until produced_ is raised under the lock, which also makes its contents visible to
    // the caller.
    const bool more = fill_(n % 2);
    {
      std::lock_guard lock(mutex_);
      ++produced_;
    }
    changed_.notify_all();
    if (!more) return;
  }
}

std::size_t BatchRelay::take() {
  if (!thread_.joinable()) {
    // The result is not needed, because the batch itself says whether it is the last. One slot is
    // enough, as the caller is done with the batch before.
    fill_(0);
    return 0;
  }
  std::unique_lock lock(mutex_);
  // The first call has nothing to give back and returns slot 0; the second raises consumed_ to 1
  // and returns slot 1, the third slot 0 again.
  if (taken_) ++consumed_;  // given back: the second thread may fill it again
  taken_ = true;
  changed_.notify_all();
  changed_.wait(lock, [&] { return produced_ > consumed_; });
  return consumed_ % 2;
}

StoredRecords::StoredRecords(std::unique_ptr<RecordSource> source, std::function<std::int64_t()> bytesRead,
                             std::size_t columns, bool skipFirst, Convert convert)
    : source_(std::move(source)),
      sourceBytes_(std::move(bytesRead)),
      convert_(std::move(convert)),
      skipFirst_(skipFirst),
      recordsAtMost_(kFirstBatchRecords),
      values_(columns),
      batches_{Batch{StoredRows(columns), {}}, Batch{StoredRows(columns), {}}},
      relay_([this](std::size_t slot) { return fillBatch(batches_[slot]); }) {}

std::unique_ptr<StoredRecords> StoredRecords::start(std::unique_ptr<RecordSource> source,
                                                    std::function<std::int64_t()> bytesRead, std::size_t columns,
                                                    bool skipFirst, Convert convert) {
  std::unique_ptr<StoredRecords> p(
      new StoredRecords(std::move(source), std::move(bytesRead), columns, skipFirst, std::move(convert)));
  p->relay_.start();
  return p;
}

bool StoredRecords::fillBatch(Batch& batch) {
  StoredRows& rows = batch.rows;
  rows.clear();
  batch.error = nullptr;
  batch.last = false;
  const std::size_t recordsAtMost =
      std::min({recordsAtMost_, kBatchRecords, std::max<std::size_t>(kBatchValues / rows.columns(), 1)});
  // The limit grows from batch to batch as 512, 640, 800, 1000 and so on, up to 16384.
  recordsAtMost_ = std::min(recordsAtMost_ + recordsAtMost_ / 4, kBatchRecords);
  try {
    // Inside the try, so that an error in the header reaches the caller like any other. The flag
    // is cleared first, so only the first batch skips a record.
    if (skipFirst_) {
      skipFirst_ = false;
      if (!source_->next()) batch.last = true;
    }
    while (!batch.last && rows.textBytes() < kBatchTextBytes && rows.size() < recordsAtMost) {
      if (!source_->next()) {
        batch.last = true;
        break;
      }
      const Record& r = source_->record();
      convert_(r, values_.data());
      rows.append(values_.data(), r.fields.size());
    }
  } catch (...) {
    batch.error = std::current_exception();
    batch.last = true;
  }
  batch.bytesRead = sourceBytes_ ? sourceBytes_() : 0;
  return !batch.last;
}

const StoredRecords::Batch* StoredRecords::next() {
  // What ended the records is looked at only on the call after its batch was handed out, so the
  // caller gets the good records first.
  if (current_) {
    if (current_->error) std::rethrow_exception(current_->error);
    if (current_->last) return nullptr;
  }
  current_ = &batches_[relay_.take()];
  return current_;
}

}  // namespace store::text
