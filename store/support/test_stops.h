#pragma once
// Named moments inside the placing of an output, where a fault-campaign test
// stops the program to kill it there. Only the tests set the variable; a
// user's run reads it and goes on.

#include <string_view>

namespace store {

// The environment variable that names the moment to stop at.
inline constexpr const char kStopAtVariable[] = "TXT2DBF_TEST_STOP_AT";

// Stops the process (SIGSTOP, where there is one) when kStopAtVariable names
// this moment, so the test that waits for it can kill the process there.
void stopHereInTests(std::string_view moment) noexcept;

}  // namespace store
