// txt2dbf-cli: converts each FILE through the same engine and statements as
// the window. Exit 0 when all converted, 1 when any failed, 2 for a usage error.

#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "converter.h"
#include "error.h"
#include "file_system.h"
#include "interrupt_watch.h"
#include "options.h"
#include "progress_line.h"

namespace {

constexpr int kAllConverted = 0;
constexpr int kSomeFailed = 1;
constexpr int kUsageError = 2;

int run(const cli::Options& options, const cli::InterruptWatch& interrupts) {
  cli::Converter converter(options.outputFolder, options.force, store::fs::temporaryFolder());
  converter.setViaWorkingDatabase(options.viaWorkingDatabase);
  cli::ProgressLine progress(std::cerr, !options.quiet && ::isatty(STDERR_FILENO));
  converter.setListener([&](cli::Stage stage, const std::string& name, const store::Progress& p) {
    interrupts.check();
    if (p.rows == 0 && p.bytesDone == 0) progress.begin((stage == cli::Stage::Import ? "正在导入 " : "正在导出 ") + name);
    progress.update(p);
  });

  int status = kAllConverted;
  for (const std::string& file : options.files) {
    interrupts.check();
    try {
      cli::Converted done = converter.convert(file);
      progress.finish();
      if (!options.quiet) {
        std::cout << "已转换：" << file << " -> " << done.output;
        if (!done.memo.empty()) std::cout << "（另有 " << done.memo << "）";
        std::cout << "，共 " << done.rows << " 条数据" << std::endl;
      }
    } catch (const cli::Interrupted&) {
      progress.finish();
      throw;
    } catch (const std::exception& e) {
      progress.finish();
      std::cerr << "转换“" << file << "”失败：" << e.what() << std::endl;
      status = kSomeFailed;
    }
  }
  interrupts.check();  // a signal after the last file's last progress still ends the run as signalled
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  cli::InterruptWatch interrupts;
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
