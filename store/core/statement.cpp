#include "core/statement.h"

#include "error.h"
#include "support/text_util.h"

namespace store {
namespace {

// A cursor over the statement text; every reader either consumes what it
// recognises or leaves the position where it was.
class Cursor {
 public:
  explicit Cursor(std::string_view text) : text_(text) {}

  void skipSpace() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
  }
  bool atEnd() {
    skipSpace();
    while (pos_ < text_.size() && text_[pos_] == ';') ++pos_;  // a trailing ";" ends a statement
    skipSpace();
    return pos_ == text_.size();
  }
  // A keyword, matched without regard to case, followed by a space or the end.
  bool keyword(std::string_view word) {
    skipSpace();
    if (text_.size() - pos_ < word.size() || !equalsIgnoreCase(text_.substr(pos_, word.size()), word))
      return false;
    std::size_t after = pos_ + word.size();
    if (after < text_.size() && !isBlank(text_[after]) && text_[after] != '[' && text_[after] != '\'' &&
        word != "*")
      return false;
    pos_ = after;
    return true;
  }
  bool symbol(char c) {
    skipSpace();
    if (pos_ < text_.size() && text_[pos_] == c) {
      ++pos_;
      return true;
    }
    return false;
  }
  // A table name: [any text but "]"], "text with "" doubled", or a bare run
  // of characters that are not spaces or punctuation of the statement forms.
  bool identifier(std::string& out) {
    skipSpace();
    if (pos_ >= text_.size()) return false;
    if (text_[pos_] == '[') {
      auto close = text_.find(']', pos_ + 1);
      if (close == std::string_view::npos || close == pos_ + 1) return false;
      out = std::string(text_.substr(pos_ + 1, close - pos_ - 1));
      pos_ = close + 1;
      return true;
    }
    if (text_[pos_] == '"') {
      std::string name;
      std::size_t i = pos_ + 1;
      for (;;) {
        if (i >= text_.size()) return false;
        if (text_[i] == '"') {
          if (i + 1 < text_.size() && text_[i + 1] == '"') {
            name += '"';
            i += 2;
            continue;
          }
          break;
        }
        name += text_[i++];
      }
      if (name.empty()) return false;
      out = std::move(name);
      pos_ = i + 1;
      return true;
    }
    std::size_t end = pos_;
    while (end < text_.size() && !isBlank(text_[end]) &&
           std::string_view("[]'\";,()*.=").find(text_[end]) == std::string_view::npos)
      ++end;
    if (end == pos_) return false;
    out = std::string(text_.substr(pos_, end - pos_));
    pos_ = end;
    return true;
  }
  // 'text' with no apostrophe inside.
  bool quoted(std::string& out) { return enclosed('\'', '\'', out); }
  // [ ... ] returned without the brackets; the content holds no "]".
  bool bracketed(std::string& out) { return enclosed('[', ']', out); }
  // The rest of the text exactly: a file name may end in a space, and
  // trimming it would read a different file than the one chosen.
  std::string rest() {
    std::string_view r = text_.substr(pos_);
    pos_ = text_.size();
    return std::string(r);
  }

 private:
  // The text between open and the next close, which must be there.
  bool enclosed(char open, char close, std::string& out) {
    skipSpace();
    if (pos_ >= text_.size() || text_[pos_] != open) return false;
    auto end = text_.find(close, pos_ + 1);
    if (end == std::string_view::npos) return false;
    out = std::string(text_.substr(pos_ + 1, end - pos_ - 1));
    pos_ = end + 1;
    return true;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

[[noreturn]] void unrecognised(std::string_view text) {
  throw Error("无法识别的语句：“" + std::string(text) + "”");
}

// "Text;HDR=No;FMT=Delimited;Database=D" into its pieces.
void parseSourceOptions(std::string_view text, TextImportStatement& st, std::string_view statement) {
  std::size_t i = 0;
  bool first = true;
  bool haveDatabase = false;
  while (i <= text.size()) {
    std::size_t semi = text.find(';', i);
    std::string_view piece = text.substr(i, (semi == std::string_view::npos ? text.size() : semi) - i);
    i = semi == std::string_view::npos ? text.size() + 1 : semi + 1;
    std::string_view p = trimSpaces(piece);
    if (p.empty()) continue;
    auto eq = p.find('=');
    std::string key(trimSpaces(p.substr(0, eq)));
    std::string value = eq == std::string_view::npos ? std::string() : std::string(trimSpaces(p.substr(eq + 1)));
    if (first) {
      if (!equalsIgnoreCase(key, "Text") || eq != std::string_view::npos)
        throw Error("无法识别的数据源类型“" + std::string(p) + "”，只支持 Text：“" + std::string(statement) + "”");
      first = false;
    } else if (eq == std::string_view::npos) {
      throw Error("数据源选项“" + std::string(p) + "”缺少“=”：“" + std::string(statement) + "”");
    }
    if (equalsIgnoreCase(key, "Database")) {
      // The folder keeps its own spaces: only the separators' spaces go.
      st.folder = std::string(piece.substr(piece.find('=') + 1));
      st.folder = std::string(trimSpaces(st.folder));
      haveDatabase = true;
    } else if (equalsIgnoreCase(key, "HDR")) {
      if (equalsIgnoreCase(value, "Yes") || equalsIgnoreCase(value, "True")) st.header = true;
      else if (equalsIgnoreCase(value, "No") || equalsIgnoreCase(value, "False")) st.header = false;
      else throw Error("数据源选项 HDR 的值“" + value + "”无效，应为 Yes 或 No");
    } else if (equalsIgnoreCase(key, "FMT")) {
      if (!equalsIgnoreCase(value, "Delimited") && !equalsIgnoreCase(value, "FixedLength") &&
          !equalsIgnoreCase(value, "TabDelimited") && !equalsIgnoreCase(value, "CSVDelimited"))
        throw Error("数据源选项 FMT 的值“" + value + "”无效");
    }
    st.options.emplace_back(std::move(key), std::move(value));
  }
  if (!haveDatabase || st.folder.empty())
    throw Error("文本数据源没有指定文件夹（Database）：“" + std::string(statement) + "”");
}

// A name that becomes a file name in the statement's folder: a separator or
// a dot name would put the file somewhere else.
void requirePlainFileName(std::string_view name, std::string_view statement) {
  if (name.find_first_of("/\\") != std::string_view::npos || name == "." || name == "..")
    throw Error("文件名“" + std::string(name) + "”不能含有路径，只能是文件夹中的一个文件：“" +
                std::string(statement) + "”");
}

}  // namespace

Statement parseStatement(std::string_view text) {
  // A NUL would end a path early at the file system and name another file.
  if (text.find('\0') != std::string_view::npos) throw Error("语句中含有空字符（NUL），无法识别");
  Cursor c(text);
  if (!c.keyword("select") || !c.symbol('*')) unrecognised(text);
  if (c.keyword("from")) {
    SelectAllStatement st;
    if (!c.identifier(st.table) || !c.atEnd()) unrecognised(text);
    return st;
  }
  if (!c.keyword("into")) unrecognised(text);
  std::string table;
  if (!c.identifier(table)) unrecognised(text);
  if (c.keyword("in")) {
    DbaseExportStatement st;
    st.table = std::move(table);
    std::string target;
    if (!c.quoted(st.folder) || !c.quoted(target)) unrecognised(text);
    std::string_view kind = trimSpaces(target);
    while (!kind.empty() && kind.back() == ';') kind = trimSpaces(kind.substr(0, kind.size() - 1));
    if (!equalsIgnoreCase(kind, "DBASE IV"))
      throw Error("无法识别的目标数据库类型“" + target + "”，只支持 DBASE IV");
    if (st.folder.empty()) throw Error("导出语句没有指定目标文件夹：“" + std::string(text) + "”");
    if (!c.keyword("from") || !c.identifier(st.source) || !c.atEnd()) unrecognised(text);
    requirePlainFileName(st.table, text);
    return st;
  }
  if (!c.keyword("from")) unrecognised(text);
  TextImportStatement st;
  st.table = std::move(table);
  std::string options;
  if (!c.bracketed(options) || !c.symbol('.')) unrecognised(text);
  parseSourceOptions(options, st, text);
  st.fileName = c.rest();
  if (st.fileName.empty()) unrecognised(text);
  requirePlainFileName(st.fileName, text);
  return st;
}

}  // namespace store
