// The Windows body of interrupt_watch.h: console control events instead of
// signals. The system calls the handler on a thread of its own.

#include <windows.h>

#include <csignal>
#include <cstdlib>

#include "interrupt_watch.h"

namespace cli {
namespace {

// A handler gets no context: this is the one place it can find the watch.
struct Watched {
  std::shared_ptr<void> keep;
  std::atomic<int>* signal = nullptr;
  std::atomic<ULONGLONG> first{0};
};
Watched watched;

// Wine, and consoles that pass an event to each of a process's attached
// consoles, deliver one Ctrl-C twice: a second event this soon after the
// first is the same interrupt, not the user's second.
constexpr ULONGLONG kSameInterruptMs = 500;

constexpr int kCloseSignal = 15;  // as SIGTERM: the console window closes, the user logs off

[[noreturn]] void endNow() { ::ExitProcess(STATUS_CONTROL_C_EXIT); }

BOOL WINAPI onControl(DWORD event) {
  const int sig = event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT ? SIGINT : kCloseSignal;
  int expected = 0;
  if (watched.signal->compare_exchange_strong(expected, sig)) {
    watched.first.store(::GetTickCount64());
  } else if (::GetTickCount64() - watched.first.load() > kSameInterruptMs) {
    endNow();
  }
  // The system ends the process when the handler of a closing console
  // returns: waiting here gives the conversion its time to clean up, and
  // its exit ends this wait.
  if (sig == kCloseSignal) ::Sleep(5000);
  return TRUE;
}

}  // namespace

InterruptWatch::InterruptWatch() : state_(std::make_shared<State>()) {
  watched.keep = state_;
  watched.signal = &state_->signal;
  ::SetConsoleCtrlHandler(onControl, TRUE);
}

void InterruptWatch::check() const {
  if (signal() != 0) throw Interrupted();
}

void InterruptWatch::endAsSignalled() const { endNow(); }

}  // namespace cli
