#pragma once
// The converter's command line:
// txt2dbf-cli [-o DIR] [--force] [-q] [--tab | --delimiter C] [--header] [--charset NAME]
//             [--like TEMPLATE.dbf] [--describe] [--via-working-database] FILE...

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "format_options.h"

namespace cli {

struct Options {
  std::optional<std::string> outputFolder;  // -o DIR, as given
  bool force = false;                       // replace existing targets atomically
  bool quiet = false;                       // errors only
  bool viaWorkingDatabase = false;          // import into a working database and export from it, as the window does
  std::optional<std::string> like;          // --like TEMPLATE.dbf: the output takes its layout
  bool describe = false;                    // say what each file would become, write nothing
  store::FormatOptions format;              // --tab, --delimiter, --header, --charset
  bool help = false;
  bool version = false;
  std::vector<std::string> files;           // in the order given
};

// A command line that cannot be run; what() is ready to show.
class UsageError : public std::runtime_error {
 public:
  explicit UsageError(const std::string& message) : std::runtime_error(message) {}
};

// Reads the arguments after the program name. Single-letter flags combine
// ("-fq"); "--" ends the options. A UsageError for an unknown option, a
// missing DIR, TEMPLATE, C or NAME, a delimiter that is not one ASCII
// character, a charset no Schema.ini could name, both --tab and --delimiter,
// or no FILE (unless --help or --version was asked for).
Options parseOptions(const std::vector<std::string>& arguments);

std::string helpText();
std::string versionText();

}  // namespace cli
