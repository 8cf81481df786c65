#include "file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <thread>

#include "error.h"
#include "os_error.h"
#include "support/test_stops.h"

namespace store::fs {
namespace {

std::string reason(int err) { return errnoText(err); }

[[noreturn]] void fail(const std::string& path, const std::string& action, int err) {
  throw FileError(path, action + "：" + reason(err));
}

}  // namespace

std::string folderPart(std::string_view path) {
  auto at = path.find_last_of(kSeparator);
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string namePart(std::string_view path) {
  auto at = path.find_last_of(kSeparator);
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && path.back() != kSeparator) path += kSeparator;
  path += name;
  return path;
}

bool fileExists(const std::string& path) noexcept {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0;
}

bool removeFile(const std::string& path) noexcept { return ::unlink(path.c_str()) == 0; }

std::optional<FileIdentity> identityOf(const std::string& path) noexcept {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::string temporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  if (dir && *dir) return dir;
  return "/tmp";
}

std::string executablePath() {
  std::array<char, 4096> buffer{};
  ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

void failWritesPastSizeLimit() noexcept { ::signal(SIGXFSZ, SIG_IGN); }

bool folderRefusesWriting(const std::string& folder) noexcept {
  // The effective rights decide whether a file can be made, as they do for open().
  if (::faccessat(AT_FDCWD, folder.empty() ? "." : folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return false;
  return errno == EACCES || errno == EPERM || errno == EROFS;
}

namespace {

std::string homeFolder() {
  const char* home = std::getenv("HOME");
  if (home && *home == '/') return home;
  const passwd* pw = ::getpwuid(::geteuid());
  if (pw && pw->pw_dir && *pw->pw_dir == '/') return pw->pw_dir;
  return {};
}

// Makes every missing folder of an absolute path with mode 0700 (whatever the
// umask); true when the path is a folder at the end.
bool makeFolders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at < path.size() && path[at] != kSeparator) continue;
    if (path[at - 1] == kSeparator) continue;  // "//" or a trailing separator
    std::string part = path.substr(0, at);
    if (::mkdir(part.c_str(), 0700) == 0)
      ::chmod(part.c_str(), 0700);
    else if (errno != EEXIST)
      return false;
  }
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string userStateFolder(std::string_view program) {
  std::string base;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state && *state == kSeparator) {
    base = state;
  } else {
    std::string home = homeFolder();
    if (home.empty()) return {};
    base = joinPath(joinPath(home, ".local"), "state");
  }
  std::string folder = joinPath(base, program);
  if (!makeFolders(folder)) return {};
  return folder + kSeparator;
}

std::string makePrivateFolder(const std::string& parent, std::string_view prefix, const std::string& action) {
  std::string pattern = joinPath(parent.empty() ? "." : parent, prefix) + "XXXXXX";
  // mkdtemp picks a free name and makes the folder 0700 in one step.
  if (!::mkdtemp(pattern.data())) fail(parent, action, errno);
  return pattern + kSeparator;
}

bool isOwnFolder(const std::string& path) noexcept {
  struct stat st{};
  return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid();
}

bool isDiskFull(int systemError) noexcept { return systemError == ENOSPC || systemError == EDQUOT; }
bool isFileTooLarge(int systemError) noexcept { return systemError == EFBIG; }

File File::openForReading(const std::string& path) {
  // Not blocking: opening a named pipe would wait for a writer before the
  // check below could refuse it.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) fail(path, "无法打开", errno);
  File file(fd, path);
  struct stat st{};
  if (::fstat(fd, &st) != 0) fail(path, "无法读取文件信息", errno);
  if (S_ISDIR(st.st_mode)) fail(path, "无法打开", EISDIR);
  // A pipe, a device or a socket has no end to wait for, or never ends
  // (/dev/zero), and cannot be read twice as a conversion reads its source.
  if (!S_ISREG(st.st_mode)) throw FileError(path, "无法读取：不是普通文件（而是管道、设备或套接字）");
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return file;
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t File::read(void* buffer, std::size_t size) {
  for (;;) {
    ssize_t n = ::read(fd_, buffer, size);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) fail(path_, "读取失败", errno);
  }
}

std::size_t File::readAt(void* buffer, std::size_t size, std::int64_t offset) {
  for (;;) {
    ssize_t n = ::pread(fd_, buffer, size, offset);
    if (n >= 0) return static_cast<std::size_t>(n);
    if (errno != EINTR) fail(path_, "读取失败", errno);
  }
}

// Every byte or an error: a short write goes on where it stopped, an
// interrupted one is tried again. offset < 0: at the file's position.
void File::writeWhole(const void* data, std::size_t size, std::int64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    ssize_t n = offset < 0 ? ::write(fd_, p, size) : ::pwrite(fd_, p, size, offset);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(path_, "写入失败", errno);
    }
    if (n == 0) fail(path_, "写入失败", ENOSPC);
    p += n;
    if (offset >= 0) offset += n;
    size -= static_cast<std::size_t>(n);
  }
}

void File::writeAll(const void* data, std::size_t size) { writeWhole(data, size, -1); }

void File::writeAllAt(const void* data, std::size_t size, std::int64_t offset) { writeWhole(data, size, offset); }

void File::seek(std::int64_t offset) {
  if (::lseek(fd_, offset, SEEK_SET) < 0) fail(path_, "定位失败", errno);
}

void File::sync() {
  if (::fsync(fd_) != 0) fail(path_, "写入磁盘失败", errno);
}

void File::syncData() {
  if (::fdatasync(fd_) != 0) fail(path_, "写入磁盘失败", errno);
}

void File::startWriteback(std::int64_t offset, std::int64_t size) noexcept {
#ifdef SYNC_FILE_RANGE_WRITE
  ::sync_file_range(fd_, offset, size, SYNC_FILE_RANGE_WRITE);
#else
  (void)offset;
  (void)size;
#endif
}

FileIdentity File::identity() const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) fail(path_, "无法读取文件信息", errno);
  return FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

std::int64_t File::size() const {
  struct stat st{};
  if (::fstat(fd_, &st) != 0) fail(path_, "无法读取文件信息", errno);
  return st.st_size;
}

namespace {

// Errors that mean the file system keeps no locks at all, rather than that
// someone holds this one.
bool noLocksHere(int err) { return err == ENOLCK || err == EOPNOTSUPP || err == EINVAL || err == ENOSYS; }

int tryLock(int fd, short type, std::int64_t byte) {
  struct flock lock{};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = static_cast<off_t>(byte);
  lock.l_len = 1;
  lock.l_pid = 0;  // the kernel wants 0 for OFD locks
  for (;;) {
    if (::fcntl(fd, F_OFD_SETLK, &lock) == 0) return 0;
    if (errno != EINTR) return errno;
  }
}

// A name in folder no other file has, hidden from ordinary listings.
template <typename Try>
std::string uniqueHiddenName(const std::string& folder, std::string_view name, Try&& attempt) {
  std::random_device entropy;
  std::mt19937_64 rng((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy() ^
                      static_cast<std::uint64_t>(::getpid()));
  for (int tries = 0; tries < 100; ++tries) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
    std::string path = joinPath(folder, "." + std::string(name) + suffix);
    if (attempt(path)) return path;
    if (errno != EEXIST) fail(joinPath(folder, name), "无法在目标文件夹中创建文件", errno);
  }
  fail(joinPath(folder, name), "无法在目标文件夹中创建文件", EEXIST);
}

// Whether path still names the file open as fd: not when it was removed or
// replaced meanwhile.
bool stillNamed(int fd, const std::string& path) {
  struct stat opened{};
  return ::fstat(fd, &opened) == 0 &&
         identityOf(path) == FileIdentity{static_cast<std::uint64_t>(opened.st_dev),
                                          static_cast<std::uint64_t>(opened.st_ino)};
}

// The byte a named temporary file is held by while it is written.
constexpr std::int64_t kTemporaryHoldByte = 0;

// ".NAME.<16 hex digits>.tmp", as uniqueHiddenName makes them.
bool isTemporaryName(std::string_view name) {
  constexpr std::size_t kDigits = 16, kEnd = 4;  // ".tmp"
  if (name.size() < 2 + 1 + kDigits + kEnd || name[0] != '.' || name.substr(name.size() - kEnd) != ".tmp")
    return false;
  const std::size_t digits = name.size() - kEnd - kDigits;
  if (name[digits - 1] != '.') return false;
  for (std::size_t i = digits; i < digits + kDigits; ++i)
    if (!std::isxdigit(static_cast<unsigned char>(name[i]))) return false;
  return true;
}

// Removes the temporary files in folder that no live program holds: those a
// killed program left. One whose holding cannot be told (a file system
// without locks) is left alone, as it may be another program's.
void removeLeftoverTemporaries(const std::string& folder) noexcept {
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return;
  while (const dirent* entry = ::readdir(dir)) {
    if (!isTemporaryName(entry->d_name)) continue;
    const std::string path = joinPath(folder, entry->d_name);
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) continue;
    if (tryLock(fd, F_RDLCK, kTemporaryHoldByte) == 0 && stillNamed(fd, path)) ::unlink(path.c_str());
    ::close(fd);
  }
  ::closedir(dir);
}

// Holds a temporary file just made under path; false when another program's
// cleaning got to it first (it holds it, or removed the name meanwhile).
bool holdTemporary(int fd, const std::string& path) {
  const int err = tryLock(fd, F_WRLCK, kTemporaryHoldByte);
  return (err == 0 || noLocksHere(err)) && stillNamed(fd, path);
}

}  // namespace

TemporaryFile::TemporaryFile(const std::string& folder, std::string_view name) : folder_(folder) {
  const std::string shown = joinPath(folder, name);
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0644);
  if (fd >= 0) {
    file_ = File(fd, shown);
    return;
  }
  // EOPNOTSUPP: this file system has no unnamed files; EISDIR, EINVAL: this kernel has none.
  if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) fail(shown, "无法在目标文件夹中创建文件", errno);
  removeLeftoverTemporaries(folder);
  temporaryName_ = uniqueHiddenName(folder, name, [&](const std::string& path) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    if (holdTemporary(fd, path)) return true;
    // Another run's cleaning took it for a leftover: that name is left to it.
    ::close(fd);
    errno = EEXIST;
    return false;
  });
  file_ = File(fd, shown);
}

TemporaryFile::~TemporaryFile() {
  if (!committed_ && named()) ::unlink(temporaryName_.c_str());
}

bool TemporaryFile::linkAs(const std::string& name) {
  // Naming the open file through /proc needs no privilege; AT_EMPTY_PATH is
  // the way when /proc is not mounted, but it wants CAP_DAC_READ_SEARCH.
  const std::string self = "/proc/self/fd/" + std::to_string(file_.fd_);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return false;
  if (errno == ENOENT && ::linkat(file_.fd_, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  fail(name, "无法写入", errno);
}

void TemporaryFile::sealed(bool durable) {
  committed_ = true;
  file_ = File();
  if (durable) syncFolder(folder_);
}

void TemporaryFile::commitNoReplace(const std::string& target) { placeNoReplace(target); }

File TemporaryFile::placeNoReplace(const std::string& target, bool durable) {
  if (durable) file_.sync();
  const bool placed = named() ? renameNoReplace(temporaryName_, target) : linkAs(target);
  if (!placed) fail(target, "无法写入", EEXIST);
  File kept(std::move(file_));
  kept.path_ = target;
  sealed(durable);
  return kept;
}

HeldFile HeldFile::createNew(const std::string& path, std::int64_t lockByte) {
  // The usual refusal in the usual words; the placing below refuses a file
  // that appears meanwhile all the same.
  if (fileExists(path)) fail(path, "无法创建", EEXIST);
  TemporaryFile made(folderPart(path), namePart(path));
  if (int err = tryLock(made.file().fd_, F_WRLCK, lockByte); err != 0) {
    if (noLocksHere(err))
      throw FileError(path, "无法创建：这个文件夹所在的文件系统不支持文件锁（" + errnoName(err) +
                                "），无法保证工作数据库只由一个窗口使用；请把程序放在本机磁盘上");
    fail(path, "无法创建", err);
  }
  File file = made.placeNoReplace(path, false);  // the working database is scratch
  const FileIdentity identity = file.identity();
  return HeldFile(std::move(file), identity);
}

void removeUnlessHeld(const std::string& path, std::int64_t lockByte) noexcept {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) {
    // A file this user may not read could be held by another user's window:
    // left alone. A link, a missing file and the like are not held by anyone.
    if (errno != ENOENT && errno != EACCES && errno != EPERM) ::unlink(path.c_str());
    return;
  }
  const int err = tryLock(fd, F_RDLCK, lockByte);
  const bool same = stillNamed(fd, path);
  // Held: left alone. Otherwise removed, but only while the path still names
  // the file whose lock was tried, never one that took its place meanwhile.
  if ((err == 0 || noLocksHere(err)) && same) ::unlink(path.c_str());
  ::close(fd);
}

namespace {

// The name made as a new empty file refuses an existing one as a no-replace
// rename would; the rename then replaces only that claim.
bool claimThenRename(const std::string& from, const std::string& to) {
  int fd = ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) {
    if (errno == EEXIST) return false;
    fail(to, "无法写入", errno);
  }
  ::close(fd);
  stopHereInTests("claimed");
  if (::rename(from.c_str(), to.c_str()) != 0) {
    const int err = errno;
    ::unlink(to.c_str());
    fail(to, "无法写入", err);
  }
  return true;
}

}  // namespace

bool renameNoReplace(const std::string& from, const std::string& to) {
#ifdef SYS_renameat2
  constexpr unsigned kNoReplace = 1;  // RENAME_NOREPLACE
  if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), kNoReplace) == 0)
    return true;
  if (errno == EEXIST) return false;
  if (errno != EINVAL && errno != ENOSYS) fail(to, "无法写入", errno);
#endif
  // Without renameat2 support a hard link is the atomic no-replace step.
  if (::link(from.c_str(), to.c_str()) != 0) {
    if (errno == EEXIST) return false;
    // EPERM, EOPNOTSUPP, EMLINK: this file system has no hard links (FAT, exFAT).
    if (errno != EPERM && errno != EOPNOTSUPP && errno != EMLINK && errno != ENOSYS) fail(to, "无法写入", errno);
    return claimThenRename(from, to);
  }
  ::unlink(from.c_str());
  return true;
}

void renameOver(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) fail(to, "无法写入", errno);
}

void syncFolder(const std::string& folder) noexcept {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

NameLock NameLock::take(const std::string& path, const std::function<void()>& waiting) {
  for (;;) {
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) fail(path, "无法创建", errno);
    File file(fd, path);
    const int err = tryLock(fd, F_WRLCK, 0);
    if (err == 0 || noLocksHere(err)) {
      // A holder removes the file before letting go: only a lock on the file
      // the name still names is the lock.
      if (stillNamed(fd, path)) return NameLock(std::move(file));
      continue;
    }
    if (err != EAGAIN && err != EACCES) fail(path, "无法锁定", err);
    file = File();
    if (waiting) waiting();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

NameLock::~NameLock() {
  if (!file_.isOpen()) return;
  if (empty_) ::unlink(file_.path().c_str());
}

void NameLock::writeNote(std::string_view note) {
  if (::ftruncate(file_.fd_, 0) != 0) fail(file_.path(), "写入失败", errno);
  empty_ = note.empty();
  if (empty_) return;
  file_.writeAllAt(note.data(), note.size(), 0);
  file_.syncData();
}

}  // namespace store::fs
