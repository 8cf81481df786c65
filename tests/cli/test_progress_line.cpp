// The terminal progress line: silent for the first second, then redrawn in
// place at most five times a second, erased when the file is done.

#include <gtest/gtest.h>

#include <sstream>

#include "progress_line.h"

using cli::ProgressLine;
using namespace std::chrono_literals;

namespace {

const std::string kErase = "\r\x1b[K";
const ProgressLine::Clock::time_point t0{};

store::Progress at(std::int64_t rows, std::int64_t done, std::int64_t total) {
  return {store::Stage::Reading, rows, done, total};
}

}  // namespace

TEST(ProgressLine, WaitsASecondThenRedrawsInPlace) {
  std::ostringstream out;
  ProgressLine line(out, true);
  line.begin("正在导入 a.txt", t0);
  line.update(at(10, 50, 100), t0 + 999ms);
  EXPECT_EQ(out.str(), "");
  line.update(at(20, 60, 100), t0 + 1s);
  EXPECT_EQ(out.str(), kErase + "正在导入 a.txt：20 行，60%");
  line.update(at(30, 70, 100), t0 + 1100ms);  // too soon to redraw
  line.begin("正在导出 /o/a.dbf", t0 + 1150ms);  // the file's second, not a new wait
  line.update(at(40, 0, 0), t0 + 1250ms);       // no size known: no percent
  line.finish();
  EXPECT_EQ(out.str(), kErase + "正在导入 a.txt：20 行，60%" + kErase + "正在导出 /o/a.dbf：40 行" + kErase);

  out.str("");
  line.begin("正在导入 b.txt", t0 + 2s);  // the next file waits its own second
  line.update(at(5, 1, 10), t0 + 2500ms);
  line.finish();
  EXPECT_EQ(out.str(), "");
}

TEST(ProgressLine, DisabledWritesNothing) {
  std::ostringstream out;
  ProgressLine line(out, false);
  line.begin("正在导入 a.txt", t0);
  line.update(at(10, 50, 100), t0 + 5s);
  line.finish();
  EXPECT_EQ(out.str(), "");
}

// A stage over both passes of one operation shows its share of both, each
// half; a stage of one pass, that pass's own share; a survey, none.
TEST(ProgressLine, ShowsTheShareItsStageCounts) {
  struct Case {
    bool bothPasses;
    store::Progress progress;
    std::string text;
  };
  const Case cases[] = {
      {true, {store::Stage::Reading, 0, 60, 100}, "a：0 行，30%"},
      {true, {store::Stage::Writing, 20, 60, 100}, "a：20 行，80%"},
      {false, {store::Stage::Writing, 20, 60, 100}, "a：20 行，60%"},
      {false, {store::Stage::Surveying, 20, 20, 0}, "a：20 行"},
  };
  for (const Case& c : cases) {
    std::ostringstream out;
    ProgressLine line(out, true);
    line.begin("a", t0, c.bothPasses);
    line.update(c.progress, t0 + 1s);
    EXPECT_EQ(out.str(), kErase + c.text) << c.text;
  }
}
