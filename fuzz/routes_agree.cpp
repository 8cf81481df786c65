// The converter's two routes on the same text file: imported into a working
// database and exported from it, as the window does, and straight from the
// text to the table, cut into parts of a size the input picks. Both must
// write the same bytes (the header's date aside) or fail with the same message.
// So must the window's route whose import reads the file in parts of that
// size: its export takes the layout the import learned, part by part; and
// the window's route with that layout thrown away, whose export surveys the
// table itself from the values SQLite hands back; and the direct route that
// decodes every text, where the other may read GB18030 as it stands: the
// same bytes, message, fields and notes.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine.h"
#include "error.h"
#include "convert/learned_import.h"
#include "memory_file.h"
#include "sqlite/sqlite.h"
#include "text/text_driver.h"
#include "convert/text_to_dbase.h"
#include "working_store.h"

using namespace store;
using fuzzing::require;

namespace {

// Schema.ini sections the input may put beside its file.
const char* const kSchemas[] = {
    "",
    "[t.txt]\nColNameHeader=True\n",
    "[t.txt]\nFormat=TabDelimited\nCol1=a Long\nCol2=b Text Width 6\nCol3=c Currency\n",
    "[t.txt]\nCol1=a Double\nCol2=b DateTime\nCol3=c Memo\nCol4=d Bit\n",
    "[t.txt]\nFormat=FixedLength\nCol1=a Text Width 3\nCol2=b Short Width 4\nCol3=c Text Width 5\n",
    "[t.txt]\nFormat=Delimited(;)\nCharacterSet=ANSI\n",
    "[t.txt]\nCharacterSet=UNICODE\n",
};
const std::int64_t kPartSizes[] = {1, 7, 61, 4096};

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

struct Outcome {
  std::string error, dbf, dbt;
};

// What a route left in `out`, which is emptied for the next route. Both routes
// write into the same folder, so their messages can be compared as they stand:
// a value in the file may spell a folder's name too.
Outcome collect(const std::string& out, std::string error) {
  Outcome o;
  o.error = std::move(error);
  if (std::filesystem::exists(out + "t.dbf")) {
    o.dbf = slurp(out + "t.dbf");
    if (o.dbf.size() > 4) o.dbf[1] = o.dbf[2] = o.dbf[3] = 0;
  }
  if (std::filesystem::exists(out + "t.dbt")) o.dbt = slurp(out + "t.dbt");
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(out, ec)) std::filesystem::remove(entry.path(), ec);
  return o;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string schema = kSchemas[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kSchemas) - 1)];
  const std::int64_t partBytes = kPartSizes[in.ConsumeIntegralInRange<std::size_t>(0, std::size(kPartSizes) - 1)];
  const std::string text = in.ConsumeRemainingBytesAsString();

  const std::string root = fuzzing::scratchFolder();
  const std::string source = root + "src/", working = root + "work/", out = root + "out/";
  for (const std::string& folder : {source, working, out}) std::filesystem::create_directories(folder);
  write(source + "t.txt", text);
  std::filesystem::remove(source + "Schema.ini");
  if (!schema.empty()) write(source + "Schema.ini", schema);

  // importParts 0: the import as the window's statement runs it.
  auto throughWorkingDatabase = [&](std::int64_t importParts, bool forget) {
    std::string error;
    try {
      std::filesystem::remove(working + "zb.mdb");
      Catalog().create(creationString(working));
      Connection connection;
      connection.setConnectionString(workingConnectionString(working));
      if (importParts == 0) {
        connection.execute("Select * Into t From [Text;HDR=No;FMT=Delimited;Database=" + source + "].t.txt");
      } else {
        auto db = sqlite::Database::open(workingDatabasePath(working));
        text::importFile(db, text::ImportRequest{"t", source, "t.txt", false, importParts}, {}, nullptr,
                         convert::layoutLearning());
      }
      if (forget) sqlite::Database::open(workingDatabasePath(working)).exec("DELETE FROM \"~learned_layout\"");
      connection.execute("select * into t in '" + out + "' 'DBASE IV;' from t");
    } catch (const Error& e) {
      error = e.what();
    }
    std::filesystem::remove(working + "zb.mdb");
    return collect(out, error);
  };
  const Outcome via = throughWorkingDatabase(0, false);
  const Outcome viaParts = throughWorkingDatabase(partBytes, false);
  const Outcome surveyed = throughWorkingDatabase(0, true);

  auto straight = [&](bool gb18030AsIs, std::string& layout) {
    std::string error;
    try {
      const LayoutReport report =
          convert::convertTextFile(ConversionRequest{source, "t.txt", out, "t", false}, {}, partBytes, gb18030AsIs)
              .layout;
      for (const FieldLine& f : report.fields)
        layout += f.name + " " + f.type + std::to_string(f.width) + "." + std::to_string(f.decimals) + " " + f.note + "\n";
      for (const std::string& note : report.notes) layout += note + "\n";
    } catch (const Error& e) {
      error = e.what();
    }
    return collect(out, error);
  };
  std::string layout, decodedLayout;
  const Outcome direct = straight(true, layout);
  const Outcome decoded = straight(false, decodedLayout);

  require(via.error == direct.error);
  require(via.dbf == direct.dbf);
  require(via.dbt == direct.dbt);
  require(decoded.error == direct.error);
  require(decoded.dbf == direct.dbf);
  require(decoded.dbt == direct.dbt);
  require(decodedLayout == layout);
  require(viaParts.error == via.error);
  require(viaParts.dbf == via.dbf);
  require(viaParts.dbt == via.dbt);
  require(surveyed.error == via.error);
  require(surveyed.dbf == via.dbf);
  require(surveyed.dbt == via.dbt);
  return 0;
}
