// One import through the engine, as the window runs it, for timing with
// /usr/bin/time -v:  import_once FILE.txt [SCRATCH_FOLDER [--keep]]
// The working database is made in the scratch folder (default: a new one
// under the temporary folder) and removed afterwards unless --keep is given.

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "engine.h"
#include "error.h"
#include "file_system.h"
#include "import_names.h"
#include "working_store.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE.txt [SCRATCH_FOLDER]\n", argv[0]);
    return 2;
  }
  const std::string path = std::filesystem::absolute(argv[1]).string();
  std::string scratch = argc > 2 ? argv[2] : "";
  const bool keep = argc > 3 && std::string(argv[3]) == "--keep";
  bool madeScratch = false;
  if (scratch.empty()) {
    scratch = store::fs::joinPath(store::fs::temporaryFolder(), "txt2dbf-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(scratch);
    madeScratch = true;
  }
  if (scratch.back() != store::fs::kSeparator) scratch += store::fs::kSeparator;
  const std::string folder = store::fs::folderPart(path);
  const std::string name = store::fs::namePart(path);
  const std::string table = store::tableNameOf(name);

  int status = 0;
  try {
    store::fs::removeFile(store::workingDatabasePath(scratch));
    store::Catalog().create(store::creationString(scratch));
    store::Connection connection;
    connection.setConnectionString(store::workingConnectionString(scratch));
    auto start = std::chrono::steady_clock::now();
    std::int64_t rows = connection.execute("Select * Into " + table + " From [Text;HDR=No;FMT=Delimited;Database=" +
                                           folder + "]." + name);
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%lld rows in %.3f s: %.0f rows/s\n", static_cast<long long>(rows), seconds,
                static_cast<double>(rows) / seconds);
  } catch (const store::Error& e) {
    std::fprintf(stderr, "%s\n", e.what());
    status = 1;
  }
  if (!keep) store::fs::removeFile(store::workingDatabasePath(scratch));
  if (madeScratch) std::filesystem::remove_all(scratch);
  return status;
}
