#include "file_system.h"

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

#include "error.h"

namespace store::fs {
namespace {

std::string reason(int err) {
  switch (err) {
    case ENOENT: return "文件或文件夹不存在";
    case EEXIST: return "文件已存在";
    case EACCES:
    case EPERM: return "没有访问权限";
    case ENOSPC: return "磁盘空间不足";
    case EFBIG: return "文件超过了允许的大小";
    case EDQUOT: return "磁盘配额已满";
    case EROFS: return "文件系统只读";
    case EISDIR: return "这是一个文件夹";
    case ENOTDIR: return "路径中有一项不是文件夹";
    case ENAMETOOLONG: return "文件名太长";
    case EIO: return "输入输出错误";
    case ENOLCK: return "文件系统不提供文件锁";
    default: return std::strerror(err);
  }
}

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

bool isDiskFull(int systemError) noexcept { return systemError == ENOSPC || systemError == EDQUOT; }
bool isFileTooLarge(int systemError) noexcept { return systemError == EFBIG; }

File File::openForReading(const std::string& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) fail(path, "无法打开", errno);
  struct stat st{};
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    fail(path, "无法打开", EISDIR);
  }
  return File(fd, path);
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
  temporaryName_ = uniqueHiddenName(folder, name, [&](const std::string& path) {
    fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    return fd >= 0;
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

void TemporaryFile::commitReplace(const std::string& target) {
  file_.sync();
  if (!named()) {
    if (linkAs(target)) return sealed();
    // rename() is the only step that replaces a file whole, and it needs a
    // name to move from: a hidden one, for the moment between the two calls.
    temporaryName_ = uniqueHiddenName(folder_, namePart(target), [&](const std::string& path) { return linkAs(path); });
  }
  if (::rename(temporaryName_.c_str(), target.c_str()) != 0) fail(target, "无法写入", errno);
  sealed();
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

}  // namespace

HeldFile HeldFile::createNew(const std::string& path, std::int64_t lockByte) {
  // The usual refusal in the usual words; the placing below refuses a file
  // that appears meanwhile all the same.
  if (fileExists(path)) fail(path, "无法创建", EEXIST);
  TemporaryFile made(folderPart(path), namePart(path));
  if (int err = tryLock(made.file().fd_, F_WRLCK, lockByte); err != 0) {
    if (noLocksHere(err))
      throw FileError(path, "无法创建：这个文件夹所在的文件系统不支持文件锁（" + reason(err) +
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
  struct stat opened{};
  const bool same = ::fstat(fd, &opened) == 0 &&
                    identityOf(path) == FileIdentity{static_cast<std::uint64_t>(opened.st_dev),
                                                     static_cast<std::uint64_t>(opened.st_ino)};
  // Held: left alone. Otherwise removed, but only while the path still names
  // the file whose lock was tried, never one that took its place meanwhile.
  if ((err == 0 || noLocksHere(err)) && same) ::unlink(path.c_str());
  ::close(fd);
}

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
    fail(to, "无法写入", errno);
  }
  ::unlink(from.c_str());
  return true;
}

void syncFolder(const std::string& folder) noexcept {
  int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace store::fs
