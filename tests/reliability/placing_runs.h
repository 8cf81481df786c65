#pragma once
// Conversions started to be killed at a named moment of placing their table
// (the program stops itself there when TXT2DBF_TEST_STOP_AT names it), by
// each route that writes a table: the converter directly, the converter
// through a working database, and the window's export statement; and a USB
// stick's file system (FAT or exFAT) mounted from an image, where the kernel
// and the tools allow it.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "conversion.h"
#include "engine.h"
#include "temp_dir.h"
#include "support/test_stops.h"

namespace testing_support {

enum class Route { Direct, ViaWorkingDatabase, WindowExport };

inline const char* routeName(Route route) {
  switch (route) {
    case Route::Direct: return "Direct";
    case Route::ViaWorkingDatabase: return "ViaWorkingDatabase";
    case Route::WindowExport: return "WindowExport";
  }
  return "?";
}

// One conversion of folder/TABLE.txt into out (the same folder when empty).
struct RunRequest {
  RunRequest(Route how, std::string source, bool replace = false, std::string moment = {}, std::string output = {})
      : route(how), folder(std::move(source)), out(std::move(output)), force(replace), stopAt(std::move(moment)) {}
  Route route;
  std::string folder;
  std::string out;
  bool force;
  std::string stopAt;  // a moment of the placing; empty: runs to its end
  std::string table = "T";
  std::string like;    // a template table (--like); empty: none
};

// Starts and collects conversions; each gets a program folder of its own,
// and the converter's runs share one TMPDIR, as one user's runs do.
class Runs {
 public:
  Runs() {
    std::filesystem::create_directories(root_.path() / "tmp");
    std::filesystem::create_directories(root_.path() / "program");
    std::filesystem::copy_file(TXT2DBF_CLI, root_.file("program/txt2dbf-cli"));
  }
  std::string tmp() const { return root_.file("tmp"); }

  pid_t start(const RunRequest& r) {
    const std::string program = root_.file("program" + std::to_string(++programs_));
    std::filesystem::create_directories(program);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid != 0) return pid;
    if (!r.stopAt.empty()) ::setenv(store::kStopAtVariable, r.stopAt.c_str(), 1);
    ::alarm(60);  // a run nobody kills must not outlive the test
    if (r.route == Route::WindowExport) {
      int code = 1;
      try {
        importInto(program + "/", r.table, r.folder, r.table + ".txt");
        store::Connection con1;
        con1.setConnectionString(store::workingConnectionString(program + "/"));
        con1.setReplaceExisting(r.force);
        con1.execute(exportStatement(r.table, r.out.empty() ? r.folder : r.out));
        code = 0;
      } catch (...) {
      }
      ::_exit(code);
    }
    std::vector<std::string> args{root_.file("program/txt2dbf-cli"), "-q"};
    if (r.force) args.push_back("--force");
    if (r.route == Route::ViaWorkingDatabase) args.push_back("--via-working-database");
    if (!r.like.empty()) args.insert(args.end(), {"--like", r.like});
    if (!r.out.empty()) args.insert(args.end(), {"-o", r.out});
    args.push_back(r.folder + r.table + ".txt");
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::setenv("TMPDIR", tmp().c_str(), 1);
    if (!std::freopen("/dev/null", "wb", stderr)) ::_exit(122);
    ::execv(argv[0], argv.data());
    ::_exit(123);
  }

  // True once the run stopped itself at its moment; false when it ended instead.
  static bool stopped(pid_t pid) {
    int raw = 0;
    while (::waitpid(pid, &raw, WUNTRACED) < 0) {
    }
    return WIFSTOPPED(raw);
  }

  // Starts a run and kills it at its moment; false when it never came.
  bool killedAt(const RunRequest& r) {
    pid_t pid = start(r);
    if (!stopped(pid)) return false;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return true;
  }

  // The exit status of a run, -1 when a signal ended it.
  static int finish(pid_t pid) {
    int raw = 0;
    while (::waitpid(pid, &raw, 0) < 0) {
    }
    return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  }
  int run(const RunRequest& r) { return finish(start(r)); }

 private:
  TempDir root_;
  int programs_ = 0;
};

inline void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Three records with the word in them, and with a memo of 300 bytes each.
inline std::string sourceText(bool memo, const std::string& word) {
  std::string text;
  for (int i = 1; i <= 3; ++i) {
    text += "00" + std::to_string(i) + "," + word + std::to_string(i);
    if (memo) text += "," + std::string(300, static_cast<char>('a' + i)) + word;
    text += "\n";
  }
  return text;
}

// A table's two files as they are in a folder: nullopt where there is none.
struct Pair {
  std::optional<std::string> dbf, dbt;
  bool operator==(const Pair&) const = default;
};

inline std::optional<std::string> contentOf(const std::string& path) {
  if (!std::filesystem::exists(path)) return std::nullopt;
  return readFile(path);
}

inline Pair pairIn(const std::string& folder) { return {contentOf(folder + "T.dbf"), contentOf(folder + "T.dbt")}; }

inline std::string shown(const Pair& p) {
  auto one = [](const std::optional<std::string>& f) { return f ? std::to_string(f->size()) + " bytes" : "none"; };
  return "T.dbf " + one(p.dbf) + ", T.dbt " + one(p.dbt);
}

// Runs a shell command quietly; true when it succeeded.
inline bool quietly(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()) == 0; }

// A 64 MB image with a USB stick's file system, mounted for the test: FAT32
// or exFAT by the kernel where it has them, else exFAT through FUSE
// (Debian's exfat-fuse) on a loop device. Needs root.
class UsbStick {
 public:
  UsbStick() {
    if (::geteuid() != 0) {
      why_ = "mounting an image needs root";
      return;
    }
    const std::string image = root_.file("stick.img");
    mountPoint_ = root_.file("mnt");
    std::filesystem::create_directory(mountPoint_);
    {
      std::FILE* f = std::fopen(image.c_str(), "wb");
      if (f) std::fclose(f);
    }
    std::filesystem::resize_file(image, 64 << 20);
    if (quietly("mkfs.vfat " + image) && quietly("mount -t vfat -o loop " + image + " " + mountPoint_)) {
      kind_ = "vfat";
    } else if (quietly("mkfs.exfat " + image) && quietly("mount -t exfat -o loop " + image + " " + mountPoint_)) {
      kind_ = "exfat";
    } else if (quietly("mkfs.exfat " + image) && attachLoop(image) &&
               quietly("mount.exfat-fuse " + loop_ + " " + mountPoint_)) {
      kind_ = "exfat-fuse";
    } else {
      why_ = "no FAT or exFAT mount here (mkfs.vfat/mkfs.exfat, a loop device, the kernel's vfat or exfat-fuse)";
      detachLoop();
    }
  }
  ~UsbStick() {
    if (!kind_.empty() && !quietly("umount " + mountPoint_)) quietly("umount -l " + mountPoint_);
    detachLoop();
  }
  UsbStick(const UsbStick&) = delete;
  UsbStick& operator=(const UsbStick&) = delete;

  bool mounted() const { return !kind_.empty(); }
  const std::string& why() const { return why_; }
  const std::string& kind() const { return kind_; }
  // A new, empty folder on the stick, ending with a separator.
  std::string newFolder() {
    const std::string folder = mountPoint_ + "/f" + std::to_string(++folders_);
    std::filesystem::create_directory(folder);
    return folder + "/";
  }

 private:
  bool attachLoop(const std::string& image) {
    std::FILE* p = ::popen(("losetup -f --show " + image + " 2>/dev/null").c_str(), "r");
    if (!p) return false;
    char line[256] = {};
    if (std::fgets(line, sizeof line, p)) loop_ = line;
    ::pclose(p);
    while (!loop_.empty() && (loop_.back() == '\n' || loop_.back() == ' ')) loop_.pop_back();
    return !loop_.empty();
  }
  void detachLoop() {
    if (!loop_.empty()) quietly("losetup -d " + loop_);
    loop_.clear();
  }

  TempDir root_;
  std::string mountPoint_;
  std::string loop_;
  std::string kind_;
  std::string why_;
  int folders_ = 0;
};

}  // namespace testing_support
