/*
 * Draws a file's progress over itself on one terminal line. begin() names the stage and starts the
 * file's clock, update() redraws when enough time has passed, and finish() erases the line and
 * resets the clock for the next file.
 */
#include "progress_line.h"

namespace cli {
namespace {

constexpr auto kQuietStart = std::chrono::seconds(1);        // short files show nothing
constexpr auto kRefresh = std::chrono::milliseconds(200);    // a terminal need not redraw faster
constexpr const char* kEraseLine = "\r\x1b[K";

}  // namespace

void ProgressLine::begin(std::string stage, Clock::time_point now, bool bothPasses) {
  stage_ = std::move(stage);
  bothPasses_ = bothPasses;
  // A later stage keeps the first one's start, so the quiet second is waited once per file.
  if (!fileStarted_) {
    fileStart_ = now;
    fileStarted_ = true;
  }
  update(store::Progress{}, now);
}

void ProgressLine::update(const store::Progress& progress, Clock::time_point now) {
  if (!enabled_ || !fileStarted_ || now - fileStart_ < kQuietStart) return;
  if (shown_ && now - lastShown_ < kRefresh) return;
  std::string text = kEraseLine + stage_ + "：" + std::to_string(progress.rows) + " 行";
  // With no known total, only the row count is shown.
  if (progress.total > 0)
    text += "，" + std::to_string(bothPasses_ ? progress.percent() : progress.stagePercent()) + "%";
  out_ << text << std::flush;
  shown_ = true;
  lastShown_ = now;
}

void ProgressLine::finish() {
  if (shown_) out_ << kEraseLine << std::flush;
  shown_ = false;
  fileStarted_ = false;
}

}  // namespace cli
