#pragma once
// An export's surroundings for tests: a program folder with a working
// database and an output folder, and the independent readers (dbfread, run
// by /usr/bin/python3, and GDAL's ogrinfo) that check what was written.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine.h"
#include "run_command.h"
#include "sqlite/sqlite.h"
#include "temp_dir.h"
#include "working_store.h"

namespace testing_support {

// A program folder with a working database, and an output folder beside it.
class Workspace {
 public:
  Workspace() {
    std::filesystem::create_directory(dir_.path() / "prog");
    std::filesystem::create_directory(dir_.path() / "out");
    store::Catalog().create(store::creationString(program()));
    con_.setConnectionString(store::workingConnectionString(program()));
  }
  std::string program() const { return dir_.folder() + "prog/"; }
  std::string out() const { return dir_.folder() + "out/"; }
  std::string path(const std::string& name) const { return out() + name; }
  store::Connection& connection() { return con_; }

  void sql(const std::string& text) const {
    auto db = store::sqlite::Database::open(store::workingDatabasePath(program()));
    db.exec(text);
  }
  std::int64_t exportTo(const std::string& folder) {
    return con_.execute("select * into T in '" + folder + "' 'DBASE IV;' from T");
  }
  std::int64_t exportTable() { return exportTo(out()); }
  // Everything in the output folder, hidden files included, sorted.
  std::vector<std::string> outFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.path() / "out"))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

 private:
  TempDir dir_;
  store::Connection con_;
};

inline std::string dbfread(const std::string& dbf) {
  int status = -1;
  std::string output = run(std::string(TXT2DBF_PYTHON) + " " + TXT2DBF_TOOLS + "/read_dbf.py " + dbf, status);
  EXPECT_EQ(status, 0) << output;
  return output;
}

// GDAL opens the file, trusts its record count and decodes code page 936.
inline void expectOgrReads(const std::string& dbf, std::int64_t records, const std::string& someValue = {}) {
  int status = -1;
  std::string output = run(std::string(TXT2DBF_OGRINFO) + " -ro -al " + dbf, status);
  EXPECT_EQ(status, 0) << output;
  EXPECT_NE(output.find("Feature Count: " + std::to_string(records)), std::string::npos) << output;
  EXPECT_EQ(output.find("ERROR"), std::string::npos) << output;
  if (!someValue.empty()) {
    EXPECT_NE(output.find(someValue), std::string::npos) << output;
  }
}

inline int le16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}

// The records of a .dbf, each without its deletion flag.
inline std::vector<std::string> rawRecords(const std::string& bytes) {
  std::vector<std::string> records;
  auto header = static_cast<std::size_t>(le16(bytes, 8)), length = static_cast<std::size_t>(le16(bytes, 10));
  for (std::size_t at = header; at + length <= bytes.size(); at += length) {
    EXPECT_EQ(bytes[at], ' ');
    records.push_back(bytes.substr(at + 1, length - 1));
  }
  return records;
}

inline std::string repeated(char c, std::size_t n) { return std::string(n, c); }

}  // namespace testing_support
