/*
 * Lays the converter's options over a format that is already filled in, changing only what an
 * option gives. Each setting is compared before it is replaced, so a note arises only where a key
 * written in a Schema.ini loses to a different value.
 */
#include "text/schema/format_override.h"

#include "error.h"
#include "text/schema/schema_entries.h"

namespace store {

// The result is dropped: only the error for an unknown name matters here.
void checkCharsetName(const std::string& name) { text::charsetNamed(name); }

}  // namespace store

namespace store::text {

Charset charsetNamed(const std::string& name) {
  static const std::string kOption = "--charset";
  try {
    return schema::parseCharacterSet(name, schema::Place{kOption, 0});
  } catch (const FileError& e) {
    // The FileError speaks of a file and a line, which an option does not have, so only its
    // problem text is kept and the option named instead.
    throw Error("选项“--charset " + name + "”：" + e.problem());
  }
}

std::vector<std::string> applyOptions(TextFormat& format, const FormatOptions& options) {
  std::vector<std::string> notes;
  const bool schema = !format.schemaPath.empty();
  auto overrode = [&](const std::string& option, const std::string& key) {
    notes.push_back("选项 " + option + " 代替了 Schema.ini（" + format.schemaPath + "）中这个文件的 " + key);
  };
  if (options.delimiter) {
    if (schema && format.formatDeclared &&
        (format.layout != TextFormat::Layout::Delimited || format.delimiter != *options.delimiter))
      overrode(options.delimiterOption, "Format");
    format.layout = TextFormat::Layout::Delimited;
    format.delimiter = *options.delimiter;
  }
  if (options.header) {
    if (schema && format.headerDeclared && !format.header) overrode("--header", "ColNameHeader=False");
    format.header = true;
    format.headerDeclared = true;
  }
  if (!options.charset.empty()) {
    // An unknown name throws after delimiter and header were already replaced, so format is half
    // changed when this fails.
    const Charset named = charsetNamed(options.charset);
    // Two code pages can both be Kind::Other and differ only in their converter, so the kind alone
    // does not decide.
    if (schema && format.charsetDeclared &&
        (named.kind != format.charset.kind || named.converterName != format.charset.converterName))
      overrode("--charset " + options.charset, "CharacterSet");
    format.charset = named;
  }
  return notes;
}

}  // namespace store::text
