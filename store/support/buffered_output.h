#pragma once
// Collects small writes into large ones; a failed write throws, so a file is
// either written whole or the caller learns why not.

#include <cstdint>
#include <string>
#include <string_view>

#include "file_system.h"

namespace store {

class BufferedOutput {
 public:
  static constexpr std::size_t kCapacity = std::size_t{1} << 20;
  // For each of several parts of one file that threads write at once: keep each small.
  static constexpr std::size_t kPartCapacity = std::size_t{256} << 10;

  explicit BufferedOutput(fs::File& file) : file_(file) { buffer_.reserve(capacity_); }
  // Writes from an absolute offset on, leaving the file's position alone, so
  // several threads can each fill their own part of one file.
  BufferedOutput(fs::File& file, std::int64_t offset, std::size_t capacity = kCapacity)
      : file_(file), at_(offset), capacity_(capacity) {
    buffer_.reserve(capacity_);
  }

  void write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > capacity_) flush();
    if (bytes.size() >= capacity_) {
      put(bytes.data(), bytes.size());
    } else {
      buffer_.append(bytes);
    }
  }
  void flush() {
    if (!buffer_.empty()) put(buffer_.data(), buffer_.size());
    buffer_.clear();
  }

 private:
  void put(const char* data, std::size_t size) {
    if (at_ < 0) {
      file_.writeAll(data, size);
    } else {
      file_.writeAllAt(data, size, at_);
      // Output is synced before it is placed: its writing to the disk starts
      // while the rest is still being made, not all at the end. The flushes
      // that follow it (SyncAhead) then mostly find it written: without this
      // hint the direct route on 8 CPUs took about 5% longer.
      file_.startWriteback(at_, static_cast<std::int64_t>(size));
      at_ += static_cast<std::int64_t>(size);
    }
  }

  fs::File& file_;
  std::int64_t at_ = -1;  // where the next write goes; -1: at the file's position
  std::size_t capacity_ = kCapacity;
  std::string buffer_;
};

}  // namespace store
