/*
 * Words the notes about how columns fit their fields and gathers them in a LayoutReport.
 * layoutReport walks fields, surveys and columns by one shared index, so the three must be in the
 * same order. addReasons and addFirstValues then add to the finished report, again matching by
 * position.
 */
#include "dbase/layout_notes.h"

#include <algorithm>

#include "dbase/dbase_format.h"
#include "dbase/dbase_names.h"

namespace store::dbase {

std::string outsideCp936Note(const std::string& where, const std::string& field, const std::string& value,
                             std::int64_t count) {
  return where + "（字段“" + field + "”）的“" + value + "”" + (count > 1 ? "等 " + std::to_string(count) + " 个值" : "") +
         "含有代码页 936 以外的字符（GB18030 的四字节字符，或欧元符号 € 等 GB18030 新增的字符）：文件中按 GB18030 "
         "原样保存，但按代码页标记（0x7A，代码页 936）读取的程序可能显示为乱码或读不出";
}

std::string renamedNote(const std::string& original, const std::string& written, bool tooLong) {
  // A name that was merely cut is still a prefix of the original: 客户联系电话 takes 12 bytes in GB18030
  // and becomes 客户联系电. A suffix that makes it unique breaks the prefix, and the note then gives
  // both causes.
  const bool cutOnly = tooLong && original.compare(0, written.size(), written) == 0;
  std::string why = cutOnly ? "超过 10 字节" : tooLong ? "超过 10 字节，截短后又与其他字段重名" : "与其他字段重名";
  return "列名“" + original + "”" + why + "，写成“" + written + "”";
}

LayoutReport layoutReport(const std::vector<FieldDescriptor>& fields, const std::vector<ColumnSurvey>& surveys,
                          const std::vector<std::string>& columns, const std::vector<std::string>& given,
                          std::int64_t records, Gb18030& gb) {
  LayoutReport report;
  report.records = records;
  std::size_t fourByteColumn = 0;
  std::int64_t fourByteValues = 0;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDescriptor& f = fields[i];
    const ColumnSurvey& s = surveys[i];
    FieldLine line{readableName(f.name, gb), static_cast<char>(f.type), f.width, f.scale, {}};
    // A name the import made unique ("姓名" a second time, now "姓名2") is as much the user's as one cut.
    const std::string& original = i < given.size() && !given[i].empty() ? given[i] : columns[i];
    if (line.name != original) {
      std::string whole;
      // The limit counts GB18030 bytes, so original.size() would mislead: five common Chinese
      // characters take 15 bytes in UTF-8 but 10 in GB18030, and fit.
      const bool tooLong = gb.encode(original, whole) && whole.size() > kMaxNameBytes;
      line.note = renamedNote(original, line.name, tooLong);
      report.notes.push_back(line.note);
    }
    if (f.type == FieldType::Memo) {
      // The declaration is tested first, since a column declared Memo may hold long text too; the
      // record's length is blamed only when neither of the others applies.
      std::string why = s.declared.kind == ColumnKind::Memo ? "Schema.ini 声明为备注（Memo）"
                        : s.firstLongRow > 0 ? "第 " + std::to_string(s.firstLongRow) + " 条记录的文本有 " +
                                                   std::to_string(s.firstLongBytes) + " 字节，超过 C 字段的 " +
                                                   std::to_string(kMaxCharacterWidth) + " 字节，写入备注文件（.dbt）"
                                             : "记录超过 " + std::to_string(kMaxRecordBytes) +
                                                   " 字节，这一列最宽，移入备注文件（.dbt）";
      line.note = line.note.empty() ? why : line.note + "；" + why;
    }
    if (s.fourByteValues > 0) {
      // Finds the earliest record over all columns; on a tie the leftmost column stays. With first
      // rows 9, 5 and 5 in columns 2, 4 and 5, column 4 is named. The total must still be 0 at the
      // first hit, so it grows only afterwards.
      if (fourByteValues == 0 || s.firstFourByteRow < surveys[fourByteColumn].firstFourByteRow) fourByteColumn = i;
      fourByteValues += s.fourByteValues;
    }
    report.fields.push_back(std::move(line));
  }
  if (fourByteValues > 0) {
    const ColumnSurvey& s = surveys[fourByteColumn];
    report.notes.push_back(outsideCp936Note("第 " + std::to_string(s.firstFourByteRow) + " 条记录第 " +
                                            std::to_string(fourByteColumn + 1) + " 列",
                                        report.fields[fourByteColumn].name, s.firstFourByteValue, fourByteValues));
  }
  return report;
}

void addReasons(LayoutReport& layout, const std::vector<std::string>& reasons) {
  // Entries beyond the shorter list are ignored, and report.notes stays as it was.
  for (std::size_t i = 0; i < std::min(layout.fields.size(), reasons.size()); ++i) {
    if (reasons[i].empty()) continue;
    std::string& note = layout.fields[i].note;
    note = note.empty() ? reasons[i] : reasons[i] + "；" + note;
  }
}

void addFirstValues(LayoutReport& layout, const std::vector<std::string>& values) {
  for (std::size_t i = 0; i < std::min(layout.fields.size(), values.size()); ++i) layout.fields[i].firstValue = values[i];
}

}  // namespace store::dbase
