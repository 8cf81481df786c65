#include "ui/qt/busy_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include "ui/qt/auto_label.h"

namespace ui {
namespace {

// Everything a user does with mouse, keyboard, pen or touch, and the hover
// and tip events that follow the mouse: none of it reaches a control while
// an engine call runs, and none of it is kept for later, so a key pressed
// while waiting cannot dismiss the notice that follows unread.
bool isUserInput(QEvent::Type type) {
  switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::InputMethod:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
    case QEvent::Enter:
    case QEvent::Leave:
    case QEvent::HoverEnter:
    case QEvent::HoverLeave:
    case QEvent::HoverMove:
    case QEvent::ToolTip:
    case QEvent::WhatsThis:
    case QEvent::StatusTip:
      return true;
    default:
      return false;
  }
}

}  // namespace

BusyWindow::BusyWindow(QWidget* window, AutoLabel* status) : QObject(window), window_(window), status_(status) {}

store::ProgressCallback BusyWindow::progressCallback() {
  return [this](const store::Progress& progress) { report(progress); };
}

void BusyWindow::begin(const Describe& describe) {
  describe_ = describe;
  statusBefore_ = status_->text().toStdString();
  busy_ = true;
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  repaintNow();  // at once: the dialog that just closed leaves no stale image behind
  lastRepaint_ = Clock::now();
}

void BusyWindow::end() noexcept {
  repaintNow();  // a close asked for since the last report is kept too
  status_->setCaption(statusBefore_);
  QGuiApplication::restoreOverrideCursor();
  busy_ = false;
  describe_ = nullptr;
}

void BusyWindow::report(const store::Progress& progress) {
  if (!busy_ || QThread::currentThread() != thread()) return;
  if (Clock::now() - lastRepaint_ < interval_) return;
  status_->setCaption(describe_(progress));
  repaintNow();
  lastRepaint_ = Clock::now();
}

void BusyWindow::repaintNow() {
  QCoreApplication::instance()->installEventFilter(this);
  // Not ExcludeUserInputEvents: the window system counts a close request as
  // input and would hold it back with the rest; the filter drops the input.
  QCoreApplication::processEvents();
  QCoreApplication::instance()->removeEventFilter(this);
}

bool BusyWindow::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if (type == QEvent::Close && watched == window_) {
    closePending_ = true;
    event->ignore();
    return true;
  }
  if (isUserInput(type)) return true;
  // Timers fire again once the call is over, all but a window's own update
  // timer, which paints.
  if (type == QEvent::Timer) return !watched->isWindowType();
  return false;
}

void BusyWindow::closeIfPending() {
  if (!closePending_) return;
  closePending_ = false;
  window_->close();
}

}  // namespace ui
