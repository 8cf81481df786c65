#include "ui/message_boxes.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QMessageBox>
#include <QSpacerItem>
#include <QStyle>

#include "ui/qt/form.h"

namespace ui {
namespace {

// What a title bar needs to show the whole caption: its text in a bold
// font a little larger than the box's (as title bars draw it), the window
// icon and the buttons on either side of it.
int captionWidth(const QWidget& box, const QString& caption) {
  QFont title = box.font();
  title.setBold(true);
  if (title.pointSizeF() > 0) title.setPointSizeF(title.pointSizeF() * 1.25);
  const int icon = box.style()->pixelMetric(QStyle::PM_TitleBarButtonIconSize, nullptr, &box);
  const int button = box.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &box);
  return QFontMetrics(title).horizontalAdvance(caption) + icon + 3 * button;
}

void run(Form* owner, QMessageBox::Icon icon, const std::string& text, const std::string& caption,
         Qt::WindowFlags extra) {
  QMessageBox box(icon, QString::fromStdString(caption), QString::fromStdString(text), QMessageBox::Ok, owner,
                  Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | extra);
  // A box as narrow as a short text cuts its own caption ("导…"): keep room
  // for the caption beside the title bar's icon and close button.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(captionWidth(box, box.windowTitle()), 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  box.exec();  // application-modal until OK is pressed
}

}  // namespace

void showNotice(Form* owner, const std::string& text, const std::string& caption, const std::string& detail) {
  run(owner, QMessageBox::Information, noticeText(text, detail), caption, Qt::WindowStaysOnTopHint);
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
