/*
 * Checks a table's header and turns its descriptors into the fields an export will write.
 * readTemplate takes three steps over one buffer: it accepts the version byte, counts descriptors
 * up to the terminator, then decodes each and adds up its width. Two record lengths are kept
 * apart: the one made by the template's own widths must equal the header's, while the one made by
 * the output's widths must fit the record limit. A failed check throws, so a caller gets a whole
 * layout or none.
 */
#include "dbase/template_header.h"

#include <algorithm>
#include <set>

#include "dbase/dbase_format.h"
#include "dbase/dbase_names.h"
#include "error.h"
#include "file_system.h"
#include "support/gb18030.h"

namespace store::dbase {
namespace {

// First bytes of the tables meant: dBASE III/IV/5 with or without memo
// (0x7B: dBASE IV with memo, as several format notes give it), FoxBASE,
// FoxPro and Visual FoxPro. dBASE 7 (0x04, 0x8C) has other descriptors.
constexpr unsigned char kKnownVersions[] = {0x02, 0x03, 0x05, 0x30, 0x31, 0x32, 0x43, 0x63,
                                            0x7B, 0x83, 0x8B, 0x8E, 0xCB, 0xE5, 0xF5, 0xFB};
// FoxPro and Visual FoxPro keep a memo's block number in 4 binary bytes.
constexpr int kFoxProMemoWidth = 4;
// Ample: the header's length is stored in two bytes, so the scan ends below 65536 bytes, well
// short of 4096 descriptors.
constexpr std::size_t kHeaderReadLimit = kFileHeaderBytes + kDescriptorBytes * 4096 + 1;
const char* const kNotTable = "不是 dBASE 表（dBASE III/IV 或 FoxPro 格式的 .dbf），不能用作模板";

std::string fieldLabel(std::size_t index, const FieldDescriptor& f) {
  return "第 " + std::to_string(index + 1) + " 个字段“" + f.column + "”";
}

}  // namespace

std::string fieldShape(const FieldDescriptor& f) {
  const std::string type(1, static_cast<char>(f.type));
  switch (f.type) {
    case FieldType::Character: return type + "(" + std::to_string(f.width) + ")";
    case FieldType::Numeric:
    case FieldType::Float: return type + "(" + std::to_string(f.width) + "," + std::to_string(f.scale) + ")";
    case FieldType::Date:
    case FieldType::Logical:
    case FieldType::Memo: break;
  }
  return type;
}

TemplateLayout readTemplate(const std::string& path) {
  fs::File file = fs::File::openForReading(path);
  std::string header(kHeaderReadLimit, '\0');
  // A short file shrinks the buffer to the bytes really read, so the size checks below hold for a
  // cut-off table too.
  header.resize(file.readAt(header.data(), header.size(), 0));
  // One byte past the fixed part must exist, as even a table without fields has its terminator
  // there.
  if (header.size() < kFileHeaderBytes + 1 ||
      std::find(std::begin(kKnownVersions), std::end(kKnownVersions),
                static_cast<unsigned char>(header[kVersionOffset])) == std::end(kKnownVersions))
    throw FileError(path, kNotTable);
  const auto headerBytes = static_cast<unsigned>(readLittleEndian(header.data() + kHeaderLengthOffset, 2));
  const auto recordBytes = static_cast<unsigned>(readLittleEndian(header.data() + kRecordLengthOffset, 2));

  // The descriptors run to the 0x0D terminator; Visual FoxPro puts more after it.
  std::size_t count = 0;
  while (true) {
    const std::size_t at = kFileHeaderBytes + kDescriptorBytes * count;
    // Both bounds matter: a truncated file ends the buffer early, and the stated header length may
    // end before a terminator turns up.
    if (at >= header.size() || at >= headerBytes) throw FileError(path, kNotTable);
    // Tested before the room for a whole descriptor, because the terminator may be the last byte
    // of the buffer.
    if (header[at] == kHeaderTerminator) break;
    if (at + kDescriptorBytes > header.size()) throw FileError(path, kNotTable);
    ++count;
  }
  if (count == 0) throw FileError(path, "模板表没有字段");
  if (count > static_cast<std::size_t>(kMaxFields))
    throw FileError(path, "模板表有 " + std::to_string(count) + " 个字段，超过了 dBASE IV 每表最多 " +
                              std::to_string(kMaxFields) + " 个字段的上限");

  Gb18030 gb;
  TemplateLayout layout;
  std::set<std::u16string> seen;  // nameKey: readers find fields without regard to case
  // Starts at 1 for the deletion mark that opens each record, then grows by the template's widths,
  // not the output's: C(12), N(12,2) and a 4-byte memo give 1 + 12 + 12 + 4 = 29.
  unsigned templateRecord = 1;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t at = kFileHeaderBytes + kDescriptorBytes * i;
    FieldDescriptor f;
    const std::string slot = header.substr(at + kFieldNameOffset, kFieldNameSlotBytes);
    f.name = slot.substr(0, slot.find('\0'));
    f.column = readableName(f.name, gb);
    const auto type = static_cast<unsigned char>(header[at + kFieldTypeOffset]);
    const auto width = static_cast<unsigned char>(header[at + kFieldWidthOffset]);
    const auto decimals = static_cast<unsigned char>(header[at + kFieldScaleOffset]);
    std::string note;
    if (f.name.empty()) throw FileError(path, "模板的第 " + std::to_string(i + 1) + " 个字段没有名称");
    if (f.name.size() > kMaxNameBytes)
      throw FileError(path, fieldLabel(i, f) + "的名称超过 " + std::to_string(kMaxNameBytes) + " 字节");
    switch (type) {
      case 'C':
        f.type = FieldType::Character;
        // Clipper and FoxPro keep widths over 255 in the decimals byte.
        f.width = width + 256 * decimals;
        // With 44 in the width byte and 1 in the decimals byte the width is 44 + 256 = 300, which
        // is refused below instead of passing as 44.
        templateRecord += static_cast<unsigned>(f.width);
        if (f.width == 0)
          throw FileError(path, fieldLabel(i, f) + "的宽度为 0，不是有效的字符字段（C 字段宽 1 到 " +
                                    std::to_string(kMaxCharacterWidth) + " 字节）");
        if (f.width > kMaxCharacterWidth)
          throw FileError(path, fieldLabel(i, f) + "宽 " + std::to_string(f.width) + " 字节，超过了 dBASE IV 字符字段最多 " +
                                    std::to_string(kMaxCharacterWidth) + " 字节的上限");
        break;
      case 'N':
      case 'F':
        f.type = type == 'N' ? FieldType::Numeric : FieldType::Float;
        f.width = width;
        f.scale = decimals;
        templateRecord += width;
        // Decimals need a point and a digit before it: N(4,2) passes with 2 + 2 = 4, N(3,2) does
        // not.
        if (width < 1 || width > kMaxNumericWidth || (decimals > 0 && decimals + 2 > width))
          throw FileError(path, fieldLabel(i, f) + "的宽度 " + std::to_string(width) + "、小数位数 " +
                                    std::to_string(decimals) + " 不是有效的数值字段");
        break;
      case 'D':
      case 'L':
        f.type = type == 'D' ? FieldType::Date : FieldType::Logical;
        f.width = type == 'D' ? kDateWidth : kLogicalWidth;
        templateRecord += width;
        if (width != f.width)
          throw FileError(path, fieldLabel(i, f) + "的宽度 " + std::to_string(width) + " 不是 " +
                                    std::string(1, static_cast<char>(type)) + " 字段的宽度 " + std::to_string(f.width));
        break;
      case 'M':
        f.type = FieldType::Memo;
        f.width = kMemoWidth;
        // Counts the width the template has, although f.width is the output's; otherwise a FoxPro
        // table would fail the record length check.
        templateRecord += width;
        if (width != kMemoWidth && width != kFoxProMemoWidth)
          throw FileError(path, fieldLabel(i, f) + "的宽度 " + std::to_string(width) + " 不是 M 字段的宽度 " +
                                    std::to_string(kMemoWidth) + "（FoxPro 为 " + std::to_string(kFoxProMemoWidth) + "）");
        if (width != kMemoWidth)
          note = "模板的备注字段宽 " + std::to_string(width) + " 字节（FoxPro 格式），输出按 dBASE IV 写成 " +
                 std::to_string(kMemoWidth) + " 字节";
        break;
      default:
        throw FileError(path, fieldLabel(i, f) + "的类型“" + (type >= 0x20 && type < 0x7F ? std::string(1, static_cast<char>(type)) : "?") +
                                  "”不受支持，模板只能有 C、N、F、D、L、M 字段");
    }
    if (!seen.insert(nameKey(f.name, gb)).second) throw FileError(path, fieldLabel(i, f) + "与前面的字段同名");
    // Both lists grow together, so notes[i] belongs to fields[i], an empty note included.
    layout.fields.push_back(std::move(f));
    layout.notes.push_back(std::move(note));
  }
  // Catches a file whose first byte merely looks like a version, and descriptors that disagree
  // with the record length.
  if (templateRecord != recordBytes) throw FileError(path, kNotTable);
  // Measured again with the output's widths: a 4-byte memo becomes 10, so a template record of
  // 3996 bytes grows to 4002 and is refused.
  const int length = recordLength(layout.fields);
  if (length > kMaxRecordBytes) {
    const std::size_t at = firstFieldPastRecordLimit(layout.fields);
    throw FileError(path, "模板的记录长度 " + std::to_string(length) + " 字节，超过了 dBASE IV 每条记录最多 " +
                              std::to_string(kMaxRecordBytes) + " 字节的上限（在" + fieldLabel(at, layout.fields[at]) +
                              "处超出）");
  }
  return layout;
}

}  // namespace store::dbase
