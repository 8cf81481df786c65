#pragma once
// Records of a text file: fields with the line where each record began, and
// the interface both readers (delimited and fixed-width) offer.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace store::text {

// The most values a record may hold before a reader refuses it, so that a
// line of commas cannot take the memory: as many as a working table may
// have columns (SQLite's SQLITE_MAX_COLUMN), so every route reads the same records.
inline constexpr std::size_t kMostFields = 2000;

struct FieldView {
  std::string_view text;  // UTF-8, quotes removed
  bool quoted = false;    // written with quotes: "" is an empty text, not a null
  bool isNull() const noexcept { return !quoted && text.empty(); }
};

struct Record {
  std::int64_t line = 0;              // 1-based line where the record began
  std::span<const FieldView> fields;  // valid until the source's next call
};

// Where records come from: the delimited reader or the fixed-width one.
class RecordSource {
 public:
  virtual ~RecordSource() = default;
  // Reads the next record; false at the end of the file. Errors are
  // FileErrors naming the file and the line.
  virtual bool next() = 0;
  virtual const Record& record() const noexcept = 0;
};

}  // namespace store::text
