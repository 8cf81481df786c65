/*
 * Tells whether stderr is a terminal and, on Windows, keeps console output in UTF-8 for an
 * object's lifetime.
 */
#include "console.h"

#ifdef _WIN32
#include <windows.h>
#include <io.h>
#else
#include <unistd.h>
#endif

#include <cstdio>

namespace cli {

#ifdef _WIN32

bool stderrIsTerminal() noexcept { return ::_isatty(::_fileno(stderr)) != 0; }

Utf8Console::Utf8Console() noexcept {
  const UINT current = ::GetConsoleOutputCP();
  // previous_ stays 0 without a console, with UTF-8 already set or after a failed switch, so
  // nothing is restored.
  if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) previous_ = current;
}

Utf8Console::~Utf8Console() {
  if (previous_ != 0) ::SetConsoleOutputCP(previous_);
}

#else

bool stderrIsTerminal() noexcept { return ::isatty(STDERR_FILENO) != 0; }

// Linux terminals take the program's UTF-8 as it is.
Utf8Console::Utf8Console() noexcept = default;
Utf8Console::~Utf8Console() = default;

#endif

}  // namespace cli
