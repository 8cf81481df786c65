#pragma once
// Turns Ctrl-C (SIGINT), SIGTERM and SIGHUP into a flag the conversion polls,
// so an interrupted run unwinds normally: its working folder is removed and
// no partial output is left. A second signal ends the process at once. On
// Windows the console's control events (Ctrl-C, Ctrl-Break, a closed
// console) take the signals' place: interrupt_watch_windows.cpp.

#include <atomic>
#include <exception>
#include <memory>

namespace cli {

// Thrown from the progress callback when a signal arrived.
class Interrupted : public std::exception {
 public:
  const char* what() const noexcept override { return "已中断"; }
};

class InterruptWatch {
 public:
  // Blocks the signals in the calling thread, and so in every thread it starts
  // later, and watches them from a thread of its own. Make it first in main.
  InterruptWatch();
  InterruptWatch(const InterruptWatch&) = delete;
  InterruptWatch& operator=(const InterruptWatch&) = delete;

  // The signal that arrived, 0 when none.
  int signal() const noexcept { return state_->signal.load(); }
  // Throws Interrupted when a signal arrived.
  void check() const;
  // Ends the process as the signal would have, so the caller sees it; for
  // use once cleanup has run.
  [[noreturn]] void endAsSignalled() const;

 private:
  struct State {
    std::atomic<int> signal{0};
  };
  std::shared_ptr<State> state_;  // shared with the watching thread, which outlives main
};

}  // namespace cli
