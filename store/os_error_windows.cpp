// Windows's error codes as the causes POSIX's errno values name, so either
// build tells a user the same thing in the same words.

#include <windows.h>

#include <string>

#include "os_error.h"
#include "windows_error_codes.h"

namespace store {
namespace {

// One row ties a system code to the shared cause and the code's own spelling. The name points at a
// string literal, so nothing here owns memory.
struct Known {
  DWORD code;
  OsFault fault;
  const char* name;
};

// Each identifier is written once and fills two fields: # takes the argument before macro
// expansion, so ERROR_DISK_FULL gives its number as code and the text "ERROR_DISK_FULL" as name.
// Passing the code through a second macro first would put the expanded number into the name.
#define TXT2DBF_CODE(code, fault) {code, OsFault::fault, #code}
constexpr Known kKnown[] = {
    TXT2DBF_CODE(ERROR_FILE_NOT_FOUND, NoSuchFile),
    TXT2DBF_CODE(ERROR_PATH_NOT_FOUND, NoSuchFile),
    TXT2DBF_CODE(ERROR_INVALID_DRIVE, NoSuchFile),
    TXT2DBF_CODE(ERROR_BAD_NETPATH, NoSuchFile),
    TXT2DBF_CODE(ERROR_BAD_NET_NAME, NoSuchFile),
    TXT2DBF_CODE(ERROR_FILE_EXISTS, AlreadyExists),
    TXT2DBF_CODE(ERROR_ALREADY_EXISTS, AlreadyExists),
    TXT2DBF_CODE(ERROR_ACCESS_DENIED, NoPermission),
    TXT2DBF_CODE(ERROR_PRIVILEGE_NOT_HELD, NoPermission),
    TXT2DBF_CODE(ERROR_SHARING_VIOLATION, InUse),
    TXT2DBF_CODE(ERROR_LOCK_VIOLATION, InUse),
    TXT2DBF_CODE(ERROR_USER_MAPPED_FILE, InUse),
    TXT2DBF_CODE(ERROR_DISK_FULL, DiskFull),
    TXT2DBF_CODE(ERROR_HANDLE_DISK_FULL, DiskFull),
    TXT2DBF_CODE(ERROR_DISK_QUOTA_EXCEEDED, QuotaFull),
    TXT2DBF_CODE(ERROR_FILE_TOO_LARGE, FileTooLarge),
    TXT2DBF_CODE(ERROR_WRITE_PROTECT, ReadOnlyFileSystem),
    TXT2DBF_CODE(ERROR_DIRECTORY_NOT_SUPPORTED, IsAFolder),
    TXT2DBF_CODE(ERROR_DIRECTORY, NotAFolder),
    TXT2DBF_CODE(ERROR_FILENAME_EXCED_RANGE, NameTooLong),
    TXT2DBF_CODE(ERROR_BUFFER_OVERFLOW, NameTooLong),
    TXT2DBF_CODE(ERROR_INVALID_NAME, InvalidName),
    TXT2DBF_CODE(ERROR_CRC, InputOutput),
    TXT2DBF_CODE(ERROR_IO_DEVICE, InputOutput),
    TXT2DBF_CODE(ERROR_READ_FAULT, InputOutput),
    TXT2DBF_CODE(ERROR_WRITE_FAULT, InputOutput),
    TXT2DBF_CODE(ERROR_GEN_FAILURE, InputOutput),
    TXT2DBF_CODE(ERROR_NOT_READY, NoDevice),
    TXT2DBF_CODE(ERROR_TOO_MANY_OPEN_FILES, TooManyOpenFiles),
    TXT2DBF_CODE(ERROR_NOT_ENOUGH_MEMORY, OutOfMemory),
    TXT2DBF_CODE(ERROR_OUTOFMEMORY, OutOfMemory),
    TXT2DBF_CODE(ERROR_DIR_NOT_EMPTY, FolderNotEmpty),
    TXT2DBF_CODE(ERROR_NOT_SAME_DEVICE, AcrossFileSystems),
    TXT2DBF_CODE(ERROR_CANT_RESOLVE_FILENAME, TooManyLinks),
    TXT2DBF_CODE(ERROR_NOT_SUPPORTED, NotSupported),
    TXT2DBF_CODE(ERROR_INVALID_FUNCTION, NotSupported),
    TXT2DBF_CODE(ERROR_INVALID_PARAMETER, InvalidRequest),
    TXT2DBF_CODE(ERROR_BUSY, Busy),
    TXT2DBF_CODE(ERROR_OPERATION_ABORTED, Interrupted),
};
#undef TXT2DBF_CODE

// Scans from the top, so the first row with the code wins. Null means the table has no such code,
// which callers must handle; any other result points into static storage and stays valid.
const Known* find(unsigned long code) noexcept {
  for (const Known& known : kKnown)
    if (known.code == code) return &known;
  return nullptr;
}

}  // namespace

// A code outside the table, 0 among them, comes back as Unknown; a new row in kKnown serves this
// function and windowsErrorName together.
OsFault windowsErrorFault(unsigned long code) noexcept {
  const Known* known = find(code);
  return known ? known->fault : OsFault::Unknown;
}

// An unlisted code keeps its number in the text: 99999 gives "错误号 99999".
std::string windowsErrorName(unsigned long code) {
  const Known* known = find(code);
  return known ? std::string(known->name) : "错误号 " + std::to_string(code);
}

}  // namespace store
