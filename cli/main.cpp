// txt2dbf-cli: converts each FILE through the same engine and statements as
// the window. Exit 0 when all converted, 1 when any failed, 2 for a usage error.

#include <algorithm>
#include <iostream>
#include <string>
#include <vector>

#include "console.h"
#include "converter.h"
#include "error.h"
#include "file_system.h"
#include "interrupt_watch.h"
#include "os_error.h"
#include "options.h"
#include "progress_line.h"

namespace {

constexpr int kAllConverted = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

void printNotes(const std::string& file, const std::vector<std::string>& notes, bool quiet) {
  if (quiet) return;
  for (const std::string& note : notes) std::cerr << "注意：“" << file << "”：" << note << std::endl;
}

// A name or note on one line of tab-separated output: its own tabs and line
// breaks written as \t, \n and \r.
std::string oneLine(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '\t') out += "\\t";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

// One line naming the file and its record count, then name, type, width,
// decimals, note and first value that is not empty of each field, separated by tabs.
void printDescription(const std::string& file, const store::ConversionResult& d) {
  std::cout << file << "\t" << d.layout.records << " 条记录\n";
  for (const store::FieldLine& f : d.layout.fields)
    std::cout << oneLine(f.name) << '\t' << f.type << '\t' << f.width << '\t' << f.decimals << '\t' << oneLine(f.note)
              << '\t' << oneLine(f.firstValue) << '\n';
  std::cout << std::flush;
}

int run(const cli::Options& options, const cli::InterruptWatch& interrupts) {
  cli::Converter converter(options.outputFolder, options.force, store::fs::temporaryFolder());
  converter.setViaWorkingDatabase(options.viaWorkingDatabase);
  converter.setFormatOptions(options.format);
  // A template that cannot be used stops the run before any file is read.
  if (options.like) {
    converter.setTemplate(store::TableTemplate::read(*options.like));
    converter.refuseTemplateAsOutput(options.files);
  }
  cli::ProgressLine progress(std::cerr, !options.quiet && cli::stderrIsTerminal());
  cli::Converter::Listener listener;
  listener.begin = [&](cli::Stage stage, const std::string& name, cli::Share share) {
    interrupts.check();
    progress.begin((stage == cli::Stage::Import ? "正在导入 " : "正在导出 ") + name, cli::ProgressLine::Clock::now(),
                   share == cli::Share::OfBothPasses);
  };
  listener.progress = [&](const store::Progress& p) {
    interrupts.check();
    progress.update(p);
  };
  converter.setListener(std::move(listener));

  int status = kAllConverted;
  std::size_t failed = 0;
  for (const std::string& file : options.files) {
    interrupts.check();
    try {
      if (options.describe) {
        const store::ConversionResult described = converter.describe(file);
        progress.finish();
        printDescription(file, described);
        // A field's own notes are in its line already.
        std::vector<std::string> notes;
        for (const std::string& note : described.layout.notes)
          if (std::none_of(described.layout.fields.begin(), described.layout.fields.end(),
                           [&](const store::FieldLine& f) { return f.note.find(note) != std::string::npos; }))
            notes.push_back(note);
        printNotes(file, notes, options.quiet);
        if (!described.misfit.empty()) {
          std::cerr << "“" << file << "”不能按模板转换：" << described.misfit << std::endl;
          status = kSomeFailed;
        }
        continue;
      }
      const store::ConversionResult done = converter.convert(file);
      progress.finish();
      printNotes(file, done.layout.notes, options.quiet);
      if (!options.quiet) {
        std::cout << "已转换：" << file << " -> " << done.files.table;
        if (!done.files.memo.empty()) std::cout << "（另有 " << done.files.memo << "）";
        std::cout << "，共 " << done.layout.records << " 条数据" << std::endl;
      }
    } catch (const cli::Interrupted&) {
      progress.finish();
      throw;
    } catch (const std::exception& e) {
      progress.finish();
      std::cerr << "转换“" << file << "”失败：" << store::userMessage(e) << std::endl;
      status = kSomeFailed;
      ++failed;
    }
  }
  if (options.files.size() > 1 && !options.describe && !options.quiet)
    std::cout << "共 " << options.files.size() << " 个文件：" << options.files.size() - failed << " 个已转换，" << failed
              << " 个失败" << std::endl;
  interrupts.check();  // a signal after the last file's last progress still ends the run as signalled
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  cli::InterruptWatch interrupts;
  store::fs::failWritesPastSizeLimit();
  cli::Utf8Console console;
  cli::Options options;
  try {
    options = cli::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const cli::UsageError& e) {
    std::cerr << e.what() << std::endl;
    return kUsageError;
  }
  if (options.help) {
    std::cout << cli::helpText();
    return kAllConverted;
  }
  if (options.version) {
    std::cout << cli::versionText();
    return kAllConverted;
  }
  try {
    return run(options, interrupts);
  } catch (const cli::Interrupted&) {
    std::cerr << "txt2dbf-cli：已中断，未完成的文件没有留下输出" << std::endl;
    interrupts.endAsSignalled();
  } catch (const store::Error& e) {
    std::cerr << "txt2dbf-cli：" << e.what() << std::endl;
    return kUsageError;
  }
}
