/*
 * Turns operating system error codes and exceptions into the Chinese text a user reads. A code is
 * first reduced to an OsFault, whose wording comes from faultText, and the code's own name or
 * number follows in brackets, so codes that share a fault can still be told apart. userMessage
 * chooses the wording by exception type and, for file errors, puts the path in front.
 */
#include "os_error.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <system_error>

#include "error.h"
#include "file_system_path.h"

namespace store {

std::string_view faultText(OsFault fault) noexcept {
  switch (fault) {
    case OsFault::TooManyOpenFiles: return "打开的文件过多";
    case OsFault::TooManyOpenFilesInSystem: return "系统中打开的文件过多";
    case OsFault::DiskFull: return "磁盘空间不足";
    case OsFault::QuotaFull: return "磁盘配额已满";
    case OsFault::FileTooLarge: return "文件超过了允许的大小";
    case OsFault::NoPermission: return "没有访问权限";
    case OsFault::ReadOnlyFileSystem: return "文件系统只读";
    case OsFault::InputOutput: return "输入输出错误";
    case OsFault::NoSuchFile: return "文件或文件夹不存在";
    case OsFault::NotAFolder: return "路径中有一项不是文件夹";
    case OsFault::IsAFolder: return "这是一个文件夹";
    case OsFault::NameTooLong: return "文件名太长";
    case OsFault::TooManyLinks: return "符号链接过多或成环";
    case OsFault::AcrossFileSystems: return "不能在两个文件系统之间移动";
    case OsFault::Busy: return "文件或设备正忙";
    case OsFault::BeingExecuted: return "文件正在被执行";
    case OsFault::OutOfMemory: return "内存不足";
    case OsFault::AlreadyExists: return "文件已存在";
    case OsFault::NoLocks: return "文件系统不提供文件锁";
    case OsFault::NotSupported: return "文件系统不支持这项操作";
    case OsFault::InvalidRequest: return "文件系统不接受这项操作或这个名称";
    case OsFault::FolderNotEmpty: return "文件夹不是空的";
    case OsFault::NoDevice: return "设备不存在或未就绪";
    case OsFault::StaleFile: return "网络文件已失效";
    case OsFault::TryAgain: return "资源暂时不可用";
    case OsFault::Interrupted: return "操作被中断";
    case OsFault::InUse: return "文件正被其他程序使用";
    case OsFault::InvalidName: return "文件名中有不允许的字符";
    case OsFault::Unknown: return "操作系统错误";
  }
  // Reached only when fault holds a value outside the cases above. Leaving out a default label
  // lets compilers warn when a new OsFault has no wording.
  return "操作系统错误";
}

OsFault errnoFault(int err) noexcept {
  switch (err) {
    case EMFILE: return OsFault::TooManyOpenFiles;
    case ENFILE: return OsFault::TooManyOpenFilesInSystem;
    case ENOSPC: return OsFault::DiskFull;
#ifdef EDQUOT
    case EDQUOT: return OsFault::QuotaFull;
#endif
    case EFBIG:
    case EOVERFLOW: return OsFault::FileTooLarge;
    case EACCES:
    case EPERM: return OsFault::NoPermission;
    case EROFS: return OsFault::ReadOnlyFileSystem;
    case EIO: return OsFault::InputOutput;
    case ENOENT: return OsFault::NoSuchFile;
    case ENOTDIR: return OsFault::NotAFolder;
    case EISDIR: return OsFault::IsAFolder;
    case ENAMETOOLONG: return OsFault::NameTooLong;
    case ELOOP: return OsFault::TooManyLinks;
    case EXDEV: return OsFault::AcrossFileSystems;
    case EBUSY: return OsFault::Busy;
    case ETXTBSY: return OsFault::BeingExecuted;
    case ENOMEM: return OsFault::OutOfMemory;
    case EEXIST: return OsFault::AlreadyExists;
    case ENOLCK: return OsFault::NoLocks;
    // On Linux ENOTSUP equals EOPNOTSUPP, and EWOULDBLOCK equals EAGAIN below, so adding a case
    // for either would be a duplicate label there.
    case EOPNOTSUPP:
    case ENOSYS: return OsFault::NotSupported;
    case EINVAL: return OsFault::InvalidRequest;
    case ENOTEMPTY: return OsFault::FolderNotEmpty;
    case ENXIO:
    case ENODEV: return OsFault::NoDevice;
#ifdef ESTALE
    case ESTALE: return OsFault::StaleFile;
#endif
    case EAGAIN: return OsFault::TryAgain;
    case EINTR: return OsFault::Interrupted;
    default: return OsFault::Unknown;
  }
}

std::string errnoName(int err) {
#ifdef __GLIBC__
  if (const char* name = ::strerrorname_np(err)) return name;  // null for a number it does not know
#endif
  return "错误号 " + std::to_string(err);
}

std::string userMessage(const std::exception& e) {
  if (dynamic_cast<const Error*>(&e)) return e.what();
  // bad_alloc is not a system_error and its what() is library wording, so it gets its text here.
  if (dynamic_cast<const std::bad_alloc*>(&e)) return std::string(faultText(OsFault::OutOfMemory));
  const auto* failure = dynamic_cast<const std::system_error*>(&e);
  if (!failure) return e.what();
  std::string cause;
#ifdef _WIN32
  // Windows's own code, named as the program names it everywhere else.
  if (failure->code().category() == std::system_category()) cause = systemErrorText(failure->code().value());
#endif
  if (cause.empty()) {
    // The errno a system's own code stands for, where the library knows one.
    const std::error_condition condition = failure->code().default_error_condition();
    // A code without a generic equivalent keeps its own category, and its number would be misread
    // as an errno; the exception's own text is used instead.
    if (condition.category() != std::generic_category()) return e.what();
    cause = errnoText(condition.value());
  }
  const auto* onFile = dynamic_cast<const std::filesystem::filesystem_error*>(&e);
  // Only the first path is named, even when the operation had two. With glibc, ENOSPC on a.dbf
  // reads 文件“a.dbf”：磁盘空间不足（ENOSPC）.
  if (!onFile || onFile->path1().empty()) return cause;
  return "文件“" + fs::utf8Path(onFile->path1()) + "”：" + cause;
}

std::string errnoText(int err) { return std::string(faultText(errnoFault(err))) + "（" + errnoName(err) + "）"; }

std::string systemErrorText(int code) {
#ifdef _WIN32
  // Windows error codes are unsigned 32-bit numbers, while std::error_code carries an int; the
  // cast restores the unsigned form.
  const auto err = static_cast<unsigned long>(code);
  return std::string(faultText(windowsErrorFault(err))) + "（" + windowsErrorName(err) + "）";
#else
  // Outside Windows the system's codes are errno values, so both functions give the same text.
  return errnoText(code);
#endif
}

}  // namespace store
