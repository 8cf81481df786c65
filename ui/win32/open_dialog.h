#pragma once
// The open-file dialog: the system's own, filters written as
// "description|pattern" pairs, and a chosen name that need not exist.

#include <string>

#include "ui/win32/form.h"

namespace ui {

class OpenDialog : public Object {
 public:
  explicit OpenDialog(Form* owner) : owner_(owner) { owner->adopt(this); }

  // "文本文件|*.txt": description, pattern, description, pattern ...
  void setFilter(const std::string& filter) { filter_ = filter; }
  const std::string& filter() const noexcept { return filter_; }
  // 1-based, as the filter entries are counted.
  void setFilterIndex(int index) noexcept { filterIndex_ = index; }
  int filterIndex() const noexcept { return filterIndex_; }

  // Runs the dialog modally. True when the user accepted a name; then
  // fileNameUtf8() is its full path.
  bool execute();
  const std::string& fileNameUtf8() const noexcept { return fileName_; }

 private:
  Form* owner_;
  std::string filter_;
  int filterIndex_ = 1;
  std::string fileName_;
};

}  // namespace ui
