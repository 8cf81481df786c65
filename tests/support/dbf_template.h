#pragma once
// Template tables as receiving systems hand them out: a dBASE header with
// its field descriptors and no records, made byte by byte for the tests.

#include <cstdint>
#include <string>
#include <vector>

#include "support/gb18030.h"

namespace testing_support {

struct TemplateField {
  std::string name;  // UTF-8; written as GB18030
  char type;
  int width;
  int decimals = 0;  // for C: the high byte of a width over 255, as Clipper writes it
};

inline std::string templateBytes(const std::vector<TemplateField>& fields, unsigned char version = 0x03) {
  store::Gb18030 gb;
  const std::size_t headerLength = 32 + 32 * fields.size() + 1;
  int recordLength = 1;
  for (const TemplateField& f : fields) recordLength += f.type == 'C' ? f.width + 256 * f.decimals : f.width;
  std::string bytes(headerLength, '\0');
  bytes[0] = static_cast<char>(version);
  bytes[1] = 124, bytes[2] = 6, bytes[3] = 30;
  bytes[8] = static_cast<char>(headerLength & 0xFF), bytes[9] = static_cast<char>(headerLength >> 8);
  bytes[10] = static_cast<char>(recordLength & 0xFF), bytes[11] = static_cast<char>(recordLength >> 8);
  bytes[29] = 0x7A;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    std::string name;
    gb.encode(fields[i].name, name);
    bytes.replace(32 + 32 * i, name.size(), name);
    bytes[32 + 32 * i + 11] = fields[i].type;
    bytes[32 + 32 * i + 16] = static_cast<char>(fields[i].width & 0xFF);
    bytes[32 + 32 * i + 17] = static_cast<char>(fields[i].decimals);
  }
  bytes.back() = 0x0D;
  return bytes + '\x1A';
}

// The field descriptors of a .dbf's header.
inline std::string descriptorsOf(const std::string& dbf, std::size_t fields) {
  return dbf.size() < 32 + 32 * fields ? std::string() : dbf.substr(32, 32 * fields);
}

}  // namespace testing_support
