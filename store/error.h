#pragma once
// The engine's few kinds of error. what() is always a whole sentence in
// Simplified Chinese, ready to show to the user as it stands.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

namespace store {

// A value as a message shows it: whole when short, else its first 80 bytes
// (cut at a UTF-8 character boundary) and "…", so a 100 MB field does not
// become a 100 MB message.
std::string shownValue(std::string_view value);

class Error : public std::runtime_error {
 public:
  explicit Error(const std::string& message) : std::runtime_error(message) {}
};

// A fault in a file or its content. Names the file and, where known, the
// line and column (1-based; 0 when not known) and the offending value.
class FileError : public Error {
 public:
  FileError(std::string file, std::string problem, std::int64_t line = 0,
            std::int64_t column = 0, std::string value = {});

  const std::string& file() const noexcept { return file_; }
  const std::string& problem() const noexcept { return problem_; }
  std::int64_t line() const noexcept { return line_; }
  std::int64_t column() const noexcept { return column_; }
  const std::string& value() const noexcept { return value_; }

 private:
  std::string file_;     // path as the user gave it
  std::string problem_;  // what is wrong, without the location
  std::int64_t line_;    // 1-based line, 0 when not about a line
  std::int64_t column_;  // 1-based column (field), 0 when not known
  std::string value_;    // the value that failed, empty when none
};

// A value that does not fit what was decided for it before (its field's
// type or width, the memo blocks kept for it): the data changed between two
// passes. Its own type, so that only a misfit, never a failed write or read,
// is taken for a changed file.
class MisfitError : public FileError {
 public:
  using FileError::FileError;
};

// A failure reported by SQLite, with its result code.
class SqliteError : public Error {
 public:
  SqliteError(const std::string& message, int code) : Error(message), code_(code) {}
  int code() const noexcept { return code_; }

 private:
  int code_;  // SQLite's extended result code
};

}  // namespace store
