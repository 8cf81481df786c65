#pragma once
// The few platform calls the engine makes. A Windows build replaces this
// file's .cpp and the separator; nothing else in the engine touches the OS.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace store::fs {

// The separator that ends a folder part. Windows takes "/" as well, and
// folderPart and namePart accept both there.
#ifdef _WIN32
inline constexpr char kSeparator = '\\';
#else
inline constexpr char kSeparator = '/';
#endif

// Everything up to and including the last separator; empty when there is none.
std::string folderPart(std::string_view path);
// Everything after the last separator.
std::string namePart(std::string_view path);
// folder + name, with one separator between them when the folder lacks one.
std::string joinPath(std::string_view folder, std::string_view name);

bool fileExists(const std::string& path) noexcept;
// Deletes a file; false when it could not (missing, no right). Never throws.
bool removeFile(const std::string& path) noexcept;
// The folder for scratch files: TMPDIR when set, otherwise the system's
// (on Windows always the system's: TMP, TEMP).
std::string temporaryFolder();
// The full path of the running program.
std::string executablePath();
// A write past the process's file size limit (ulimit -f) fails with an
// error naming the file, instead of the system ending the process without a
// word (SIGXFSZ). For a program's start.
void failWritesPastSizeLimit() noexcept;
// True when the folder exists and this user may not make files in it (no
// right, a read-only file system). A missing folder is not refused here: it
// fails where a file is made in it, naming the file.
bool folderRefusesWriting(const std::string& folder) noexcept;
// This user's own folder for the state of the program named: under
// $XDG_STATE_HOME when that is an absolute path, otherwise under
// ~/.local/state. Missing folders on the way are made with mode 0700, as
// only this user is to read them. On Windows under %LOCALAPPDATA%, which
// only this user may open. Ends with a separator; empty when it cannot be
// made or is not a folder.
std::string userStateFolder(std::string_view program);

// Makes a new folder in parent that only this user may open, named prefix
// and a part no other folder there has; its path with a trailing separator.
// An error naming parent, action first, when it cannot be made.
std::string makePrivateFolder(const std::string& parent, std::string_view prefix, const std::string& action);

// True when path is a folder of this user's own, not a link to one (on
// Windows, where the user's temporary folder is closed to others already: a
// folder that is not a reparse point).
bool isOwnFolder(const std::string& path) noexcept;

// What a system error number means, as SQLite hands it on (errno; on
// Windows GetLastError()'s code): no room on the disk or in the quota, or
// a file past the largest size allowed.
bool isDiskFull(int systemError) noexcept;
bool isFileTooLarge(int systemError) noexcept;

// Which file a path names: its device and inode. Two paths, or one path at
// two moments, name the same file when these are equal.
struct FileIdentity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
// The file the path names now (a link is not followed); nullopt when none.
std::optional<FileIdentity> identityOf(const std::string& path) noexcept;

// A file open for reading or writing, closed by its destructor.
class File {
 public:
  File() = default;
  // Opens an existing file for reading; an error naming the file otherwise.
  static File openForReading(const std::string& path);
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  // Reads up to size bytes; 0 at the end of the file.
  std::size_t read(void* buffer, std::size_t size);
  // Reads up to size bytes from an absolute offset, leaving the file's
  // position alone, so several threads can read their own parts at once.
  std::size_t readAt(void* buffer, std::size_t size, std::int64_t offset);
  // Writes everything or throws (a full disk is an error, never a short file).
  void writeAll(const void* data, std::size_t size);
  void writeAllAt(const void* data, std::size_t size, std::int64_t offset);
  void seek(std::int64_t offset);
  void sync();
  // Flushes the file's data to the disk, and of its metadata only what reading
  // the data back needs (its size); the same errors as sync().
  void syncData();
  // Asks the system to start writing bytes [offset, offset + size) to the
  // disk now, without waiting: the sync() that ends an output then waits only
  // for what was written last, not for the whole file. A hint only; where it
  // is not known it does nothing, and sync() still reports any failure.
  void startWriteback(std::int64_t offset, std::int64_t size) noexcept;
  std::int64_t size() const;
  bool isOpen() const noexcept { return fd_ != kClosed; }
  const std::string& path() const noexcept { return path_; }
  FileIdentity identity() const;

 private:
#ifdef _WIN32
  using Descriptor = void*;  // a HANDLE
  static constexpr Descriptor kClosed = nullptr;
#else
  using Descriptor = int;
  static constexpr Descriptor kClosed = -1;
#endif
  File(Descriptor fd, std::string path) : fd_(fd), path_(std::move(path)) {}
  void writeWhole(const void* data, std::size_t size, std::int64_t offset);
  friend class TemporaryFile;
  friend class HeldFile;
  friend class NameLock;
  Descriptor fd_ = kClosed;
  std::string path_;
};

// A new file in a given folder that has no name until it is moved into place:
// a process killed while writing it (SIGKILL, power loss) leaves nothing
// behind, and a failed write nothing either. Where the folder's file system
// cannot make unnamed files (FAT, exFAT), the file has a unique hidden
// temporary name (".T.dbf.<16 hex digits>.tmp"), removed by the destructor
// unless the file was moved into place, and held (as HeldFile holds) while
// it is open: making one first removes the unheld ones that killed programs
// left in that folder.
// On Windows the file has a hidden name but is marked for deletion until it
// is placed, so the system deletes it with its last handle, however the
// process ends.
class TemporaryFile {
 public:
  // name is the target's own name (e.g. "T.dbf"); errors about the file name
  // folder/name, never a temporary name.
  TemporaryFile(const std::string& folder, std::string_view name);
  TemporaryFile(TemporaryFile&&) noexcept = default;
  TemporaryFile& operator=(TemporaryFile&&) noexcept = default;
  ~TemporaryFile();

  File& file() noexcept { return file_; }
  // The name errors use: folder/name.
  const std::string& path() const noexcept { return file_.path(); }
  // Whether the file has a temporary name (the folder's file system cannot
  // make unnamed files).
  bool named() const noexcept { return !temporaryName_.empty(); }
  // Flushes to disk, then gives the file the target name only if that name is
  // free: an existing target is an error and is left exactly as it was. The
  // folder is flushed too, so the name survives a crash.
  void commitNoReplace(const std::string& target);
  // The same, handing back the file still open under its new name; a scratch
  // file that need not outlive a crash skips the two flushes (durable false).
  File placeNoReplace(const std::string& target, bool durable = true);

 private:
  // Links the unnamed file in under name; false when name exists.
  bool linkAs(const std::string& name);
  void sealed(bool durable = true);

  File file_;
  std::string folder_;
  std::string temporaryName_;  // empty: unnamed
  bool committed_ = false;
};

// A file this program holds: an exclusive advisory lock on one byte of it,
// taken through an open file description of its own (an OFD lock), so that
// closing other descriptors of the same file (a database engine's) never
// releases it, and a lock on another byte (the engine's own) never meets it.
// The lock ends with the owner or with the process: a file held by a program
// that crashed is held by no one.
class HeldFile {
 public:
  // Makes path as a new, empty file that is held before its name appears, so
  // no other program ever sees it unheld. An error naming path when it
  // exists, when the folder cannot take it, or when the folder's file system
  // keeps no locks (ENOLCK, as on an NFS mount whose lock service is down):
  // a file that cannot be held is not made.
  static HeldFile createNew(const std::string& path, std::int64_t lockByte);

  HeldFile(HeldFile&&) noexcept = default;
  HeldFile& operator=(HeldFile&&) noexcept = default;

  const FileIdentity& identity() const noexcept { return identity_; }
  const std::string& path() const noexcept { return file_.path(); }

 private:
  HeldFile(File file, FileIdentity identity) : file_(std::move(file)), identity_(identity) {}
  File file_;  // its lock lives as long as this descriptor
  FileIdentity identity_;
};

// Deletes path unless a live program holds it (HeldFile with the same lock
// byte); a held file is left alone, quietly. Where the file system keeps no
// locks, no program can hold it, and it is deleted. Never throws.
void removeUnlessHeld(const std::string& path, std::int64_t lockByte) noexcept;

// Moves from onto to only if to does not exist; false when to exists.
// Other failures throw. Where the file system has neither a rename that
// refuses to replace nor hard links (exFAT through FUSE), to is claimed by
// making it as a new empty file, and from then moved over that claim: a
// process killed between the two leaves an empty file under to, never a
// partial one.
bool renameNoReplace(const std::string& from, const std::string& to);
// Moves from onto to in one step, replacing to if it exists: for names only
// this program uses, such as a backup it keeps. Failures throw, naming to.
void renameOver(const std::string& from, const std::string& to);
// Flushes a folder's entries, so a rename into it survives a crash.
void syncFolder(const std::string& folder) noexcept;

// A small file that makes changing a set of names exclusive among the
// programs that take it, and keeps their note of a change in progress: a
// program killed in the middle leaves its note for the next one to read.
class NameLock {
 public:
  // Opens path, making it when missing, and holds it (an OFD lock, as
  // HeldFile's). While another program holds it, waits, calling waiting()
  // about every tenth of a second; waiting may throw to stop waiting. Where
  // the file system keeps no locks the file still keeps the note but
  // excludes no one. An error naming path when it cannot be opened.
  static NameLock take(const std::string& path, const std::function<void()>& waiting);
  NameLock(NameLock&&) noexcept = default;
  NameLock& operator=(NameLock&&) = delete;
  // Removes the file while still holding it when its note is empty;
  // otherwise leaves it, note and all, for the next holder.
  ~NameLock();

  // What the last holder wrote; empty when nothing.
  std::string note() {
    std::string text;
    char buffer[512];
    while (std::size_t n = file_.readAt(buffer, sizeof buffer, static_cast<std::int64_t>(text.size())))
      text.append(buffer, n);
    return text;
  }
  // Replaces the note; one that is not empty is on the disk when this returns.
  void writeNote(std::string_view note);

 private:
  explicit NameLock(File file) : file_(std::move(file)) {}
  File file_;
  bool empty_ = true;
};

}  // namespace store::fs
