#pragma once
// The one-line progress a terminal shows while a file takes more than a
// second: rows done and the share of the stage's bytes read or written.
// Rewritten in place with "\r"; erased when the file is done.

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "engine.h"

namespace cli {

class ProgressLine {
 public:
  using Clock = std::chrono::steady_clock;

  // A disabled line writes nothing at all (not a terminal, or -q).
  ProgressLine(std::ostream& out, bool enabled) : out_(out), enabled_(enabled) {}

  // A new stage of one file ("导入 a.txt"), shown at once when the line is
  // showing; the one-second wait starts here for the file's first stage.
  // bothPasses: its share is of both passes the engine reports under it,
  // else of each pass on its own.
  void begin(std::string stage, Clock::time_point now = Clock::now(), bool bothPasses = false);
  void update(const store::Progress& progress, Clock::time_point now = Clock::now());
  // Erases the line if one was shown, and starts afresh for the next file.
  void finish();

 private:
  std::ostream& out_;
  bool enabled_;
  std::string stage_;
  bool bothPasses_ = false;
  Clock::time_point fileStart_{};
  Clock::time_point lastShown_{};
  bool fileStarted_ = false;
  bool shown_ = false;
};

}  // namespace cli
