#pragma once
// Large buffers that the parts a worker thread reads and writes one after
// another take in turn. Windows's heap (and Wine's) gives a block of more than
// about half a megabyte its own mapping and unmaps it when it is freed, and
// each unmapping makes every CPU of the process flush its TLB: with a decoder's
// megabytes taken and freed for each part, a conversion on 8 threads under
// Wine spent about half its time in the kernel so. A ScratchPool lives on a
// worker thread's stack for as long as the thread runs tasks; a buffer taken
// while one is in place goes back to it, and the pool frees them all when the
// thread's work ends. Without a pool a buffer is the heap's, as ever.

#include <cstddef>
#include <memory>
#include <vector>

namespace store {

class ScratchPool;

// A block of at least `bytes` bytes, suitably aligned for any object type.
class ScratchBuffer {
 public:
  ScratchBuffer() = default;
  // From this thread's pool when it has one, otherwise newly allocated.
  explicit ScratchBuffer(std::size_t bytes);
  // The same for a buffer that file reads fill. A new block's pages are
  // written once first: Wine's reads check that a buffer is writable by
  // reading and writing a byte of each page, and on a page never touched the
  // read maps the shared zero page, which the write then replaces, flushing
  // the TLB of every CPU the process runs on.
  static ScratchBuffer forFileReads(std::size_t bytes);
  ~ScratchBuffer();
  ScratchBuffer(ScratchBuffer&& other) noexcept;
  ScratchBuffer& operator=(ScratchBuffer&& other) noexcept;

  template <class T>
  T* as() const noexcept {
    return static_cast<T*>(static_cast<void*>(block_.get()));
  }

 private:
  friend class ScratchPool;
  void giveBack() noexcept;

  std::unique_ptr<std::byte[]> block_;
  std::size_t size_ = 0;
  ScratchPool* pool_ = nullptr;  // where block_ goes back to, if anywhere
};

class ScratchPool {
 public:
  // This thread's pool from now until it is destroyed.
  ScratchPool() noexcept;
  ~ScratchPool();
  ScratchPool(const ScratchPool&) = delete;
  ScratchPool& operator=(const ScratchPool&) = delete;

 private:
  friend class ScratchBuffer;
  struct Block {
    std::unique_ptr<std::byte[]> bytes;
    std::size_t size;
  };
  static ScratchPool* current() noexcept;
  // The smallest free block of at least `bytes`, or none.
  bool take(std::size_t bytes, std::unique_ptr<std::byte[]>& block, std::size_t& size) noexcept;
  void keep(std::unique_ptr<std::byte[]> block, std::size_t size) noexcept;

  ScratchPool* outer_;
  std::vector<Block> free_;
};

}  // namespace store
