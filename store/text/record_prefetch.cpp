#include "record_prefetch.h"

namespace store::text {
namespace {

// A batch is full at this much text or this many records, whichever comes first.
constexpr std::size_t kBatchTextBytes = std::size_t{1} << 20;
constexpr std::size_t kBatchRecords = 16384;

}  // namespace

PrefetchingSource::PrefetchingSource(std::unique_ptr<RecordSource> source, std::function<std::int64_t()> bytesRead)
    : source_(std::move(source)), sourceBytes_(std::move(bytesRead)) {}

std::unique_ptr<PrefetchingSource> PrefetchingSource::start(std::unique_ptr<RecordSource> source,
                                                            std::function<std::int64_t()> bytesRead) {
  std::unique_ptr<PrefetchingSource> p(new PrefetchingSource(std::move(source), std::move(bytesRead)));
  try {
    p->thread_ = std::thread([raw = p.get()] { raw->produce(); });
  } catch (const std::system_error&) {
    // No thread to be had (a process limit): read in the caller's thread.
  }
  return p;
}

PrefetchingSource::~PrefetchingSource() {
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
  }
  changed_.notify_all();
  thread_.join();
}

// Fills batch with the next records; false once the source has ended.
bool PrefetchingSource::fillBatch(Batch& batch) {
  batch.text.clear();
  batch.spans.clear();
  batch.records.clear();
  batch.error = nullptr;
  batch.last = false;
  try {
    while (batch.text.size() < kBatchTextBytes && batch.records.size() < kBatchRecords) {
      if (!source_->next()) {
        batch.last = true;
        break;
      }
      const Record& r = source_->record();
      batch.records.push_back({r.line, batch.spans.size(), r.fields.size()});
      for (const FieldView& f : r.fields) {
        batch.spans.push_back({batch.text.size(), batch.text.size() + f.text.size(), f.quoted});
        batch.text += f.text;
      }
    }
  } catch (...) {
    batch.error = std::current_exception();
    batch.last = true;
  }
  batch.bytesRead = sourceBytes_ ? sourceBytes_() : 0;
  return !batch.last;
}

void PrefetchingSource::produce() noexcept {
  for (std::uint64_t n = 0;; ++n) {
    {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [&] { return stop_ || produced_ - consumed_ < 2; });
      if (stop_) return;
    }
    const bool more = fillBatch(batches_[n % 2]);
    {
      std::lock_guard lock(mutex_);
      ++produced_;
    }
    changed_.notify_all();
    if (!more) return;
  }
}

bool PrefetchingSource::next() {
  while (!current_ || nextRecord_ == current_->records.size()) {
    if (current_) {
      if (current_->error) std::rethrow_exception(current_->error);
      if (current_->last) return false;
    }
    if (!thread_.joinable()) {
      fillBatch(batches_[0]);
      current_ = &batches_[0];
    } else {
      std::unique_lock lock(mutex_);
      if (current_) ++consumed_;  // given back: the second thread may fill it again
      changed_.notify_all();
      changed_.wait(lock, [&] { return produced_ > consumed_; });
      current_ = &batches_[consumed_ % 2];
    }
    nextRecord_ = 0;
    bytesRead_ = current_->bytesRead;
  }
  const Entry& e = current_->records[nextRecord_++];
  views_.clear();
  const std::string_view text = current_->text;
  for (std::size_t i = 0; i < e.spanCount; ++i) {
    const Span& s = current_->spans[e.firstSpan + i];
    views_.push_back({text.substr(s.begin, s.end - s.begin), s.quoted});
  }
  record_.line = e.line;
  record_.fields = views_;
  return true;
}

}  // namespace store::text
