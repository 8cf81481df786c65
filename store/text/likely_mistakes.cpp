#include "text/likely_mistakes.h"

#include <array>

#include "text/column_guess.h"
#include "text/part_reader.h"
#include "support/text_util.h"

namespace store::text {
namespace {

struct OtherDelimiter {
  char character;
  const char* looks;   // what the file looks like
  const char* schema;  // the Schema.ini entry that reads it so
  const char* option;  // the converter's option that does
};
constexpr std::array<OtherDelimiter, 3> kOtherDelimiters{{
    {'\t', "制表符分隔的文件", "Format=TabDelimited", "--tab"},
    {';', "分号（;）分隔的文件", "Format=Delimited(;)", "--delimiter ';'"},
    {'|', "竖线（|）分隔的文件", "Format=Delimited(|)", "--delimiter '|'"},
}};

// The file's first records (the header skipped), as the import reads them.
template <typename Visit>
void eachFirstRecord(fs::File& file, const TextFormat& format, const Scan& scan, const std::string& path,
                     std::size_t maxFields, Visit&& visit) {
  constexpr std::size_t kBlockBytes = 64 << 10;  // a look at a few records needs no megabyte
  PartReader reader(file, format, scan.charset, path, maxFields, {}, 1, kBlockBytes);
  reader.shareGb18030Rows(scan.gb18030Rows);  // the pass's: filling them again would take megabytes
  if (format.header && !reader.next()) return;
  for (std::int64_t n = 0; n < kLookedAtRecords && reader.next(); ++n)
    if (!visit(reader.record())) return;
}

// One column whose values hold another delimiter in most of the records looked at.
std::string oneColumnOfFields(fs::File& file, const TextFormat& format, const Scan& scan, const std::string& path,
                              std::size_t maxFields) {
  std::array<std::int64_t, kOtherDelimiters.size()> holding{};
  std::int64_t records = 0;
  eachFirstRecord(file, format, scan, path, maxFields, [&](const Record& record) {
    ++records;
    if (record.fields.empty()) return true;
    for (std::size_t k = 0; k < kOtherDelimiters.size(); ++k)
      if (kOtherDelimiters[k].character != format.delimiter &&
          record.fields[0].text.find(kOtherDelimiters[k].character) != std::string_view::npos)
        ++holding[k];
    return true;
  });
  for (std::size_t k = 0; k < kOtherDelimiters.size(); ++k) {
    if (holding[k] == 0 || holding[k] * 2 <= records) continue;
    const OtherDelimiter& d = kOtherDelimiters[k];
    return std::string("看起来是") + d.looks + "：每行都读成了一列，而多数行的值里有" +
           (d.character == '\t' ? std::string("制表符") : "“" + std::string(1, d.character) + "”") +
           "。若是如此，请在文件旁的 Schema.ini 中为它写 " + d.schema + "，或在转换程序中加 " + d.option;
  }
  return {};
}

// A first record of texts only, where columns below it are mostly numbers or dates.
std::string namesAsFirstRecord(fs::File& file, const TextFormat& format, const Scan& scan, const std::string& path,
                               std::size_t maxFields) {
  bool names = false;
  std::int64_t line = 0;
  eachFirstRecord(file, format, scan, path, maxFields, [&](const Record& record) {
    line = record.line;
    std::size_t numeric = 0;
    bool allText = !record.fields.empty();
    for (std::size_t i = 0; i < record.fields.size() && i < scan.guesses.size(); ++i) {
      const ColumnGuess& guess = scan.guesses[i];
      if (record.fields[i].isNull()) continue;
      // The first record's value is neither a number nor a date.
      allText = allText && guess.firstNotNumberLine() == line && guess.firstNotDateLine() == line;
      if ((guess.mostlyNumbers() && guess.firstNotNumberLine() == line) ||
          (guess.mostlyDates() && guess.firstNotDateLine() == line))
        ++numeric;
    }
    names = allText && numeric > 0;
    return false;
  });
  if (!names) return {};
  return "第 " + std::to_string(line) +
         " 行像是列名：它全是文字，而下面各行多是数字或日期，这一行被当成了一条数据，那些列也就都成了文本。"
         "若是列名，请在文件旁的 Schema.ini 中为它写 ColNameHeader=True，或在转换程序中加 --header";
}

// Numbers written with separators, percent signs or currency marks.
std::string formattedNumbers(const Scan& scan, const std::vector<ColumnPlan>& plan) {
  std::string first;
  std::size_t column = 0, columns = 0;
  for (std::size_t i = 0; i < scan.guesses.size() && i < plan.size(); ++i) {
    if (i < scan.declared->size() && scan.declared->hasType(i)) continue;
    std::string value = scan.guesses[i].formattedNumber();
    if (value.empty()) continue;
    if (columns++ == 0) {
      first = std::move(value);
      column = i;
    }
  }
  if (columns == 0) return {};
  return "第 " + std::to_string(column + 1) + " 列（" + plan[column].name + "）" +
         (columns > 1 ? "等 " + std::to_string(columns) + " 列" : std::string()) + "的数字带有千位分隔符、百分号或货币符号（" +
         first + "），所以按文本保存；要按数字保存，请在文件中去掉这些符号";
}

}  // namespace

std::vector<std::string> likelyMistakes(fs::File& file, const TextFormat& format, const Scan& scan,
                                        const std::vector<ColumnPlan>& plan, const std::string& path,
                                        std::size_t maxFields) {
  std::vector<std::string> notes;
  const bool guessed = format.layout == TextFormat::Layout::Delimited && format.columns.empty();
  try {
    if (guessed && scan.guesses.size() == 1 && scan.records > 0) {
      std::string note = oneColumnOfFields(file, format, scan, path, maxFields);
      if (!note.empty()) notes.push_back(std::move(note));
    }
    // Not when the Schema.ini (or --header) said whether there is a header.
    if (guessed && !format.headerDeclared && scan.records > 1) {
      std::string note = namesAsFirstRecord(file, format, scan, path, maxFields);
      if (!note.empty()) notes.push_back(std::move(note));
    }
  } catch (...) {
    // The first pass read all of it; a file that changed since fails the second.
  }
  std::string note = formattedNumbers(scan, plan);
  if (!note.empty()) notes.push_back(std::move(note));
  return notes;
}

}  // namespace store::text
