#pragma once
// Runs the Windows converter as its users do, as cli_run.h does on Linux: a
// copy of the program in a folder of its own, a private TMP and TEMP, a
// working folder, stdout and stderr caught in files; started by
// CreateProcessW, so a run can be ended with TerminateProcess.

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "file_system.h"
#include "file_system_path.h"
#include "temp_dir.h"

namespace testing_support {

struct WindowsCliResult {
  DWORD status = 0;
  std::string out;
  std::string err;
};

// A process started with its stdout and stderr in files; ended by the destructor if still running.
class Running {
 public:
  explicit Running(PROCESS_INFORMATION p) : process_(p) {}
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running() {
    if (process_.hProcess) {
      ::TerminateProcess(process_.hProcess, 1);
      ::WaitForSingleObject(process_.hProcess, INFINITE);
      ::CloseHandle(process_.hProcess);
    }
    if (process_.hThread) ::CloseHandle(process_.hThread);
  }
  // Ends the process at once, as the task manager or a log-off does; then waits for it.
  void terminate() const {
    ::TerminateProcess(process_.hProcess, 1);
    wait();
  }
  // Ctrl-C in the process's own console, as a user presses it there: an
  // event reaches only the processes of the sender's console, so this one
  // joins it for the moment. False if it could not be sent.
  bool pressCtrlC() const {
    ::FreeConsole();
    if (!::AttachConsole(::GetProcessId(process_.hProcess))) return false;
    ::SetConsoleCtrlHandler(nullptr, TRUE);  // not for this process
    const bool sent = ::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0;
    ::FreeConsole();
    ::SetConsoleCtrlHandler(nullptr, FALSE);
    return sent;
  }
  bool running() const { return ::WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT; }
  DWORD wait() const {
    ::WaitForSingleObject(process_.hProcess, INFINITE);
    DWORD code = 0;
    ::GetExitCodeProcess(process_.hProcess, &code);
    return code;
  }

 private:
  PROCESS_INFORMATION process_{};
};

inline std::wstring commandLine(const std::string& program, const std::vector<std::string>& args) {
  std::wstring line = L"\"" + store::fs::wide(program) + L"\"";
  for (const std::string& a : args) line += L" \"" + store::fs::wide(a) + L"\"";
  return line;
}

// Starts program with args in folder, its output in the files out and err,
// with the environment's TMP and TEMP set to tmp (empty: as they are) and
// extra set as NAME=VALUE pairs; flags are CreateProcessW's (CREATE_NEW_CONSOLE).
inline std::unique_ptr<Running> startProgram(const std::string& program, const std::vector<std::string>& args,
                                             const std::string& folder, const std::string& out,
                                             const std::string& err, const std::string& tmp = {},
                                             const std::vector<std::pair<std::string, std::string>>& extra = {},
                                             DWORD flags = 0) {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  auto open = [&](const std::string& path) {
    return ::CreateFileW(store::fs::wide(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  };
  HANDLE o = open(out), e = open(err);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  start.hStdOutput = o;
  start.hStdError = e;
  // The child takes the environment as it is now: set for it, then put back.
  std::vector<std::pair<std::wstring, std::wstring>> saved;
  auto set = [&](const std::string& name, const std::string& value) {
    const std::wstring n = store::fs::wide(name);
    wchar_t old[32768];
    const DWORD had = ::GetEnvironmentVariableW(n.c_str(), old, 32768);
    saved.emplace_back(n, had ? std::wstring(old, had) : std::wstring());
    ::SetEnvironmentVariableW(n.c_str(), store::fs::wide(value).c_str());
  };
  if (!tmp.empty()) {
    set("TMP", tmp);
    set("TEMP", tmp);
  }
  for (const auto& [name, value] : extra) set(name, value);
  std::wstring line = commandLine(program, args);
  PROCESS_INFORMATION process{};
  const BOOL started = ::CreateProcessW(store::fs::wide(program).c_str(), line.data(), nullptr, nullptr, TRUE, flags,
                                        nullptr, store::fs::wide(folder).c_str(), &start, &process);
  for (const auto& [name, value] : saved) ::SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
  ::CloseHandle(o);
  ::CloseHandle(e);
  if (!started) {
    ADD_FAILURE() << "cannot start " << program << ": error " << ::GetLastError();
    return nullptr;
  }
  return std::make_unique<Running>(process);
}

class WindowsCliSandbox {
 public:
  WindowsCliSandbox() {
    for (const char* f : {"program", "tmp", "data"}) std::filesystem::create_directories(root_.path() / f);
    std::filesystem::copy_file(store::fs::nativePath(TXT2DBF_CLI), store::fs::nativePath(program()));
  }

  std::string program() const { return root_.file("program/txt2dbf-cli.exe"); }
  std::string tmp() const { return root_.file("tmp"); }
  std::string data() const { return root_.file("data"); }
  std::string data(std::string_view name) const { return store::fs::joinPath(data(), name); }
  std::string write(std::string_view name, std::string_view bytes) const {
    return root_.write("data/" + std::string(name), bytes);
  }
  // The names in the data folder, hidden ones too, sorted.
  std::vector<std::string> dataFiles() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(store::fs::nativePath(data())))
      names.push_back(store::fs::utf8Path(e.path().filename()));
    std::sort(names.begin(), names.end());
    return names;
  }

  std::unique_ptr<Running> start(const std::vector<std::string>& args, DWORD flags = 0) {
    return startProgram(program(), args, data(), root_.file("out"), root_.file("err"), tmp(), {}, flags);
  }
  WindowsCliResult finish(Running& running) {
    WindowsCliResult r;
    r.status = running.wait();
    r.out = readFile(root_.file("out"));
    r.err = readFile(root_.file("err"));
    EXPECT_TRUE(std::filesystem::is_empty(store::fs::nativePath(tmp()))) << "a working folder was left in TMP";
    return r;
  }
  WindowsCliResult run(const std::vector<std::string>& args) {
    auto running = start(args);
    if (!running) return {};
    return finish(*running);
  }

 private:
  TempDir root_;
};

}  // namespace testing_support
