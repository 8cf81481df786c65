#pragma once
// Runs a piece of engine work in a forked child under limits the test process
// must not take on itself: a file size limit, an address space limit, or the
// rights of an unprivileged user (the suite runs as root in CI).

#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <exception>
#include <functional>
#include <new>
#include <string>

#include "error.h"

namespace testing_support {

// Address space limits cannot coexist with AddressSanitizer's shadow memory.
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

struct ChildLimits {
  bool unprivileged = false;           // run as nobody:nogroup
  std::int64_t fileSizeBytes = 0;      // RLIMIT_FSIZE, SIGXFSZ ignored; 0: none
  std::int64_t addressSpaceBytes = 0;  // RLIMIT_AS; 0: none, ignored when sanitized
  unsigned timeoutSeconds = 120;       // a child still running then is killed: a hang
};

struct ChildOutcome {
  enum class Kind { Done, EngineError, OtherException, Crashed };
  Kind kind = Kind::Crashed;
  std::string text;           // what the work returned, or the error's message
  int signal = 0;             // for Crashed: the signal, 0 for a bad exit
  std::int64_t peakRssKb = 0;  // the child's peak resident memory
};

inline const char* kindName(ChildOutcome::Kind kind) {
  switch (kind) {
    case ChildOutcome::Kind::Done: return "done";
    case ChildOutcome::Kind::EngineError: return "engine error";
    case ChildOutcome::Kind::OtherException: return "other exception";
    case ChildOutcome::Kind::Crashed: return "crashed";
  }
  return "?";
}

// Runs work() in a child; store::Error becomes EngineError, any other
// exception OtherException, a signal or a bad exit Crashed.
inline ChildOutcome runInChild(const ChildLimits& limits, const std::function<std::string()>& work) {
  uid_t uid = 65534;
  gid_t gid = 65534;
  if (const passwd* pw = ::getpwnam("nobody")) uid = pw->pw_uid;
  if (const group* gr = ::getgrnam("nogroup")) gid = gr->gr_gid;
  int fds[2];
  if (::pipe(fds) != 0) return {};
  pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    std::string report;
    bool ready = true;
    if (limits.fileSizeBytes > 0) {
      ::signal(SIGXFSZ, SIG_IGN);
      rlimit r{static_cast<rlim_t>(limits.fileSizeBytes), static_cast<rlim_t>(limits.fileSizeBytes)};
      ready = ready && ::setrlimit(RLIMIT_FSIZE, &r) == 0;
    }
    if (limits.addressSpaceBytes > 0 && !kSanitized) {
      rlimit r{static_cast<rlim_t>(limits.addressSpaceBytes), static_cast<rlim_t>(limits.addressSpaceBytes)};
      ready = ready && ::setrlimit(RLIMIT_AS, &r) == 0;
    }
    if (limits.timeoutSeconds > 0) ::alarm(limits.timeoutSeconds);
    if (limits.unprivileged)
      ready = ready && ::setgroups(0, nullptr) == 0 && ::setgid(gid) == 0 && ::setuid(uid) == 0;
    if (!ready) {
      report = "X could not apply the limits";
    } else {
      try {
        report = "D" + work();
      } catch (const store::Error& e) {
        report = std::string("E") + e.what();
      } catch (const std::bad_alloc&) {
        report = "Xbad_alloc";
      } catch (const std::exception& e) {
        report = std::string("X") + e.what();
      }
    }
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    report = std::to_string(usage.ru_maxrss) + " " + report;
    const char* p = report.data();
    std::size_t left = report.size();
    while (left > 0) {
      ssize_t n = ::write(fds[1], p, left);
      if (n <= 0) break;
      p += n;
      left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(fds[1]);
  std::string received;
  char buffer[4096];
  for (;;) {
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    received.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  ChildOutcome outcome;
  if (WIFSIGNALED(status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || received.empty()) {
    outcome.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    return outcome;
  }
  std::size_t space = received.find(' ');
  outcome.peakRssKb = std::stoll(received.substr(0, space));
  char kind = received[space + 1];
  outcome.text = received.substr(space + 2);
  outcome.kind = kind == 'D'   ? ChildOutcome::Kind::Done
                 : kind == 'E' ? ChildOutcome::Kind::EngineError
                               : ChildOutcome::Kind::OtherException;
  return outcome;
}

}  // namespace testing_support
