#include "ui/message_boxes.h"

#include <QMessageBox>

#include "ui/qt/form.h"

namespace ui {
namespace {

void run(Form* owner, QMessageBox::Icon icon, const std::string& text, const std::string& caption,
         Qt::WindowFlags extra) {
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok, owner,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | extra);
  box.exec();  // application-modal until OK is pressed
}

}  // namespace

void showNotice(Form* owner, const std::string& text, const std::string& caption) {
  run(owner, QMessageBox::Information, text, caption, Qt::WindowStaysOnTopHint);
}

std::string applicationTitle(const std::string& executablePath) {
  const QString path = QString::fromStdString(executablePath);
  QString name = path.mid(path.lastIndexOf(u'/') + 1);
  const qsizetype dot = name.indexOf(u'.');
  if (dot >= 0) name.truncate(dot);
  if (name.size() > 1) name = name.left(1) + name.mid(1).toLower();
  return name.toStdString();
}

void showDefaultError(Form* owner, const std::string& executablePath, const std::string& message) {
  run(owner, QMessageBox::Critical, errorText(message), applicationTitle(executablePath), {});
}

}  // namespace ui
