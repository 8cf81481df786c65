#pragma once
// A minimal reader of the dBASE IV files the engine writes, for round-trip
// checks: it checks the file's structure as it goes and hands back each cell's
// bytes (GB18030), memo texts resolved from the .dbt. Not for big files.

#include <unicode/ucnv.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace testing_support {

struct DbfField {
  std::string name;  // GB18030 bytes, without the padding
  char type = 0;     // C, N, D, L or M
  int length = 0;
  int decimals = 0;
};

struct DbfTable {
  std::uint8_t version = 0;
  std::uint8_t languageDriver = 0;
  std::vector<DbfField> fields;
  std::vector<std::vector<std::string>> rows;  // raw cell bytes; M cells hold the memo text
};

namespace dbf_detail {

inline std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot open " + path);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::uint32_t le(const std::string& bytes, std::size_t at, int size) {
  std::uint32_t v = 0;
  for (int i = size - 1; i >= 0; --i)
    v = (v << 8) | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  return v;
}

[[noreturn]] inline void bad(const std::string& why) { throw std::runtime_error("malformed dBASE file: " + why); }

// The text of the memo entry that starts at block `block` of a .dbt.
inline std::string memoText(const std::string& dbt, std::uint32_t block) {
  if (dbt.size() < 512) bad("memo file shorter than its header");
  std::uint32_t blockSize = le(dbt, 20, 2);
  std::uint32_t nextFree = le(dbt, 0, 4);
  if (blockSize == 0 || dbt.size() % blockSize != 0) bad("memo file not whole blocks");
  if (block == 0 || block >= nextFree || static_cast<std::uint64_t>(block) * blockSize + 8 > dbt.size())
    bad("memo block out of range");
  std::size_t at = static_cast<std::size_t>(block) * blockSize;
  if (le(dbt, at, 4) != 0x0008FFFFu) bad("memo entry without its mark");
  std::uint32_t length = le(dbt, at + 4, 4);
  if (length < 8 || at + length > dbt.size()) bad("memo length out of range");
  return dbt.substr(at + 8, length - 8);
}

}  // namespace dbf_detail

// GB18030 bytes as UTF-8; throws when they are not valid GB18030.
inline std::string utf8FromGb18030(const std::string& bytes) {
  if (bytes.empty()) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::string out(bytes.size() * 2 + 4, '\0');
  int32_t n = ucnv_convert("UTF-8", "GB18030", out.data(), static_cast<int32_t>(out.size()), bytes.data(),
                           static_cast<int32_t>(bytes.size()), &status);
  if (U_FAILURE(status)) throw std::runtime_error("not GB18030: " + bytes);
  out.resize(static_cast<std::size_t>(n));
  return out;
}

// A cell without the blanks that pad it.
inline std::string trimBlanks(const std::string& cell) {
  std::size_t b = cell.find_first_not_of(' ');
  if (b == std::string::npos) return {};
  return cell.substr(b, cell.find_last_not_of(' ') - b + 1);
}

// Reads path (and the .dbt beside it when a field is M). Throws
// std::runtime_error on any structural fault.
inline DbfTable readDbf(const std::string& path) {
  using namespace dbf_detail;
  std::string b = slurp(path);
  if (b.size() < 34) bad("shorter than a header");
  DbfTable t;
  t.version = static_cast<std::uint8_t>(b[0]);
  std::uint32_t records = le(b, 4, 4);
  std::uint32_t headerLength = le(b, 8, 2);
  std::uint32_t recordLength = le(b, 10, 2);
  t.languageDriver = static_cast<std::uint8_t>(b[29]);
  if (headerLength < 33 || (headerLength - 33) % 32 != 0 || headerLength > b.size()) bad("header length");
  if (b[headerLength - 1] != '\x0d') bad("no field terminator");
  std::uint32_t width = 1;
  bool memo = false;
  for (std::size_t at = 32; at + 1 < headerLength; at += 32) {
    DbfField f;
    std::string name = b.substr(at, 11);
    f.name = name.substr(0, name.find('\0'));
    f.type = b[at + 11];
    f.length = static_cast<unsigned char>(b[at + 16]);
    f.decimals = static_cast<unsigned char>(b[at + 17]);
    if (f.name.empty() || f.length == 0) bad("empty field name or width");
    memo = memo || f.type == 'M';
    width += static_cast<std::uint32_t>(f.length);
    t.fields.push_back(f);
  }
  if (width != recordLength) bad("record length is not the sum of the fields");
  if (b.size() != headerLength + static_cast<std::uint64_t>(records) * recordLength + 1 || b.back() != '\x1a')
    bad("size does not match the record count, or no end byte");
  if ((t.version == 0x8B) != memo) bad("version byte does not match the memo fields");
  std::string dbt;
  if (memo) dbt = slurp(path.substr(0, path.size() - 4) + ".dbt");
  for (std::uint32_t r = 0; r < records; ++r) {
    std::size_t at = headerLength + static_cast<std::size_t>(r) * recordLength;
    if (b[at] != ' ') bad("record not marked as present");
    ++at;
    std::vector<std::string> row;
    for (const DbfField& f : t.fields) {
      std::string cell = b.substr(at, static_cast<std::size_t>(f.length));
      at += static_cast<std::size_t>(f.length);
      if (f.type == 'M' && cell.find_first_not_of(' ') != std::string::npos) {
        std::size_t digits = cell.find_first_not_of(' ');
        cell = memoText(dbt, static_cast<std::uint32_t>(std::stoul(cell.substr(digits))));
      }
      row.push_back(std::move(cell));
    }
    t.rows.push_back(std::move(row));
  }
  return t;
}

}  // namespace testing_support
