// Preloaded into a program under test (LD_PRELOAD), this makes every
// fdatasync fail with EIO, as when the disk lost a write it had taken, while
// fsync still succeeds: a lost write is reported to one flush only, so a
// program that flushes early must remember what that flush heard.
#include <errno.h>
#include <unistd.h>

extern "C" int fdatasync(int) {
  errno = EIO;
  return -1;
}
