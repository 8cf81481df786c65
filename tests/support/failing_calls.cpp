// Preloaded into a program under test (LD_PRELOAD), this makes the calls that
// place a file fail as TXT2DBF_FAIL names them, a comma-separated list of
//   rename:ERR     rename(), renameat() and renameat2() fail with ERR
//   renameat2:ERR  only renameat2(), the wrapper or the raw system call
//   tmpfile        open(O_TMPFILE) fails with EOPNOTSUPP, as on a file
//                  system without unnamed files
// where ERR is EIO, EXDEV or EINVAL. Other calls pass through.
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The errno the list gives for a name, 0 when it names none.
int injected(const char* name) {
  const char* list = getenv("TXT2DBF_FAIL");
  if (!list) return 0;
  const size_t length = strlen(name);
  for (const char* at = strstr(list, name); at; at = strstr(at + 1, name)) {
    if ((at != list && at[-1] != ',') || (at[length] != ':' && at[length] != ',' && at[length] != '\0')) continue;
    if (at[length] != ':') return EOPNOTSUPP;
    const char* code = at + length + 1;
    if (strncmp(code, "EIO", 3) == 0) return EIO;
    if (strncmp(code, "EXDEV", 5) == 0) return EXDEV;
    if (strncmp(code, "EINVAL", 6) == 0) return EINVAL;
  }
  return 0;
}

int fail(int err) {
  errno = err;
  return -1;
}

int renameFault(bool two) {
  if (int err = injected("rename")) return err;
  return two ? injected("renameat2") : 0;
}

template <typename Fn>
Fn next(const char* name) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

int openWith(const char* name, const char* path, int flags, va_list ap) {
  mode_t mode = 0;
  if ((flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE) mode = va_arg(ap, mode_t);
  if ((flags & O_TMPFILE) == O_TMPFILE && injected("tmpfile")) return fail(EOPNOTSUPP);
  return next<int (*)(const char*, int, ...)>(name)(path, flags, mode);
}

}  // namespace

extern "C" int rename(const char* from, const char* to) {
  if (int err = renameFault(false)) return fail(err);
  return next<int (*)(const char*, const char*)>("rename")(from, to);
}

extern "C" int renameat(int fromDir, const char* from, int toDir, const char* to) {
  if (int err = renameFault(false)) return fail(err);
  return next<int (*)(int, const char*, int, const char*)>("renameat")(fromDir, from, toDir, to);
}

extern "C" int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) {
  if (int err = renameFault(true)) return fail(err);
  return next<int (*)(int, const char*, int, const char*, unsigned)>("renameat2")(fromDir, from, toDir, to, flags);
}

extern "C" long syscall(long number, ...) {
  va_list ap;
  va_start(ap, number);
  long a[6];
  for (long& arg : a) arg = va_arg(ap, long);
  va_end(ap);
  if (number == SYS_renameat2)
    if (int err = renameFault(true)) return fail(err);
  return next<long (*)(long, ...)>("syscall")(number, a[0], a[1], a[2], a[3], a[4], a[5]);
}

extern "C" int open(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int fd = openWith("open", path, flags, ap);
  va_end(ap);
  return fd;
}

extern "C" int open64(const char* path, int flags, ...) {
  va_list ap;
  va_start(ap, flags);
  const int fd = openWith("open64", path, flags, ap);
  va_end(ap);
  return fd;
}
