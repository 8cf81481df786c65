#pragma once
// What an operating system's error means, in the words a message shows: a
// part of a Chinese sentence with the system's own name of the error in
// brackets ("打开的文件过多（EMFILE）"), so a user reads the cause and a
// helper still finds the exact error.

#include <exception>
#include <string>
#include <string_view>

namespace store {

// The causes the program names in its own words. A system's error codes map
// to these (errnoFault for POSIX); codes of another system can map to the
// same sentences.
enum class OsFault {
  TooManyOpenFiles, TooManyOpenFilesInSystem, DiskFull, QuotaFull, FileTooLarge, NoPermission,
  ReadOnlyFileSystem, InputOutput, NoSuchFile, NotAFolder, IsAFolder, NameTooLong, TooManyLinks,
  AcrossFileSystems, Busy, BeingExecuted, OutOfMemory, AlreadyExists, NoLocks, NotSupported, InvalidRequest,
  FolderNotEmpty, NoDevice, StaleFile, TryAgain, Interrupted, InUse, InvalidName, Unknown,
};

// The sentence part of a cause: "磁盘空间不足".
std::string_view faultText(OsFault fault) noexcept;

// A POSIX errno as its cause.
OsFault errnoFault(int err) noexcept;

// The system's own name of a POSIX errno ("ENOSPC"), or its number where
// the system gives none.
std::string errnoName(int err);

// What an exception says to the user: an engine error's own message, and a
// failure of memory or of the system that the standard library reports in
// its English (bad_alloc, system_error, filesystem_error) as its cause in
// Chinese.
std::string userMessage(const std::exception& e);

#ifdef _WIN32
// A Windows error code (GetLastError()) as its cause, and its own name
// ("ERROR_DISK_FULL"), or its number where the table has none.
OsFault windowsErrorFault(unsigned long code) noexcept;
std::string windowsErrorName(unsigned long code);
#endif

// A system's error as the file functions and SQLite hand it on (errno; on
// Windows GetLastError()'s code) as a message shows it:
// "磁盘空间不足（ENOSPC）", "磁盘空间不足（ERROR_DISK_FULL）".
std::string systemErrorText(int code);

// A POSIX errno as a message shows it: "磁盘空间不足（ENOSPC）"; an errno the
// table does not know as "操作系统错误（E...）", never in the system's English.
std::string errnoText(int err);

}  // namespace store
