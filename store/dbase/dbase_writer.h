#pragma once
// The .dbf itself: header, field descriptors, terminator, fixed-length
// records with a blank deletion flag, and the end byte.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "buffered_output.h"
#include "dbase_layout.h"
#include "gb18030.h"
#include "memo_file.h"

namespace store::dbase {

inline constexpr unsigned char kVersionPlain = 0x03;     // dBASE IV, no memo file
inline constexpr unsigned char kVersionWithMemo = 0x8B;  // dBASE IV with a .dbt
inline constexpr unsigned char kLanguageDriver936 = 0x7A;
inline constexpr char kHeaderTerminator = 0x0D;
inline constexpr char kEndOfFile = 0x1A;
inline constexpr char kRecordPresent = ' ';

struct UpdateDate {
  int year = 1900;  // full year
  int month = 1;
  int day = 1;
};
// The local date now.
UpdateDate today();

// The header through its 0x0D terminator.
std::string tableHeader(const std::vector<Field>& fields, std::int64_t records, const UpdateDate& date);

// Builds each record from its values and writes it. Values must be the ones
// the layout was decided from; anything else is an error, never a cut value.
class RecordWriter {
 public:
  RecordWriter(const std::vector<Field>& fields, BufferedOutput& out, MemoWriter* memo, std::string file);

  void setNull(int column) noexcept;
  void setInteger(std::int64_t row, int column, std::int64_t value);
  void setReal(std::int64_t row, int column, double value);
  void setText(std::int64_t row, int column, std::string_view utf8);
  // Writes the record and starts a blank one.
  void endRecord();
  // Writes the end byte and flushes.
  void finish();

 private:
  void put(std::int64_t row, int column, std::string_view bytes, bool rightAligned);
  void putMemo(std::int64_t row, int column, std::string_view gbText);
  [[noreturn]] void changed(std::int64_t row, int column) const;

  const std::vector<Field>& fields_;
  std::vector<int> offsets_;
  BufferedOutput& out_;
  MemoWriter* memo_;
  std::string file_;
  std::string record_;
  Gb18030 gb_;
  std::string scratch_, encoded_;
};

}  // namespace store::dbase
