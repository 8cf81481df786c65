#include "text/text_scan.h"

#include <atomic>
#include <exception>
#include <optional>

#include "text/column_names.h"
#include "error.h"
#include "file_system.h"
#include "support/gb18030.h"
#include "text/gb18030_to_utf8.h"
#include "support/text_util.h"
#include "support/utf8.h"
#include "text/utf8_trial.h"
#include "support/worker_threads.h"

namespace store::text {
namespace {

// What one part's reading found, or where it failed.
struct PartScan {
  std::vector<ColumnGuess> guesses;
  std::optional<DeclaredTypes> declared;
  std::vector<std::string> header;
  bool headerSeen = false;
  std::int64_t rows = 0;
  std::int64_t lines = 0;           // line breaks read
  bool endedInsideQuotes = false;   // the next part does not begin at a record
  bool notUtf8 = false;             // read as UTF-8 on trial, and it is not
  bool needsDecoding = false;       // read as GB18030 as it stands, it has text that must be decoded
  std::exception_ptr error;         // anything else that stopped it
  Charset charset;
  std::unique_ptr<PartObserver> observer;
};

struct PassContext {
  fs::File& file;
  const TextFormat& format;
  const Charset& charset;
  const std::string& path;
  std::size_t maxFields;
  const ObserverMaker& observe;
  std::atomic<std::int64_t>& bytesDone;
  bool asIs;  // each part is read from GB18030 as it stands first (scanFile: gb18030AsIs)
  const std::shared_ptr<Gb18030Rows>& gb18030Rows;  // shared by the parts' decoders; null unless GB18030
};

// GB18030 that Gb18030ToUtf8::ownForm passed, decoded: the few texts a part
// read as it stands keeps for names and messages.
std::string decodedGb18030(std::optional<Gb18030ToUtf8>& decoder, const std::shared_ptr<Gb18030Rows>& rows,
                           std::string_view gb) {
  if (isAscii(gb)) return std::string(gb);
  if (!decoder) decoder.emplace(rows);
  std::string utf8(gb.size() * Gb18030ToUtf8::kMaxGrowth, '\0');
  std::size_t consumed = 0, produced = 0;
  if (decoder->decode(reinterpret_cast<const unsigned char*>(gb.data()), gb.size(), utf8.data(), consumed,
                      produced) != Gb18030ToUtf8::Stop::Done)
    throw NotOwnForm();
  utf8.resize(produced);
  return utf8;
}

// Reads one part as if it began at a record on firstLine, with firstRow as
// its first data record's number. Errors are kept, not thrown: they count
// only once the part is known to begin at a record. asIs: GB18030 as it
// stands, which ends in needsDecoding at text that must be decoded and at
// any fault, whose words must name values as decoded text; counted: the
// bytes this call added to the pass's count.
PartScan scanPartAs(const PassContext& pass, ByteRange range, std::int64_t firstLine, std::int64_t firstRow,
                    bool header, const StopSignal* stop, bool asIs, std::int64_t& counted) {
  PartScan part;
  part.declared.emplace(pass.format, pass.path);
  if (pass.observe) part.observer = pass.observe();
  std::vector<ValueShape> shapes;
  std::optional<Gb18030ToUtf8> decoder;
  try {
    PartReader reader(pass.file, pass.format, pass.charset, pass.path, pass.maxFields, range, firstLine);
    reader.shareGb18030Rows(pass.gb18030Rows);
    if (stop) reader.stopWhen([stop] { return stop->requested(); });
    if (asIs) {
      reader.handOutGb18030AsIs();
      if (part.observer) part.observer->takeGb18030AsIs();
    }
    DeclaredTypes& declared = *part.declared;
    const bool guessTypes = !part.observer || part.observer->needsTypes();
    while (reader.next()) {
      const Record& record = reader.record();
      if (header && !part.headerSeen) {
        for (const FieldView& field : record.fields)
          part.header.push_back(asIs ? decodedGb18030(decoder, pass.gb18030Rows, field.text) : std::string(field.text));
        part.headerSeen = true;
        continue;
      }
      if (guessTypes && record.fields.size() > part.guesses.size()) {
        part.guesses.resize(record.fields.size());
        shapes.resize(record.fields.size());
      }
      if (guessTypes) ColumnGuess::observeEach(part.guesses.data(), record.fields, record.line, shapes.data(), asIs);
      for (std::size_t i = 0; i < std::min(declared.size(), record.fields.size()); ++i)
        declared.check(i, record.fields[i], firstRow + part.rows, record.line);
      ++part.rows;
      if (part.observer) part.observer->observe(record, part.rows, shapes);
      if (part.rows % kRecordsBetweenLooks == 0) {
        pass.bytesDone += reader.bytesRead() - counted;
        counted = reader.bytesRead();
        if (stop && stop->requested()) return part;
      }
    }
    pass.bytesDone += reader.bytesRead() - counted;
    counted = reader.bytesRead();
    if (asIs) {
      for (ColumnGuess& guess : part.guesses)
        guess.showValuesDecoded([&](std::string_view gb) { return decodedGb18030(decoder, pass.gb18030Rows, gb); });
      if (part.observer && part.observer->failed()) throw NotOwnForm();
      if (part.observer)
        part.observer->showValuesDecoded(
            [&](std::string_view gb) { return decodedGb18030(decoder, pass.gb18030Rows, gb); });
    }
    if (part.observer) part.observer->finish();
    part.endedInsideQuotes = reader.endedInsideQuotes();
    part.lines = reader.nextLine() - firstLine;
    part.charset = reader.charset();
  } catch (const NotUtf8&) {
    part.notUtf8 = true;
  } catch (...) {
    if (asIs) part.needsDecoding = true;
    else part.error = std::current_exception();
  }
  return part;
}

PartScan scanPart(const PassContext& pass, ByteRange range, std::int64_t firstLine, std::int64_t firstRow,
                  bool header, const StopSignal* stop) {
  if (pass.asIs) {
    std::int64_t counted = 0;
    PartScan part = scanPartAs(pass, range, firstLine, firstRow, header, stop, true, counted);
    if (!part.needsDecoding) return part;
    pass.bytesDone -= counted;
  }
  std::int64_t counted = 0;
  return scanPartAs(pass, range, firstLine, firstRow, header, stop, false, counted);
}

// Whether every byte of the file is part of a well-formed UTF-8 character (NUL
// included: the decoder refuses it in any encoding, with its own message);
// with a limit, whether its first `limit` bytes are, or are cut inside one.
// between() is called now and then, and may throw to end the reading.
bool wholeFileIsUtf8(fs::File& file, std::int64_t limit = -1, const std::function<void()>& between = {}) {
  constexpr std::int64_t kBlock = std::int64_t{1} << 20;
  const auto block = static_cast<std::size_t>(limit < 0 ? kBlock : std::min(kBlock, limit));  // no more than it reads
  std::vector<unsigned char> bytes(block + 4);
  std::size_t kept = 0;
  std::int64_t at = 0, blocks = 0;
  for (;;) {
    const auto want = static_cast<std::size_t>(limit < 0 ? kBlock : std::min(kBlock, limit - at));
    if (between && ++blocks % 16 == 0) between();
    const std::size_t n = want == 0 ? 0 : file.readAt(bytes.data() + kept, want, at);
    at += static_cast<std::int64_t>(n);
    const std::size_t size = kept + n;
    std::size_t i = 0;
    char32_t c = 0;
    while (i < size) {
      const std::size_t from = i;
      const Utf8Step step = nextUtf8(bytes.data(), size, i, c);
      if (step == Utf8Step::Invalid) return false;
      if (step == Utf8Step::Incomplete && n == 0) return limit >= 0;  // the limit may cut a character
      if (step == Utf8Step::Incomplete) {
        i = from;
        break;
      }
    }
    if (n == 0) return true;
    kept = size - i;
    std::copy(bytes.begin() + static_cast<std::ptrdiff_t>(i), bytes.begin() + static_cast<std::ptrdiff_t>(size),
              bytes.begin());
  }
}

// Parts no longer than partBytes, as many as a whole number of rounds of the
// workers that read them: with 17 parts on 2 workers one of them would read
// the 17th alone while the other waits, and on 8 workers, seven would.
std::int64_t evenPartBytes(std::int64_t size, std::int64_t partBytes) {
  if (partBytes <= 0 || size <= partBytes) return partBytes;
  const std::int64_t parts = (size + partBytes - 1) / partBytes;
  const auto workers = static_cast<std::int64_t>(workersFor(parts, 1));
  const std::int64_t even = (parts + workers - 1) / workers * workers;
  return (size + even - 1) / even;
}

Scan scanWith(fs::File& file, const Charset& given, const TextFormat& format, const std::string& path,
              std::size_t maxFields, const std::function<void(std::int64_t)>& bytesRead,
              const ObserverMaker& observe, std::int64_t partBytes, bool gb18030AsIs) {
  const Charset charset = charsetByMark(file, given);
  // The first part reads every byte of its range: a byte near the start
  // that is not UTF-8 would make the trial below end in NotUtf8, so a GBK
  // file goes straight to GB18030 without a trial read of every part.
  constexpr std::int64_t kLookFirst = 64 << 10;
  if (charset.kind == Charset::Kind::Detect && !wholeFileIsUtf8(file, kLookFirst)) throw NotUtf8();
  std::vector<ByteRange> ranges = splitAtLineFeeds(file, charset, evenPartBytes(file.size(), partBytes));
  std::atomic<std::int64_t> bytesDone{0};
  // Declared columns check their values as UTF-8 text.
  const bool asIs = gb18030AsIs && charset.kind == Charset::Kind::Gb18030 && splitsGb18030AsIs(format) &&
                    format.columns.empty();
  std::shared_ptr<Gb18030Rows> rows;
  if (charset.kind == Charset::Kind::Gb18030) rows = std::make_shared<Gb18030Rows>();
  const PassContext pass{file, format, charset, path, maxFields, observe, bytesDone, asIs, rows};

  // Every part read side by side, each as if it began at a record.
  std::vector<PartScan> found(ranges.size());
  std::vector<Task> tasks;
  for (std::size_t k = 0; k < ranges.size(); ++k)
    tasks.emplace_back([&, k](const StopSignal& stop) {
      found[k] = scanPart(pass, ranges[k], 1, 1, format.header && k == 0, &stop);
    });
  runTasksOn(workersFor(static_cast<std::int64_t>(ranges.size()), 1), tasks, [&] {
    if (bytesRead) bytesRead(bytesDone.load());
  });

  // Read on trial, the file is UTF-8 only if all of it is: a part that
  // stopped at an error may not have reached the byte that says otherwise.
  if (charset.kind == Charset::Kind::Detect) {
    bool stopped = false;
    for (const PartScan& part : found) {
      if (part.notUtf8) throw NotUtf8();
      stopped = stopped || part.error;
    }
    // The whole file may be gigabytes of one line: the caller may stop it meanwhile.
    if (stopped && !wholeFileIsUtf8(file, -1, [&] {
          if (bytesRead) bytesRead(bytesDone.load());
        }))
      throw NotUtf8();
  }

  // Then in file order: a part whose start the one before shows to be inside
  // a quoted field (or before the header) is joined to that one, read again.
  Scan scan;
  scan.declared.emplace(format, path);
  std::int64_t line = 1, row = 1;
  for (std::size_t k = 0; k < ranges.size();) {
    const bool header = format.header && k == 0;
    PartScan& part = found[k];
    if (part.notUtf8) throw NotUtf8();
    if (part.error) {
      // The same error again, now with its true line and record.
      const PartScan again = scanPart(pass, ranges[k], line, row, header, nullptr);
      std::rethrow_exception(again.error ? again.error : part.error);
    }
    if ((part.endedInsideQuotes || (header && !part.headerSeen)) && k + 1 < ranges.size()) {
      ranges[k].end = ranges[k + 1].end;
      ranges.erase(ranges.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      found.erase(found.begin() + static_cast<std::ptrdiff_t>(k) + 1);
      part = scanPart(pass, ranges[k], 1, 1, header, nullptr);
      continue;
    }
    if (k == 0) {
      scan.charset = part.charset;
      scan.header = std::move(part.header);
    }
    if (part.guesses.size() > scan.guesses.size()) scan.guesses.resize(part.guesses.size());
    for (std::size_t i = 0; i < part.guesses.size(); ++i) scan.guesses[i].merge(part.guesses[i], line - 1);
    scan.declared->absorb(*part.declared, line, row);
    scan.parts.push_back({ranges[k], line, row, part.rows, header});
    scan.observers.push_back(std::move(part.observer));
    line += part.lines;
    row += part.rows;
    ++k;
  }
  scan.records = row - 1;
  scan.gb18030Rows = std::move(rows);
  scan.declared->checkTogether();
  if (bytesRead) bytesRead(bytesDone.load());
  return scan;
}

}  // namespace

Scan scanFile(fs::File& file, const TextFormat& format, const std::string& path, std::size_t maxFields,
              const std::function<void(std::int64_t)>& bytesRead, const ObserverMaker& observe,
              std::int64_t partBytes, bool gb18030AsIs) {
  try {
    return scanWith(file, format.charset, format, path, maxFields, bytesRead, observe, partBytes, gb18030AsIs);
  } catch (const NotUtf8&) {
    return afterUtf8Trial(file, path, [&] {
      return scanWith(file, Charset{Charset::Kind::Gb18030, {}}, format, path, maxFields, bytesRead, observe,
                      partBytes, gb18030AsIs);
    });
  }
}

void changedWhileRead(const std::string& path, std::int64_t line, std::int64_t column, std::string_view value) {
  throw FileError(path, "文件在导入过程中被改动，请重新导入", line, column, std::string(value));
}

std::vector<ColumnPlan> planColumns(const Scan& scan) {
  const DeclaredTypes& declared = *scan.declared;
  std::size_t count = std::max<std::size_t>({scan.guesses.size(), scan.header.size(), declared.size(), 1});
  std::vector<std::string> given = scan.header;
  given.resize(std::max(given.size(), declared.size()));
  for (std::size_t i = 0; i < declared.size(); ++i) given[i] = declared.nameOf(i);
  std::vector<std::string> names = columnNames(given, count);
  std::vector<ColumnPlan> plan;
  for (std::size_t i = 0; i < count; ++i) {
    ColumnType type = i < scan.guesses.size() ? scan.guesses[i].decide() : ColumnType{};
    if (declared.typesColumn(i)) type = declared.typeOf(i);
    std::string asGiven = i < given.size() ? std::string(trimSpaces(given[i])) : std::string();
    plan.push_back({std::move(names[i]), type, std::move(asGiven)});
  }
  return plan;
}

std::vector<std::string> typeReasons(const Scan& scan, std::size_t columns) {
  std::vector<std::string> reasons(columns);
  for (std::size_t i = 0; i < std::min(columns, scan.guesses.size()); ++i)
    if (!scan.declared->typesColumn(i)) reasons[i] = scan.guesses[i].whyText();
  return reasons;
}

std::vector<std::string> firstValues(const Scan& scan, std::size_t columns) {
  std::vector<std::string> values(columns);
  for (std::size_t i = 0; i < std::min(columns, scan.guesses.size()); ++i) values[i] = scan.guesses[i].firstValue();
  return values;
}

}  // namespace store::text
