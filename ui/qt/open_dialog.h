#pragma once
// The open-file dialog: filters written as "description|pattern" pairs,
// shown in Qt's own (non-native) dialog, and a chosen name that need not
// exist.

#include <QObject>
#include <QString>
#include <QStringList>

#include <string>

class QWidget;

namespace ui {

class OpenDialog : public QObject {
  Q_OBJECT

 public:
  explicit OpenDialog(QWidget* owner);

  // "文本文件|*.txt": description, pattern, description, pattern ...
  void setFilter(const std::string& filter) { filter_ = QString::fromStdString(filter); }
  const QString& filter() const noexcept { return filter_; }
  // 1-based, as the filter entries are counted.
  void setFilterIndex(int index) noexcept { filterIndex_ = index; }
  int filterIndex() const noexcept { return filterIndex_; }
  // The filter entries as the dialog lists them: "文本文件 (*.txt)".
  QStringList nameFilters() const;

  // Runs the dialog modally. True when the user accepted a name; then
  // fileName() is its full path, with "/" as separator.
  bool execute();
  const QString& fileName() const noexcept { return fileName_; }
  std::string fileNameUtf8() const { return fileName_.toStdString(); }

 private:
  QWidget* owner_;  // the dialog's parent window
  QString filter_;
  int filterIndex_ = 1;
  QString fileName_;
};

}  // namespace ui
