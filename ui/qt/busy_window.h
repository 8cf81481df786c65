#pragma once
// Keeps a window alive to the eye while one engine call blocks its thread.
// From the engine's progress callback, now and then, the status line shows
// how far the call has come and the window repaints; the mouse shows the
// busy cursor. Nothing but painting reaches the controls meanwhile: user
// input given during the call is dropped, and a close asked for during it
// is kept for the window to carry out once its handler has finished.

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <string>

#include "engine.h"

class QWidget;

namespace ui {

class AutoLabel;

class BusyWindow : public QObject {
  Q_OBJECT

 public:
  using Describe = std::function<std::string(const store::Progress&)>;

  // status: the label that shows the progress; its caption is put back
  // when the call ends, so the handler's own texts stay as designed.
  BusyWindow(QWidget* window, AutoLabel* status);

  // The connections' progress callback. Outside a call it does nothing, and
  // it never touches the window from a thread other than the window's.
  store::ProgressCallback progressCallback();

  // Runs call, one blocking engine call, with the window kept painted and
  // describe's text in the status line. Exceptions pass through.
  template <typename Call>
  void during(const Describe& describe, Call&& call) {
    begin(describe);
    try {
      std::forward<Call>(call)();
    } catch (...) {
      end();
      throw;
    }
    end();
  }

  // A close was asked for during a call and not yet carried out.
  bool closePending() const noexcept { return closePending_; }
  // Carries out a kept close; a handler's wrapper calls it once the handler is done.
  void closeIfPending();

  // How often a call repaints, at most; zero repaints at every report.
  void setRepaintInterval(std::chrono::milliseconds interval) noexcept { interval_ = interval; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  using Clock = std::chrono::steady_clock;

  void begin(const Describe& describe);
  void end() noexcept;
  void report(const store::Progress& progress);
  // Lets the window paint, and nothing else, once.
  void repaintNow();

  QWidget* window_;
  AutoLabel* status_;
  Describe describe_;             // set during a call only
  std::string statusBefore_;          // the caption to put back
  bool busy_ = false;             // inside a call
  bool closePending_ = false;
  std::chrono::milliseconds interval_{200};  // five counts a second read well and cost well under 1%
  Clock::time_point lastRepaint_;
};

}  // namespace ui
