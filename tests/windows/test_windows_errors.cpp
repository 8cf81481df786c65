// Windows's error codes read as the same Chinese causes errno's do, with
// Windows's own name of the error in brackets, from the table and from the
// file functions that meet them.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "error.h"
#include "file_system.h"
#include "file_system_path.h"
#include "os_error.h"
#include "temp_dir.h"

using testing_support::TempDir;

namespace {

struct CodeCase {
  DWORD code;
  const char* text;
};

void PrintTo(const CodeCase& c, std::ostream* os) { *os << c.code; }

const CodeCase kCodes[] = {
    {ERROR_DISK_FULL, "磁盘空间不足（ERROR_DISK_FULL）"},
    {ERROR_HANDLE_DISK_FULL, "磁盘空间不足（ERROR_HANDLE_DISK_FULL）"},
    {ERROR_ACCESS_DENIED, "没有访问权限（ERROR_ACCESS_DENIED）"},
    {ERROR_SHARING_VIOLATION, "文件正被其他程序使用（ERROR_SHARING_VIOLATION）"},
    {ERROR_FILE_EXISTS, "文件已存在（ERROR_FILE_EXISTS）"},
    {ERROR_FILE_NOT_FOUND, "文件或文件夹不存在（ERROR_FILE_NOT_FOUND）"},
    {ERROR_TOO_MANY_OPEN_FILES, "打开的文件过多（ERROR_TOO_MANY_OPEN_FILES）"},
    {ERROR_FILE_TOO_LARGE, "文件超过了允许的大小（ERROR_FILE_TOO_LARGE）"},
    {ERROR_WRITE_PROTECT, "文件系统只读（ERROR_WRITE_PROTECT）"},
    {12345, "操作系统错误（错误号 12345）"},
};

class WindowsCodes : public testing::TestWithParam<CodeCase> {};

}  // namespace

TEST_P(WindowsCodes, ReadAsTheirCauses) {
  EXPECT_EQ(store::systemErrorText(static_cast<int>(GetParam().code)), GetParam().text);
}

INSTANTIATE_TEST_SUITE_P(Table, WindowsCodes, testing::ValuesIn(kCodes));

// What the standard library reports with Windows's code, and the path it
// names in Chinese, reach the user in the program's words.
TEST(WindowsErrors, TheLibrarysFailureNamesItsCause) {
  const std::filesystem::path path = store::fs::nativePath("C:\\数据\\工资.txt");
  EXPECT_EQ(store::userMessage(std::filesystem::filesystem_error(
                "remove", path, std::error_code(ERROR_ACCESS_DENIED, std::system_category()))),
            "文件“C:\\数据\\工资.txt”：没有访问权限（ERROR_ACCESS_DENIED）");
}

// The file functions meet the codes themselves: a missing file, and one
// another program holds open without sharing.
TEST(WindowsErrors, TheFileFunctionsNameTheCause) {
  TempDir dir;
  try {
    store::fs::File::openForReading(dir.file("没有.txt"));
    ADD_FAILURE() << "opened a missing file";
  } catch (const store::FileError& e) {
    EXPECT_TRUE(std::string(e.what()).ends_with("文件或文件夹不存在（ERROR_FILE_NOT_FOUND）")) << e.what();
  }
  const std::string held = dir.write("工资.txt", "1,2\n");
  HANDLE h = CreateFileW(store::fs::wide(held).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(h, INVALID_HANDLE_VALUE);
  try {
    store::fs::File::openForReading(held);
    ADD_FAILURE() << "opened a file held without sharing";
  } catch (const store::FileError& e) {
    EXPECT_TRUE(std::string(e.what()).ends_with("文件正被其他程序使用（ERROR_SHARING_VIOLATION）")) << e.what();
  }
  CloseHandle(h);
}
