/*
 * Builds the modal OK boxes for notices and errors. Both go through run(); an error first gets its
 * closing period and a caption made from the executable's name, while a notice stays on top.
 */
#include "ui/message_boxes.h"

#include <QMessageBox>

namespace ui {
namespace {

void run(QWidget* owner, QMessageBox::Icon icon, const QString& text, const QString& caption,
         Qt::WindowFlags extra) {
  QMessageBox box(icon, caption, text, QMessageBox::Ok, owner,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | extra);
  box.exec();  // application-modal until OK is pressed
}

}  // namespace

void showNotice(QWidget* owner, const QString& text, const QString& caption) {
  run(owner, QMessageBox::Information, text, caption, Qt::WindowStaysOnTopHint);
}

QString applicationTitle(const QString& executablePath) {
  QString name = executablePath.mid(executablePath.lastIndexOf(u'/') + 1);
  // Cuts at the first dot, not the last: /opt/PAYROLL.v2.bin gives PAYROLL, and then Payroll.
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name;
}

QString errorText(const QString& message) {
  if (message.isEmpty()) return message;
  const char32_t last = message.back().isLowSurrogate() && message.size() > 1
                            ? QChar::surrogateToUcs4(message[message.size() - 2], message.back())
                            : message.back().unicode();
  // Compares by code point: "Disk full" gains a period, while "Stop!" and "Done." stay, as neither
  // ending lies above the period.
  return last > U'.' ? message + u'.' : message;
}

void showDefaultError(QWidget* owner, const QString& executablePath, const QString& message) {
  run(owner, QMessageBox::Critical, errorText(message), applicationTitle(executablePath), {});
}

}  // namespace ui
