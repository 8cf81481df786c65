// DelimitedReader over any bytes, in any dialect and charset: records or a
// FileError, never a crash. The records, and where an error points, must not
// depend on how the file is cut into blocks, so each input is read with tiny
// blocks and with the default.
//
// Input: byte 0 picks delimiter, quote and charset; byte 1 the block size and
// the field limit; the rest is the file.

#include <cstdint>
#include <string>
#include <vector>

#include "text/delimited_reader.h"
#include "error.h"
#include "file_system.h"
#include "memory_file.h"
#include "text/text_decoder.h"

using namespace store::text;
using fuzzing::require;

namespace {

struct Outcome {
  std::vector<std::int64_t> lines;
  std::vector<std::vector<std::pair<std::string, bool>>> records;  // text, quoted
  std::int64_t errorLine = 0;  // where a FileError points; its text may show fewer bytes at a block's end
  std::int64_t errorColumn = 0;
  bool operator==(const Outcome&) const = default;
};

// Reads the whole file as the driver's first pass does: a file that is not
// UTF-8 after all is read again as GB18030.
Outcome readAll(const std::string& path, Charset charset, const Dialect& dialect, std::size_t block,
                std::size_t maxFields) {
  for (;;) {
    Outcome out;
    try {
      store::fs::File file = store::fs::File::openForReading(path);
      TextDecoder decoder(file, charset, block);
      DelimitedReader reader(decoder, dialect, path, maxFields);
      while (reader.next()) {
        const Record& r = reader.record();
        require(r.fields.size() >= 1 && r.fields.size() <= maxFields);
        require(out.lines.empty() || r.line > out.lines.back());
        out.lines.push_back(r.line);
        auto& fields = out.records.emplace_back();
        for (const FieldView& f : r.fields) fields.emplace_back(std::string(f.text), f.quoted);
      }
    } catch (const NotUtf8&) {
      require(charset.kind == Charset::Kind::Detect);
      charset = Charset{Charset::Kind::Gb18030, {}};
      continue;
    } catch (const store::FileError& e) {
      require(e.file() == path && e.line() >= 1);
      out.errorLine = e.line();
      out.errorColumn = e.column();
    }
    return out;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  static const char kDelimiters[] = {',', ';', '\t', '|'};
  static const Charset::Kind kCharsets[] = {Charset::Kind::Detect,  Charset::Kind::Utf8,    Charset::Kind::Gb18030,
                                            Charset::Kind::Utf16LE, Charset::Kind::Utf16BE, Charset::Kind::Detect,
                                            Charset::Kind::Detect,  Charset::Kind::Gb18030};
  Dialect dialect;
  dialect.delimiter = kDelimiters[data[0] & 3];
  int quote = (data[0] >> 2) & 3;
  dialect.quote = quote == 2 ? std::optional<char>() : std::optional<char>(quote == 1 ? '\'' : '"');
  Charset charset{kCharsets[(data[0] >> 4) & 7], {}};
  std::size_t block = 4 + (data[1] & 31);
  std::size_t maxFields = (data[1] & 0x80) ? 1 + ((data[1] >> 5) & 3) : 2000;

  fuzzing::MemoryFile file(std::string_view(reinterpret_cast<const char*>(data) + 2, size - 2));
  Outcome small = readAll(file.path(), charset, dialect, block, maxFields);
  // One block larger than any input (-max_len) stands for the default size.
  Outcome whole = readAll(file.path(), charset, dialect, std::size_t{1} << 17, maxFields);
  // Detection reads UTF-8 on trial until a byte proves otherwise; an error
  // met before that byte is reported as UTF-8 reads it, and where the proof
  // falls depends on the block. What is accepted never depends on it.
  bool failed = small.errorLine != 0 || whole.errorLine != 0;
  require(small == whole || (charset.kind == Charset::Kind::Detect && failed));
  return 0;
}
