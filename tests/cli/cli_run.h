#pragma once
// Runs the converter as its users do: a copy of the binary in a program
// folder of its own, a private TMPDIR, a working directory, and stdout and
// stderr caught in files. Each run checks that nothing was left in TMPDIR
// or beside the program.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "temp_dir.h"

namespace testing_support {

struct CliResult {
  int status = -1;  // exit status, or -1 when ended by a signal
  int signal = 0;   // the signal that ended it
  std::string out;
  std::string err;
};

class CliSandbox {
 public:
  CliSandbox() {
    std::filesystem::create_directories(root_.path() / "program");
    std::filesystem::create_directories(root_.path() / "tmp");
    std::filesystem::create_directories(root_.path() / "data");
    std::filesystem::copy_file(TXT2DBF_CLI, program());
  }

  std::string program() const { return root_.file("program/txt2dbf-cli"); }
  std::string tmp() const { return root_.file("tmp"); }
  // Where the sources lie and where runs start.
  std::string data() const { return root_.file("data"); }
  std::string data(std::string_view name) const { return data() + "/" + std::string(name); }
  std::string write(std::string_view name, std::string_view bytes) const {
    return root_.write("data/" + std::string(name), bytes);
  }

  // Starts the converter without waiting; finish() collects it. inChild runs
  // in the child just before the program starts (a limit to set, say).
  pid_t start(const std::vector<std::string>& args, const std::function<void()>& inChild = {}) {
    pid_t pid = ::fork();
    if (pid == 0) {
      if (inChild) inChild();
      std::vector<std::string> argStrings{program()};
      argStrings.insert(argStrings.end(), args.begin(), args.end());
      std::vector<char*> argv;
      for (auto& a : argStrings) argv.push_back(a.data());
      argv.push_back(nullptr);
      ::setenv("TMPDIR", tmp().c_str(), 1);
      if (::chdir(data().c_str()) != 0) ::_exit(120);
      if (!std::freopen(root_.file("out").c_str(), "wb", stdout)) ::_exit(121);
      if (!std::freopen(root_.file("err").c_str(), "wb", stderr)) ::_exit(122);
      ::execv(argv[0], argv.data());
      ::_exit(123);
    }
    return pid;
  }

  CliResult finish(pid_t pid) {
    int raw = 0;
    ::waitpid(pid, &raw, 0);
    CliResult r;
    if (WIFEXITED(raw)) r.status = WEXITSTATUS(raw);
    if (WIFSIGNALED(raw)) r.signal = WTERMSIG(raw);
    r.out = readFile(root_.file("out"));
    r.err = readFile(root_.file("err"));
    EXPECT_TRUE(std::filesystem::is_empty(tmp())) << "a working folder was left in TMPDIR";
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(root_.path() / "program"),
                            std::filesystem::directory_iterator()),
              1)
        << "something was written beside the program";
    return r;
  }

  CliResult run(const std::vector<std::string>& args) { return finish(start(args)); }

 private:
  TempDir root_;
};

// Every record of a .dbf as "v1|v2|...", read by dbfread (None as empty).
inline std::string readDbf(const std::string& path) {
  std::string script =
      "import sys, dbfread\n"
      "t = dbfread.DBF(sys.argv[1], encoding='gb18030', char_decode_errors='strict')\n"
      "for r in t: print('|'.join('' if v is None else str(v) for v in r.values()))\n";
  TempDir scratch;
  std::string out = scratch.file("records");
  pid_t pid = ::fork();
  if (pid == 0) {
    if (!std::freopen(out.c_str(), "wb", stdout)) ::_exit(126);
    ::execl(TXT2DBF_PYTHON, TXT2DBF_PYTHON, "-c", script.c_str(), path.c_str(), static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int raw = 0;
  ::waitpid(pid, &raw, 0);
  EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0) << "dbfread could not read " << path;
  return readFile(out);
}

}  // namespace testing_support
