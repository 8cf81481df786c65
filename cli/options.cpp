/*
 * Turns the argument list into an Options value in one left-to-right pass, and holds the help and
 * version texts. Each argument is a file, the "--" marker, a long option or a bundle of short
 * flags; an option that needs a value may also consume the argument after it. Anything
 * unacceptable goes through usage(), which throws, so a caller gets complete Options or none.
 * Nothing here opens a file or folder.
 */
#include "options.h"

#include "error.h"

namespace cli {
namespace {

constexpr const char* kProgram = "txt2dbf-cli";

// Being noreturn, it lets callers carry on as if the check had passed. The text spans two lines:
// the problem, then a pointer to --help.
[[noreturn]] void usage(const std::string& problem) {
  throw UsageError(std::string(kProgram) + "：" + problem + "\n请用“" + kProgram + " --help”查看用法。");
}

}  // namespace

Options parseOptions(const std::vector<std::string>& arguments) {
  Options options;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    // An empty value means none was attached, so the next argument is taken and i moves past it,
    // or the loop would read the folder as a file. The second check catches an explicitly empty
    // next argument, as in -o "".
    auto takeFolder = [&](std::string value, const std::string& option) {
      if (value.empty()) {
        if (i + 1 >= arguments.size()) usage("选项“" + option + "”后面缺少输出文件夹");
        value = arguments[++i];
      }
      if (value.empty()) usage("选项“" + option + "”的输出文件夹为空");
      options.outputFolder = std::move(value);
    };
    // A lone "-" and an empty argument count as files too, since both are shorter than two
    // characters.
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      options.files.push_back(arg);
    } else if (arg == "--") {
      optionsEnded = true;
    } else if (arg.rfind("--", 0) == 0) {
      // Only the first '=' splits: "--output=a=b" gives the name "--output" and the folder "a=b".
      std::string name = arg.substr(0, arg.find('='));
      bool hasValue = name.size() != arg.size();
      if (name == "--output") {
        // Must be refused here: takeFolder would read the empty value as missing and swallow the
        // next argument.
        if (hasValue && arg.size() == name.size() + 1) usage("选项“--output”的输出文件夹为空");
        takeFolder(hasValue ? arg.substr(name.size() + 1) : std::string(), name);
      } else if (name == "--like") {
        // A separate value is taken whatever it looks like, so "--like --force" names a template
        // called "--force".
        std::string value = hasValue ? arg.substr(name.size() + 1) : std::string();
        if (!hasValue) {
          if (i + 1 >= arguments.size()) usage("选项“--like”后面缺少模板表（.dbf）");
          value = arguments[++i];
        }
        if (value.empty()) usage("选项“--like”的模板表为空");
        options.like = std::move(value);
      } else if (name == "--delimiter" || name == "--charset") {
        std::string value = hasValue ? arg.substr(name.size() + 1) : std::string();
        if (!hasValue) {
          if (i + 1 >= arguments.size()) usage("选项“" + name + "”后面缺少" + (name == "--charset" ? "字符集" : "分隔符"));
          value = arguments[++i];
        }
        if (name == "--charset") {
          try {
            store::checkCharsetName(value);
          } catch (const store::Error& e) {
            // Rethrown as a UsageError because main catches nothing else around parsing.
            usage(e.what());
          }
          options.format.charset = std::move(value);
        } else {
          // The two typed characters \t become one real tab before the length check, which would
          // otherwise refuse them.
          if (value == "\\t") value = "\t";
          if (value.size() != 1 || static_cast<unsigned char>(value[0]) >= 0x80 || value[0] == '\n' ||
              value[0] == '\r' || value[0] == '"')
            usage("选项“--delimiter”须跟一个 ASCII 字符（换行和双引号除外），如 --delimiter ';'");
          // Only a mix with --tab is refused; a repeated --delimiter simply replaces the earlier
          // one. Even --delimiter '\t' followed by --tab is refused, as the option's spelling is
          // compared, not the character.
          if (options.format.delimiter && options.format.delimiterOption == "--tab")
            usage("选项“--tab”和“--delimiter”只能用一个");
          options.format.delimiter = value[0];
          options.format.delimiterOption = value == "\t" ? "--delimiter '\\t'" : "--delimiter '" + value + "'";
        }
      } else if (hasValue) {
        // Comes after the options that take values, so that the flags below need not check for
        // '='.
        usage("选项“" + name + "”不带参数");
      } else if (name == "--tab") {
        if (options.format.delimiter && options.format.delimiterOption != "--tab")
          usage("选项“--tab”和“--delimiter”只能用一个");
        options.format.delimiter = '\t';
        options.format.delimiterOption = "--tab";
      } else if (name == "--header") {
        options.format.header = true;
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
      // Flags are read until an 'o', which claims the rest as its folder: "-fqoout" sets force and
      // quiet and writes to "out", while "-fqo" takes the next argument.
      for (std::size_t k = 1; k < arg.size(); ++k) {
        char c = arg[k];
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
  // Checked last, as --help or --version may stand anywhere; an earlier bad option still fails
  // even with --help.
  if (!options.help && !options.version && options.files.empty()) usage("没有指定要转换的文件");
  return options;
}

// Written by hand, so an option added to parseOptions needs its line here too.
std::string helpText() {
  return std::string("用法：") + kProgram +
         " [-o 文件夹] [--force] [-q] [--tab | --delimiter 字符] [--header] [--charset 字符集]\n"
         "                   [--like 模板.dbf] [--describe] [--via-working-database] 文件...\n"
         "把逗号分隔的文本文件转换为 dBASE IV 表：每个文件写成同名的 .dbf（长文本另有 .dbt），\n"
         "表名是文件名去掉其中所有的“.txt”和“.TXT”，只能由字母、数字和下划线组成。\n"
         "\n"
         "  -o, --output 文件夹  输出写到该文件夹（默认写在文本文件所在的文件夹）\n"
         "  -f, --force          替换已有的输出文件（新文件完整写好后才替换旧文件）\n"
         "  -q, --quiet          只显示错误（不显示注意事项）\n"
         "      --tab            按制表符分隔读取（同 Schema.ini 的 Format=TabDelimited）\n"
         "      --delimiter 字符 按这个字符分隔读取，如 --delimiter ';'（同 Format=Delimited(;)）\n"
         "      --header         第一行是列名（同 ColNameHeader=True）\n"
         "      --charset 字符集 文件的编码，用 Schema.ini 的写法（同 CharacterSet=）：\n"
         "                       936、ANSI、OEM（GBK）、65001（UTF-8）、UNICODE（UTF-16）或其他代码页编号\n"
         "                       以上四个选项对每个文件都有效，并代替 Schema.ini 中的同一项（会给出提示）\n"
         "      --like 模板.dbf  输出采用模板表的字段（名称、类型、宽度、小数位数，按列的顺序对应），\n"
         "                       每个值都按字段检查，有值放不下时报错，不写出任何文件\n"
         "      --describe       不写文件，只列出每个文件将得到的记录数和字段：\n"
         "                       名称、类型、宽度、小数位数、说明和第一个非空的值，以制表符分隔\n"
         "      --via-working-database\n"
         "                       像窗口程序一样先导入工作数据库再从中导出（结果与默认的直接转换逐字节相同，只是更慢）\n"
         "  -h, --help           显示本帮助\n"
         "  -V, --version        显示版本\n"
         "\n"
         "每个文件的读法也可以写在它旁边的 Schema.ini 里，一个文件一节，例如工资.txt：\n"
         "\n"
         "  [工资.txt]\n"
         "  Format=TabDelimited\n"
         "  ColNameHeader=True\n"
         "  CharacterSet=936\n"
         "  Col1=工号 Text Width 6\n"
         "\n"
         "（制表符分隔，第一行是列名，GBK 编码；第一列名为“工号”，是 6 字节宽的文本，其余各列的名称取自第一行，\n"
         "类型按内容决定。）\n"
         "\n"
         "每转换一个文件，在标准输出写一行：源文件、输出文件和记录条数；多于一个文件时最后写一行合计。\n"
         "退出状态：0 全部转换成功；1 有文件转换失败（其余文件照常转换）；2 用法错误。\n";
}

std::string versionText() { return std::string(kProgram) + " " + TXT2DBF_VERSION + "\n"; }

}  // namespace cli
