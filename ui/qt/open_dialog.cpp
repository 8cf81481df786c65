/*
 * Turns the filter text into Qt's entries and runs a modal dialog over them. A cancelled run
 * returns false and leaves the previous fileName_ in place.
 */
#include "ui/qt/open_dialog.h"

#include <QFileDialog>

namespace ui {

OpenDialog::OpenDialog(QWidget* owner) : QObject(owner), owner_(owner) {}

QStringList OpenDialog::nameFilters() const {
  QStringList parts = filter_.split(u'|');
  QStringList entries;
  // Steps by pairs; a description without a pattern is dropped, so "A|*.a|B" yields only "A
  // (*.a)".
  for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
    entries << parts[i] + QStringLiteral(" (") + parts[i + 1] + QStringLiteral(")");
  return entries;
}

bool OpenDialog::execute() {
  QFileDialog dialog(owner_);
  dialog.setOption(QFileDialog::DontUseNativeDialog);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  // The name typed need not exist: the import itself reports a missing file.
  dialog.setFileMode(QFileDialog::AnyFile);
  const QStringList entries = nameFilters();
  dialog.setNameFilters(entries);
  // Index 2 selects entries[1]; 0 or an index past the end selects nothing here.
  if (filterIndex_ >= 1 && filterIndex_ <= entries.size()) dialog.selectNameFilter(entries[filterIndex_ - 1]);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
  fileName_ = dialog.selectedFiles().first();
  return true;
}

}  // namespace ui
