/*
 * Blocks three signals and lets one detached thread collect them with sigwait, keeping the first
 * in shared state that check() turns into an exception and endAsSignalled() raises again.
 */
#include "interrupt_watch.h"

#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <thread>

namespace cli {
namespace {

sigset_t watchedSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

// The signal is blocked here, so it must be unblocked before it can kill; if raise still returns,
// SIGINT exits with 128 + 2 = 130.
[[noreturn]] void dieOf(int sig) {
  ::signal(sig, SIG_DFL);
  sigset_t one;
  sigemptyset(&one);
  sigaddset(&one, sig);
  pthread_sigmask(SIG_UNBLOCK, &one, nullptr);
  ::raise(sig);
  std::_Exit(128 + sig);
}

}  // namespace

InterruptWatch::InterruptWatch() : state_(std::make_shared<State>()) {
  sigset_t set = watchedSignals();
  pthread_sigmask(SIG_BLOCK, &set, nullptr);
  // Detached: it waits in sigwait for the whole life of the process.
  std::thread([state = state_, set] {
    for (;;) {
      int sig = 0;
      if (sigwait(&set, &sig) != 0) continue;
      int expected = 0;
      if (!state->signal.compare_exchange_strong(expected, sig)) dieOf(sig);
    }
  }).detach();
}

void InterruptWatch::check() const {
  if (signal() != 0) throw Interrupted();
}

void InterruptWatch::endAsSignalled() const { dieOf(signal()); }

}  // namespace cli
