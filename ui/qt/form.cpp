#include "ui/qt/form.h"

#include <QShowEvent>

namespace ui {
namespace {

// The Chinese face that stands in for the designed one here.
constexpr auto kChineseFace = "Noto Sans CJK SC";

}  // namespace

Form::Form(QWidget* parent) : QWidget(parent) {}

void Form::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void Form::setClientSize(int width, int height) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(width, height);
  setBackgroundRole(QPalette::Button);  // the button face colour
  setAutoFillBackground(true);
}

void Form::setPosition(int left, int top) { move(left, top); }

void Form::setDesignFont(const std::string& /*face*/, int points) {
  // The designed face has no Chinese characters and is not on Linux desktops.
  QFont face(QString::fromLatin1(kChineseFace));
  face.setPointSize(points);
  setFont(face);
}

void Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) onShow();
}

void Form::closeEvent(QCloseEvent* event) {
  onClose(event);
  event->accept();
}

}  // namespace ui
