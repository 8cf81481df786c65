/*
 * Lends large buffers from a thread-local pool and takes them back when a buffer is destroyed or
 * assigned over. The pool's list has no lock and a buffer holds a plain pointer to its pool, so a
 * pooled buffer must be given back on the pool's own thread and before the pool is destroyed.
 */
#include "support/scratch_pool.h"

#include <utility>

namespace store {
namespace {

thread_local ScratchPool* currentPool = nullptr;

// More than one part's worth of buffers is never free at once; a pool that
// somehow holds more lets the rest go to the heap.
constexpr std::size_t kMostKept = 16;

}  // namespace

ScratchBuffer::ScratchBuffer(std::size_t bytes) : size_(bytes) {
  ScratchPool* pool = ScratchPool::current();
  if (pool && pool->take(bytes, block_, size_)) {
    pool_ = pool;
    return;
  }
  block_.reset(new std::byte[bytes]);
  // A new block goes to the pool too when it is given back, which is how a pool that starts empty
  // fills.
  pool_ = pool;
}

ScratchBuffer ScratchBuffer::forFileReads(std::size_t bytes) {
  ScratchBuffer buffer;
  ScratchPool* pool = ScratchPool::current();
  if (!pool || !pool->take(bytes, buffer.block_, buffer.size_)) {
    buffer.block_.reset(new std::byte[bytes]());
    buffer.size_ = bytes;
  }
  buffer.pool_ = pool;
  return buffer;
}

ScratchBuffer::~ScratchBuffer() { giveBack(); }

ScratchBuffer::ScratchBuffer(ScratchBuffer&& other) noexcept
    : block_(std::move(other.block_)), size_(std::exchange(other.size_, 0)), pool_(std::exchange(other.pool_, nullptr)) {}

ScratchBuffer& ScratchBuffer::operator=(ScratchBuffer&& other) noexcept {
  if (this != &other) {
    giveBack();
    block_ = std::move(other.block_);
    size_ = std::exchange(other.size_, 0);
    pool_ = std::exchange(other.pool_, nullptr);
  }
  return *this;
}

void ScratchBuffer::giveBack() noexcept {
  if (block_ && pool_) pool_->keep(std::move(block_), size_);
  block_.reset();
  pool_ = nullptr;
  size_ = 0;
}

ScratchPool::ScratchPool() noexcept : outer_(currentPool) { currentPool = this; }

// Pools on one thread must end in the reverse order of their making, or the wrong one becomes
// current here.
ScratchPool::~ScratchPool() { currentPool = outer_; }

ScratchPool* ScratchPool::current() noexcept { return currentPool; }

bool ScratchPool::take(std::size_t bytes, std::unique_ptr<std::byte[]>& block, std::size_t& size) noexcept {
  auto best = free_.end();
  // Best fit: with 1, 4 and 8 MB free, a request for 3 MB takes the 4 MB block and reports 4 MB,
  // so the block later returns at its full size.
  for (auto it = free_.begin(); it != free_.end(); ++it)
    if (it->size >= bytes && (best == free_.end() || it->size < best->size)) best = it;
  if (best == free_.end()) return false;
  block = std::move(best->bytes);
  size = best->size;
  free_.erase(best);
  return true;
}

void ScratchPool::keep(std::unique_ptr<std::byte[]> block, std::size_t size) noexcept {
  if (free_.size() >= kMostKept) return;
  try {
    free_.push_back(Block{std::move(block), size});
  } catch (...) {
    // Without room to note it, the block is simply freed.
  }
}

}  // namespace store
