// Preloaded into a program under test (LD_PRELOAD), this makes every
// advisory lock fail with ENOLCK, as on an NFS mount whose lock service is
// gone: the program's own locks and SQLite's alike. Other fcntl commands
// pass through.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>

namespace {

using FcntlFn = int (*)(int, int, ...);

bool isLock(int cmd) {
  return cmd == F_SETLK || cmd == F_SETLKW || cmd == F_GETLK || cmd == F_OFD_SETLK || cmd == F_OFD_SETLKW ||
         cmd == F_OFD_GETLK;
}

int forward(const char* name, int fd, int cmd, void* arg) {
  auto next = reinterpret_cast<FcntlFn>(dlsym(RTLD_NEXT, name));
  if (!next) {
    errno = ENOSYS;
    return -1;
  }
  return next(fd, cmd, arg);
}

int refuseLocks(const char* name, int fd, int cmd, void* arg) {
  if (isLock(cmd)) {
    errno = ENOLCK;
    return -1;
  }
  return forward(name, fd, cmd, arg);
}

}  // namespace

extern "C" int fcntl(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return refuseLocks("fcntl", fd, cmd, arg);
}

extern "C" int fcntl64(int fd, int cmd, ...) {
  va_list ap;
  va_start(ap, cmd);
  void* arg = va_arg(ap, void*);
  va_end(ap);
  return refuseLocks("fcntl64", fd, cmd, arg);
}
