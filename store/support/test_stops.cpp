/*
 * Compares the moment its caller names with an environment variable and raises SIGSTOP on an exact
 * match.
 */
#include "support/test_stops.h"

#include <csignal>
#include <cstdlib>

namespace store {

void stopHereInTests(std::string_view moment) noexcept {
  const char* wanted = std::getenv(kStopAtVariable);
  if (!wanted || moment != wanted) return;
#ifdef SIGSTOP
  std::raise(SIGSTOP);
#endif
}

}  // namespace store
