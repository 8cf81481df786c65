/*
 * Turns the argument list into one Options value in a single left-to-right pass, and supplies the
 * help and version texts. An argument is a file, the end-of-options marker, a long option or a
 * cluster of short letters, and an option that needs a value may use up the argument after it by
 * moving the loop index on. Problems leave through usage(), which throws, so the caller gets no
 * half-filled result.
 */
#include "options.h"

namespace cli {
namespace {

constexpr const char* kProgram = "txt2dbf-cli";

[[noreturn]] void usage(const std::string& problem) {
  throw UsageError(std::string(kProgram) + "：" + problem + "\n请用“" + kProgram + " --help”查看用法。");
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // An empty value means none was attached, so the next argument is taken and i moves past it;
    // otherwise the loop would read the folder again as a file. A repeated option overwrites the
    // earlier folder.
    auto takeFolder = [&](std::string value, const std::string& option) {
      if (value.empty()) {
        if (i + 1 >= arguments.size()) usage("选项“" + option + "”后面缺少输出文件夹");
        value = arguments[++i];
      }
      if (value.empty()) usage("选项“" + option + "”的输出文件夹为空");
      options.outputFolder = std::move(value);
    };
    // A lone "-" is shorter than two characters and so counts as a file name.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg.rfind("--", 0) == 0) {
      std::string name = arg.substr(0, arg.find('='));
      bool hasValue = name.size() != arg.size();
      if (name == "--output") {
        // Refused before takeFolder, which would read the empty value as not attached and swallow
        // the next argument.
        if (hasValue && arg.size() == name.size() + 1) usage("选项“--output”的输出文件夹为空");
        takeFolder(hasValue ? arg.substr(name.size() + 1) : std::string(), name);
      } else if (name == "--like") {
        std::string value = hasValue ? arg.substr(name.size() + 1) : std::string();
        if (!hasValue) {
          if (i + 1 >= arguments.size()) usage("选项“--like”后面缺少模板表（.dbf）");
          value = arguments[++i];
        }
        if (value.empty()) usage("选项“--like”的模板表为空");
        options.like = std::move(value);
      } else if (hasValue) {
        // Tested ahead of the plain flags, so "--force=1" is refused instead of being read as
        // "--force".
        usage("选项“" + name + "”不带参数");
      } else if (name == "--force") {
        options.force = true;
      } else if (name == "--describe") {
        options.describe = true;
      } else if (name == "--quiet") {
        options.quiet = true;
      } else if (name == "--via-working-database") {
        options.viaWorkingDatabase = true;
      } else if (name == "--help") {
        options.help = true;
      } else if (name == "--version") {
        options.version = true;
      } else {
        usage("未知选项“" + arg + "”");
      }
    } else {
      for (std::size_t k = 1; k < arg.size(); ++k) {
        char c = arg[k];
        // The rest of the cluster is the folder: "-fodir" sets force and the folder "dir", while
        // "-of" means a folder named "f".
        if (c == 'o') {
          takeFolder(arg.substr(k + 1), "-o");
          break;
        }
        if (c == 'f') options.force = true;
        else if (c == 'q') options.quiet = true;
        else if (c == 'h') options.help = true;
        else if (c == 'V') options.version = true;
        else usage("未知选项“-" + std::string(1, c) + "”");
      }
    }
  }
  if (!options.help && !options.version && options.files.empty()) usage("没有指定要转换的文件");
  return options;
}

std::string helpText() {
  return std::string("用法：") + kProgram +
         " [-o 文件夹] [--force] [-q] [--like 模板.dbf] [--describe] [--via-working-database] 文件...\n"
         "把逗号分隔的文本文件转换为 dBASE IV 表：每个文件写成同名的 .dbf（长文本另有 .dbt），\n"
         "表名是文件名去掉其中所有的“.txt”和“.TXT”，只能由字母、数字和下划线组成。\n"
         "\n"
         "  -o, --output 文件夹  输出写到该文件夹（默认写在文本文件所在的文件夹）\n"
         "  -f, --force          替换已有的输出文件（新文件完整写好后才替换旧文件）\n"
         "  -q, --quiet          只显示错误（不显示注意事项）\n"
         "      --like 模板.dbf  输出采用模板表的字段（名称、类型、宽度、小数位数，按列的顺序对应），\n"
         "                       每个值都按字段检查，有值放不下时报错，不写出任何文件\n"
         "      --describe       不写文件，只列出每个文件将得到的记录数和字段：\n"
         "                       名称、类型、宽度、小数位数和说明，以制表符分隔\n"
         "      --via-working-database\n"
         "                       像窗口程序一样先导入工作数据库再从中导出（结果与默认的直接转换逐字节相同，只是更慢）\n"
         "  -h, --help           显示本帮助\n"
         "  -V, --version        显示版本\n"
         "\n"
         "每转换一个文件，在标准输出写一行：源文件、输出文件和记录条数。\n"
         "退出状态：0 全部转换成功；1 有文件转换失败（其余文件照常转换）；2 用法错误。\n";
}

std::string versionText() { return std::string(kProgram) + " " + TXT2DBF_VERSION + "\n"; }

}  // namespace cli
