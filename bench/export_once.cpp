// One whole export through Connection::execute, for /usr/bin/time -v.
//   export_once WORKDIR ROWS        builds table T of ROWS corpus-like rows in SQLite
//   export_once WORKDIR FILE.txt    imports FILE.txt as T through the Text driver
// then writes WORKDIR/out/T.dbf (and .dbt) and prints the export's rows per second.

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine.h"
#include "error.h"
#include "sqlite/sqlite.h"
#include "working_store.h"

namespace {

// The columns of make_corpus.py: id, code, name, amount, date, ID number, note,
// and a long remark on every 500th row.
void buildTable(const std::string& program, long rows) {
  auto db = store::sqlite::Database::open(store::workingDatabasePath(program));
  db.exec(
      "CREATE TABLE T(F1 INTEGER, F2 TEXT, F3 TEXT, F4 DECIMAL(7,2), F5 DATE, F6 TEXT, F7 TEXT, F8 TEXT);"
      "BEGIN;"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i<" +
      std::to_string(rows) +
      ") INSERT INTO T SELECT i, printf('%06d', abs(random()) % 1000000),"
      " substr('王李张刘陈杨黄赵吴周徐孙马朱胡郭', abs(random()) % 16 + 1, 1) ||"
      " substr('伟芳娜秀英敏静丽强磊军洋勇艳杰娟', abs(random()) % 16 + 1, 1 + abs(random()) % 2),"
      " (abs(random()) % 10000000 - 1500000) / 100.0,"
      " date('1990-01-01', '+' || (abs(random()) % 12000) || ' days'),"
      " printf('%017d', abs(random()) % 100000000000000000) || substr('0123456789X', abs(random()) % 11 + 1, 1),"
      " substr('已付款待审核已发货退款中正常OK系统导入', abs(random()) % 12 + 1, 3),"
      " CASE WHEN i % 500 = 0 THEN replace(hex(zeroblob(200)), '00', '合同') END FROM n;"
      "COMMIT;");
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: export_once WORKDIR (ROWS | FILE.txt)\n");
    return 2;
  }
  try {
    namespace fs = std::filesystem;
    const fs::path work = fs::absolute(argv[1]);
    fs::create_directories(work / "prog");
    fs::create_directories(work / "out");
    fs::remove(work / "prog" / "zb.mdb");
    fs::remove(work / "out" / "T.dbf");
    fs::remove(work / "out" / "T.dbt");
    const std::string program = work.string() + "/prog/";
    store::Catalog().create(store::creationString(program));
    store::Connection con;
    con.setConnectionString(store::workingConnectionString(program));

    const std::string source = argv[2];
    if (source.size() > 4 && source.substr(source.size() - 4) == ".txt") {
      fs::path file = fs::absolute(source);
      con.execute("Select * Into T From [Text;HDR=No;FMT=Delimited;Database=" + file.parent_path().string() +
                  "/]." + file.filename().string());
    } else {
      con.close();
      buildTable(program, std::atol(source.c_str()));
    }

    auto start = std::chrono::steady_clock::now();
    std::int64_t rows = con.execute("select * into T in '" + work.string() + "/out/' 'DBASE IV;' from T");
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("exported %lld rows in %.2f s: %.0f rows/s; T.dbf %lld bytes\n", static_cast<long long>(rows),
                seconds, static_cast<double>(rows) / seconds,
                static_cast<long long>(fs::file_size(work / "out" / "T.dbf")));
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
}
