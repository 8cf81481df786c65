// The Windows body of file_system.h: the W functions, with every path
// converted from UTF-8 by file_system_path.h.

#include <windows.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "error.h"
#include "file_system.h"
#include "file_system_path.h"
#include "os_error.h"
#include "windows_error_codes.h"

namespace store::fs {
namespace {

// The same sentences the POSIX body gives for the matching errno values.
std::string reason(DWORD err) { return systemErrorText(static_cast<int>(err)); }

[[noreturn]] void fail(const std::string& path, const std::string& action, DWORD err) {
  throw FileError(path, action + "：" + reason(err));
}

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Long paths: the manifest lifts MAX_PATH where the system allows it.
std::wstring w(const std::string& path) { return wide(path); }
// A folder's path: empty is the current folder, as on Linux.
std::wstring folderW(const std::string& folder) { return wide(folder.empty() ? std::string(".") : folder); }

struct Handle {
  HANDLE h = INVALID_HANDLE_VALUE;
  explicit Handle(HANDLE handle) : h(handle) {}
  Handle(const Handle&) = delete;
  Handle& operator=(const Handle&) = delete;
  ~Handle() {
    if (h != INVALID_HANDLE_VALUE) ::CloseHandle(h);
  }
  bool ok() const { return h != INVALID_HANDLE_VALUE; }
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

FileIdentity identityOfHandle(HANDLE h, bool& ok) {
  BY_HANDLE_FILE_INFORMATION info{};
  ok = ::GetFileInformationByHandle(h, &info) != 0;
  return FileIdentity{info.dwVolumeSerialNumber,
                      (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

// Windows Defender and indexers open a new file for a moment: a rename that
// meets them is tried again a few times before it is an error.
template <typename Step>
bool retriedWhileShared(Step&& step) {
  for (int tries = 0;; ++tries) {
    if (step()) return true;
    const DWORD err = ::GetLastError();
    if ((err != ERROR_SHARING_VIOLATION && err != ERROR_ACCESS_DENIED && err != ERROR_LOCK_VIOLATION) || tries >= 10)
      return false;
    ::Sleep(20 + 20 * tries);
    ::SetLastError(err);
  }
}

// Renames the open file h to target through the handle, so the file moved
// is this one whatever happened to its old name.
bool renameHandle(HANDLE h, const std::string& target, bool replace, bool retried = true) {
  const std::wstring name = wide(target);
  const std::size_t bytes = name.size() * sizeof(wchar_t);
  std::string buffer(sizeof(FILE_RENAME_INFO) + bytes, '\0');
  auto* info = reinterpret_cast<FILE_RENAME_INFO*>(buffer.data());
  info->ReplaceIfExists = replace ? TRUE : FALSE;
  info->RootDirectory = nullptr;
  info->FileNameLength = static_cast<DWORD>(bytes);
  std::copy(name.begin(), name.end(), info->FileName);
  auto once = [&] { return ::SetFileInformationByHandle(h, FileRenameInfo, info, static_cast<DWORD>(buffer.size())) != 0; };
  return retried ? retriedWhileShared(once) : once();
}

bool setDeletePending(HANDLE h, bool pending) {
  FILE_DISPOSITION_INFO info{};
  info.DeleteFile = pending ? TRUE : FALSE;
  return ::SetFileInformationByHandle(h, FileDispositionInfo, &info, sizeof info) != 0;
}

std::string environment(const wchar_t* name) {
  const wchar_t* value = ::_wgetenv(name);
  return value ? utf8(value) : std::string();
}

}  // namespace

std::string folderPart(std::string_view path) {
  auto at = path.find_last_of("\\/");
  return at == std::string_view::npos ? std::string() : std::string(path.substr(0, at + 1));
}

std::string namePart(std::string_view path) {
  auto at = path.find_last_of("\\/");
  return std::string(at == std::string_view::npos ? path : path.substr(at + 1));
}

std::string joinPath(std::string_view folder, std::string_view name) {
  std::string path(folder);
  if (!path.empty() && !isSeparator(path.back())) path += kSeparator;
  path += name;
  return path;
}

bool fileExists(const std::string& path) noexcept {
  return ::GetFileAttributesW(w(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

bool removeFile(const std::string& path) noexcept { return ::DeleteFileW(w(path).c_str()) != 0; }

std::optional<FileIdentity> identityOf(const std::string& path) noexcept {
  Handle h(::CreateFileW(w(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING,
                         FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!h.ok()) return std::nullopt;
  bool ok = false;
  FileIdentity id = identityOfHandle(h.h, ok);
  if (!ok) return std::nullopt;
  return id;
}

// Windows' own choice (TMP, TEMP, the user's profile); TMPDIR is not a
// Windows variable, and under Wine it is Wine's own.
std::string temporaryFolder() {
  wchar_t buffer[MAX_PATH + 2];
  const DWORD n = ::GetTempPathW(MAX_PATH + 2, buffer);
  if (n == 0 || n > MAX_PATH + 1) return ".";
  return utf8(std::wstring_view(buffer, n));
}

std::string executablePath() {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return {};
    if (n < buffer.size()) return utf8(std::wstring_view(buffer.data(), n));
    buffer.resize(buffer.size() * 2);
  }
}

// Windows has no file size limit of a process, nor a signal for one.
void failWritesPastSizeLimit() noexcept {}

bool isOwnFolder(const std::string& path) noexcept {
  const DWORD attributes = ::GetFileAttributesW(w(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool folderRefusesWriting(const std::string& folder) noexcept {
  // Rights on Windows are lists an access check would have to read: making a
  // scratch file is the one sure answer. It goes with its handle.
  const DWORD attributes = ::GetFileAttributesW(folderW(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return false;
  std::random_device entropy;
  const std::string probe = joinPath(folder, ".txt2dbf-" + std::to_string(entropy()) + ".probe");
  Handle h(::CreateFileW(w(probe).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr));
  if (h.ok()) return false;
  const DWORD err = ::GetLastError();
  return err == ERROR_ACCESS_DENIED || err == ERROR_WRITE_PROTECT;
}

std::string userStateFolder(std::string_view program) {
  // %LOCALAPPDATA%: this user's, not roaming, and closed to other users.
  std::string base;
  PWSTR known = nullptr;
  if (::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_CREATE, nullptr, &known) == S_OK) base = utf8(known);
  ::CoTaskMemFree(known);
  if (base.empty()) base = environment(L"LOCALAPPDATA");
  if (base.empty()) return {};
  const std::string folder = joinPath(base, program);
  if (!::CreateDirectoryW(w(folder).c_str(), nullptr) && ::GetLastError() != ERROR_ALREADY_EXISTS) return {};
  const DWORD attributes = ::GetFileAttributesW(w(folder).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) return {};
  return folder + kSeparator;
}

std::string makePrivateFolder(const std::string& parent, std::string_view prefix, const std::string& action) {
  // A folder inherits its parent's rights: the user's own temporary folder
  // is closed to other users already.
  std::random_device entropy;
  for (int tries = 0; tries < 100; ++tries) {
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "%06x", entropy() & 0xFFFFFFu);
    const std::string folder = joinPath(parent.empty() ? "." : parent, std::string(prefix) + suffix);
    if (::CreateDirectoryW(w(folder).c_str(), nullptr)) return folder + kSeparator;
    if (::GetLastError() != ERROR_ALREADY_EXISTS) fail(parent, action, ::GetLastError());
  }
  fail(parent, action, ERROR_ALREADY_EXISTS);
}

bool isDiskFull(int systemError) noexcept {
  const auto err = static_cast<DWORD>(systemError);
  return err == ERROR_DISK_FULL || err == ERROR_HANDLE_DISK_FULL || err == ERROR_DISK_QUOTA_EXCEEDED;
}
bool isFileTooLarge(int systemError) noexcept { return static_cast<DWORD>(systemError) == ERROR_FILE_TOO_LARGE; }

File File::openForReading(const std::string& path) {
  const DWORD attributes = ::GetFileAttributesW(w(path).c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
    fail(path, "无法打开", ERROR_DIRECTORY_NOT_SUPPORTED);
  // Others may go on writing and renaming it, as on Linux: a source that
  // changes between the two passes is found by its size and identity.
  HANDLE h = ::CreateFileW(w(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                           FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
  if (h == INVALID_HANDLE_VALUE) fail(path, "无法打开", ::GetLastError());
  return File(h, path);
}

File::File(File&& other) noexcept : fd_(other.fd_), path_(std::move(other.path_)) { other.fd_ = kClosed; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ != kClosed) ::CloseHandle(fd_);
    fd_ = other.fd_;
    path_ = std::move(other.path_);
    other.fd_ = kClosed;
  }
  return *this;
}

File::~File() {
  if (fd_ != kClosed) ::CloseHandle(fd_);
}

namespace {

constexpr DWORD kMaxChunk = 1u << 30;

DWORD chunk(std::size_t size) { return size > kMaxChunk ? kMaxChunk : static_cast<DWORD>(size); }

OVERLAPPED at(std::int64_t offset) {
  OVERLAPPED o{};
  o.Offset = static_cast<DWORD>(static_cast<std::uint64_t>(offset) & 0xFFFFFFFFu);
  o.OffsetHigh = static_cast<DWORD>(static_cast<std::uint64_t>(offset) >> 32);
  return o;
}

}  // namespace

std::size_t File::read(void* buffer, std::size_t size) {
  DWORD n = 0;
  if (!::ReadFile(fd_, buffer, chunk(size), &n, nullptr)) fail(path_, "读取失败", ::GetLastError());
  return n;
}

std::size_t File::readAt(void* buffer, std::size_t size, std::int64_t offset) {
  // With an offset ReadFile leaves nothing shared between the threads that
  // read their own parts; the position it moves is used by read() alone,
  // which no one mixes with readAt().
  OVERLAPPED o = at(offset);
  DWORD n = 0;
  if (!::ReadFile(fd_, buffer, chunk(size), &n, &o)) {
    const DWORD err = ::GetLastError();
    if (err == ERROR_HANDLE_EOF) return 0;
    fail(path_, "读取失败", err);
  }
  return n;
}

void File::writeWhole(const void* data, std::size_t size, std::int64_t offset) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD n = 0;
    OVERLAPPED o = at(offset < 0 ? 0 : offset);
    if (!::WriteFile(fd_, p, chunk(size), &n, offset < 0 ? nullptr : &o)) fail(path_, "写入失败", ::GetLastError());
    if (n == 0) fail(path_, "写入失败", ERROR_DISK_FULL);
    p += n;
    if (offset >= 0) offset += n;
    size -= n;
  }
}

void File::writeAll(const void* data, std::size_t size) { writeWhole(data, size, -1); }

void File::writeAllAt(const void* data, std::size_t size, std::int64_t offset) { writeWhole(data, size, offset); }

void File::seek(std::int64_t offset) {
  LARGE_INTEGER to{};
  to.QuadPart = offset;
  if (!::SetFilePointerEx(fd_, to, nullptr, FILE_BEGIN)) fail(path_, "定位失败", ::GetLastError());
}

void File::sync() {
  if (!::FlushFileBuffers(fd_)) fail(path_, "写入磁盘失败", ::GetLastError());
}

void File::syncData() { sync(); }

void File::startWriteback(std::int64_t, std::int64_t) noexcept {}

FileIdentity File::identity() const {
  bool ok = false;
  FileIdentity id = identityOfHandle(fd_, ok);
  if (!ok) fail(path_, "无法读取文件信息", ::GetLastError());
  return id;
}

std::int64_t File::size() const {
  LARGE_INTEGER size{};
  if (!::GetFileSizeEx(fd_, &size)) fail(path_, "无法读取文件信息", ::GetLastError());
  return size.QuadPart;
}

// The file is made under a hidden name and marked for deletion at once: the
// system deletes it when its last handle closes, however the process ends
// (killed, crashed), until placing takes the mark off just before the
// rename gives it its name.
TemporaryFile::TemporaryFile(const std::string& folder, std::string_view name) : folder_(folder) {
  const std::string shown = joinPath(folder, name);
  std::random_device entropy;
  std::mt19937_64 rng((static_cast<std::uint64_t>(entropy()) << 32) ^ entropy() ^ ::GetCurrentProcessId());
  for (int tries = 0; tries < 100; ++tries) {
    char suffix[32];
    std::snprintf(suffix, sizeof suffix, ".%016llx.tmp", static_cast<unsigned long long>(rng()));
    std::string hiddenName = ".";
    hiddenName.append(name).append(suffix);
    const std::string hidden = joinPath(folder, hiddenName);
    HANDLE h = ::CreateFileW(w(hidden).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, FILE_SHARE_READ | FILE_SHARE_DELETE,
                             nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = ::GetLastError();
      if (err == ERROR_FILE_EXISTS || err == ERROR_ALREADY_EXISTS) continue;
      fail(shown, "无法在目标文件夹中创建文件", err);
    }
    file_ = File(h, shown);
    if (!setDeletePending(h, true)) {
      const DWORD err = ::GetLastError();
      file_ = File();
      ::DeleteFileW(w(hidden).c_str());
      fail(shown, "无法在目标文件夹中创建文件", err);
    }
    return;
  }
  fail(shown, "无法在目标文件夹中创建文件", ERROR_FILE_EXISTS);
}

// The file is still marked unless it was placed: closing it deletes it.
TemporaryFile::~TemporaryFile() = default;

namespace {

// Gives the marked file the name: false when the name exists (and replace is
// false), the file then still marked.
//
// A new name is given while the mark is still on, and the mark taken off
// after: ended between the two, the file goes with its handle under its new
// name, and the folder is as it was. A system that will not rename a file
// marked for deletion cannot go that way: the mark comes off first, and an
// end between the two leaves the hidden file.
bool place(HANDLE h, const std::string& name) {
  if (renameHandle(h, name, false, false)) {  // any refusal is tried again below
    if (!setDeletePending(h, false)) fail(name, "无法写入", ::GetLastError());
    return true;
  }
  if (const DWORD err = ::GetLastError(); err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return false;
  if (!setDeletePending(h, false)) fail(name, "无法写入", ::GetLastError());
  if (renameHandle(h, name, false)) return true;
  const DWORD err = ::GetLastError();
  setDeletePending(h, true);
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return false;
  fail(name, "无法写入", err);
}

}  // namespace

bool TemporaryFile::linkAs(const std::string& name) { return place(file_.fd_, name); }

void TemporaryFile::sealed(bool durable) {
  (void)durable;  // NTFS journals the rename; a folder cannot be flushed
  committed_ = true;
  file_ = File();
}

void TemporaryFile::commitNoReplace(const std::string& target) { placeNoReplace(target); }

File TemporaryFile::placeNoReplace(const std::string& target, bool durable) {
  if (durable) file_.sync();
  if (!linkAs(target)) fail(target, "无法写入", ERROR_FILE_EXISTS);
  File kept(std::move(file_));
  kept.path_ = target;
  sealed(durable);
  return kept;
}

namespace {

bool tryLockByte(HANDLE h, std::int64_t byte, bool exclusive) {
  OVERLAPPED o = at(byte);
  const DWORD flags = LOCKFILE_FAIL_IMMEDIATELY | (exclusive ? LOCKFILE_EXCLUSIVE_LOCK : 0);
  return ::LockFileEx(h, flags, 0, 1, 0, &o) != 0;
}

void unlockByte(HANDLE h, std::int64_t byte) {
  OVERLAPPED o = at(byte);
  ::UnlockFileEx(h, 0, 1, 0, &o);
}

}  // namespace

HeldFile HeldFile::createNew(const std::string& path, std::int64_t lockByte) {
  if (fileExists(path)) fail(path, "无法创建", ERROR_FILE_EXISTS);
  // No DELETE access: SQLite opens the file without FILE_SHARE_DELETE, and
  // would be refused. Shared for deleting, so a failed start can remove it.
  HANDLE h = ::CreateFileW(w(path).c_str(), GENERIC_READ | GENERIC_WRITE, kShareAll, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) fail(path, "无法创建", ::GetLastError());
  File file(h, path);
  // Held at once: another window's removeUnlessHeld tries the same byte.
  if (!tryLockByte(h, lockByte, true)) {
    const DWORD err = ::GetLastError();
    file = File();
    ::DeleteFileW(w(path).c_str());
    if (err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION)
      throw FileError(path, "无法创建：这个文件夹所在的文件系统不支持文件锁（" + reason(err) +
                                "），无法保证工作数据库只由一个窗口使用；请把程序放在本机磁盘上");
    fail(path, "无法创建", err);
  }
  const FileIdentity identity = file.identity();
  return HeldFile(std::move(file), identity);
}

void removeUnlessHeld(const std::string& path, std::int64_t lockByte) noexcept {
  // The lock is tried through a handle without DELETE access: SQLite opens
  // the file without sharing deletion, and a live run's connection opened
  // while such a handle is open would be refused (and fall back to reading
  // only, so its next write fails).
  Handle probe(::CreateFileW(w(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                             FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  // Not to be opened (another user's, or open without sharing): left alone.
  if (!probe.ok()) return;
  if (!tryLockByte(probe.h, lockByte, false)) {
    const DWORD err = ::GetLastError();
    if (err != ERROR_NOT_SUPPORTED && err != ERROR_INVALID_FUNCTION) return;  // held
  }
  // Held by no one: deleted through a handle to the very file whose lock was
  // tried, never one that took its name meanwhile. A holder that takes it
  // now has opened it for SQLite, which refuses this handle.
  Handle h(::CreateFileW(w(path).c_str(), DELETE, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT,
                         nullptr));
  if (h.ok()) {
    bool triedOk = false, ok = false;
    const FileIdentity tried = identityOfHandle(probe.h, triedOk);
    if (identityOfHandle(h.h, ok) == tried && ok && triedOk) setDeletePending(h.h, true);
  }
  unlockByte(probe.h, lockByte);
}

bool renameNoReplace(const std::string& from, const std::string& to) {
  if (retriedWhileShared([&] { return ::MoveFileExW(w(from).c_str(), w(to).c_str(), 0) != 0; })) return true;
  const DWORD err = ::GetLastError();
  if (err == ERROR_ALREADY_EXISTS || err == ERROR_FILE_EXISTS) return false;
  fail(to, "无法写入", err);
}

void renameOver(const std::string& from, const std::string& to) {
  if (!retriedWhileShared([&] {
        return ::MoveFileExW(w(from).c_str(), w(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
      }))
    fail(to, "无法写入", ::GetLastError());
}

namespace {

// Windows's locks are mandatory: the byte locked lies far past any note, so
// the holder's own reads and writes never meet it.
constexpr std::int64_t kNameLockByte = std::int64_t{1} << 40;
// A file whose holder has just removed it cannot be opened (its deletion is
// pending) until the holder's handle closes: so many tenths of a second.
constexpr int kPendingDeleteTries = 50;

}  // namespace

NameLock NameLock::take(const std::string& path, const std::function<void()>& waiting) {
  for (int refused = 0;;) {
    HANDLE h = ::CreateFileW(w(path).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE, kShareAll, nullptr, OPEN_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
      const DWORD err = ::GetLastError();
      if (err != ERROR_ACCESS_DENIED || ++refused >= kPendingDeleteTries) fail(path, "无法创建", err);
    } else {
      File file(h, path);
      if (tryLockByte(h, kNameLockByte, true)) {
        // A holder removes the file before letting go: only a lock on the
        // file the name still names is the lock.
        bool ok = false;
        const FileIdentity mine = identityOfHandle(h, ok);
        if (ok && identityOf(path) == mine) return NameLock(std::move(file));
        continue;
      }
      const DWORD err = ::GetLastError();
      // Where the file system keeps no locks the note is still kept.
      if (err == ERROR_NOT_SUPPORTED || err == ERROR_INVALID_FUNCTION) return NameLock(std::move(file));
      if (err != ERROR_LOCK_VIOLATION && err != ERROR_IO_PENDING) fail(path, "无法锁定", err);
    }
    if (waiting) waiting();
    ::Sleep(100);
  }
}

NameLock::~NameLock() {
  if (!file_.isOpen()) return;
  // Removed while still held; the name goes when the handle closes.
  if (empty_) setDeletePending(file_.fd_, true);
}

void NameLock::writeNote(std::string_view note) {
  FILE_END_OF_FILE_INFO end{};
  if (!::SetFileInformationByHandle(file_.fd_, FileEndOfFileInfo, &end, sizeof end))
    fail(file_.path(), "写入失败", ::GetLastError());
  empty_ = note.empty();
  if (empty_) return;
  file_.writeAllAt(note.data(), note.size(), 0);
  file_.syncData();
}

// NTFS journals its folders' entries; a folder cannot be flushed without
// administrator rights.
void syncFolder(const std::string&) noexcept {}

}  // namespace store::fs
