#include "ui/win32/busy_window.h"

#include "ui/win32/controls.h"

namespace ui {
namespace {

bool isUserInput(UINT message) {
  return (message >= WM_KEYFIRST && message <= WM_KEYLAST) || (message >= WM_MOUSEFIRST && message <= WM_MOUSELAST) ||
         (message >= WM_NCMOUSEMOVE && message <= WM_NCXBUTTONDBLCLK) || message == WM_INPUT ||
         message == WM_NCMOUSEHOVER || message == WM_NCMOUSELEAVE || message == WM_MOUSEHOVER ||
         message == WM_MOUSELEAVE || message == WM_CONTEXTMENU;
}

// The user's own ways of closing a window: its close box and Alt+F4.
bool asksToClose(const MSG& message) {
  if (message.message == WM_NCLBUTTONDOWN && message.wParam == HTCLOSE) return true;
  return message.message == WM_SYSKEYDOWN && message.wParam == VK_F4;
}

}  // namespace

BusyWindow::BusyWindow(Form* window, AutoLabel* status)
    : window_(window), status_(status), thread_(GetCurrentThreadId()) {
  window->adopt(this);
}

store::ProgressCallback BusyWindow::progressCallback() {
  return [this](const store::Progress& progress) { report(progress); };
}

void BusyWindow::begin(const Describe& describe) {
  describe_ = describe;
  statusBefore_ = status_->captionUtf8();
  busy_ = true;
  window_->holdCloses(true);
  cursorBefore_ = SetCursor(LoadCursorW(nullptr, IDC_WAIT));
  repaintNow();  // at once: the dialog that just closed leaves no stale image behind
  lastRepaint_ = Clock::now();
}

void BusyWindow::end() noexcept {
  repaintNow();  // a close asked for since the last report is kept too
  status_->setCaption(statusBefore_);
  window_->holdCloses(false);
  SetCursor(cursorBefore_ ? cursorBefore_ : LoadCursorW(nullptr, IDC_ARROW));
  busy_ = false;
  describe_ = nullptr;
}

void BusyWindow::report(const store::Progress& progress) {
  if (!busy_ || GetCurrentThreadId() != thread_) return;
  if (Clock::now() - lastRepaint_ < interval_) return;
  status_->setCaption(describe_(progress));
  repaintNow();
  lastRepaint_ = Clock::now();
}

void BusyWindow::repaintNow() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    if (message.message == WM_QUIT) {
      PostQuitMessage(static_cast<int>(message.wParam));  // for the message loop, once the call is over
      break;
    }
    if (asksToClose(message)) window_->keepClose();
    if (isUserInput(message.message)) continue;
    // A close the system asks for (WM_CLOSE) reaches the form, which keeps it.
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  RedrawWindow(window_->handle(), nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void BusyWindow::closeIfPending() {
  if (!window_->takeKeptClose()) return;
  window_->close();
}

}  // namespace ui
