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

  explicit BufferedOutput(fs::File& file) : file_(file) { buffer_.reserve(kCapacity); }

  void write(std::string_view bytes) {
    if (buffer_.size() + bytes.size() > kCapacity) flush();
    if (bytes.size() >= kCapacity) {
      file_.writeAll(bytes.data(), bytes.size());
    } else {
      buffer_.append(bytes);
    }
    written_ += static_cast<std::int64_t>(bytes.size());
  }
  void flush() {
    if (!buffer_.empty()) file_.writeAll(buffer_.data(), buffer_.size());
    buffer_.clear();
  }
  // Bytes handed to write() so far, flushed or not.
  std::int64_t written() const noexcept { return written_; }

 private:
  fs::File& file_;
  std::string buffer_;
  std::int64_t written_ = 0;
};

}  // namespace store
