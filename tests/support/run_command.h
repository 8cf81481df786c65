#pragma once
// Runs a command line and gives back what it wrote to stdout and stderr, and
// its exit status: through the shell. On Windows (under Wine) the command is
// a Linux one (the independent readers: python3, ogrinfo), which Wine starts
// as a Unix process of its own: it neither writes to a Windows pipe nor is
// waited for, so it writes its output and then its status to files that
// this side waits for. The readers see Wine's Z: drive as / and its C: as
// the prefix's drive_c, so the paths the command names are passed as
// theirs, with "\" written "/".

#include <cstdio>
#include <string>

#ifdef _WIN32
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "file_system.h"
#include "file_system_path.h"
#include "temp_dir.h"
#endif

namespace testing_support {

#ifdef _WIN32

inline std::string linuxCommandLine(std::string command) {
  std::replace(command.begin(), command.end(), '\\', '/');
  const wchar_t* prefix = ::_wgetenv(L"WINEPREFIX");
  const std::string driveC = (prefix ? store::fs::utf8(prefix) : std::string()) + "/drive_c/";
  for (std::size_t at = 0; (at = command.find("Z:/", at)) != std::string::npos;) command.erase(at, 2);
  for (std::size_t at = 0; (at = command.find("C:/", at)) != std::string::npos; at += driveC.size())
    command.replace(at, 3, driveC);
  return command;
}

inline std::string run(const std::string& command, int& status) {
  const TempDir scratch;
  const std::string out = linuxCommandLine(scratch.file("output"));
  const std::string done = linuxCommandLine(scratch.file("status"));
  const std::string script = linuxCommandLine(command) + " >" + out + " 2>&1; echo $? >" + done + ".part; mv " + done +
                             ".part " + done;
  std::wstring line = L"/bin/sh -c \"" + store::fs::wide(script) + L"\"";
  STARTUPINFOW start{};
  start.cb = sizeof start;
  PROCESS_INFORMATION process{};
  status = -1;
  if (!::CreateProcessW(L"/bin/sh", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
    return "cannot start " + script;
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  while (!store::fs::fileExists(scratch.file("status")) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  const std::string code = readFile(scratch.file("status"));
  if (code.empty()) return "no status from " + script;
  status = std::stoi(code);
  return readFile(scratch.file("output"));
}

#else

inline std::string run(const std::string& command, int& status) {
  std::string output;
  FILE* pipe = ::popen((command + " 2>&1").c_str(), "r");
  if (!pipe) return output;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) output.append(buffer, n);
  status = ::pclose(pipe);
  return output;
}

#endif

}  // namespace testing_support
