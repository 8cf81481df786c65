// The import through the window, with and without the window painting its
// progress, in pairs run side by side: what keeping the window painted costs.
//
//   window_import FILE [PAIRS]
//
// Each run is a fresh window in a fresh program folder that presses "导入TXT",
// types FILE into the file dialog and waits for the notice; the time runs
// from the dialog's acceptance to the notice's appearance (the engine call,
// the preview query and the grid's rebuild). "quiet" runs take the
// connection's progress callback away, so the window never repaints during
// the import. The order within each pair alternates. Prints each pair's
// ratio painted/quiet of wall time and of the process's CPU time, and their
// minimum, median and maximum; and, for the painted runs, the time the
// engine's thread spent in the progress callback (painting), which the
// machine's load does not blur.

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

#include <ctime>

#include "Unit1.h"
#include "ui/controls.h"
#include "ui/busy_window.h"

namespace {

using Clock = std::chrono::steady_clock;

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

struct Run {
  double wall = 0;      // s, dialog accepted to notice shown
  double cpu = 0;       // s, all threads, over the whole press
  double painting = 0;  // s the engine's thread spent in the progress callback
};

// Plays the user: fills and accepts the dialog, notes when the notice shows, accepts it.
class User : public QObject {
 public:
  explicit User(QString file) : file_(std::move(file)) {
    qApp->installEventFilter(this);
    timer_.setInterval(1);
    connect(&timer_, &QTimer::timeout, this, [this] { act(); });
    timer_.start();
  }
  ~User() override { qApp->removeEventFilter(this); }
  Clock::time_point accepted, noticed;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QMessageBox*>(watched) && noticed == Clock::time_point{})
      noticed = Clock::now();
    return false;
  }

 private:
  void act() {
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible()) return;
    if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!edit) return;
      edit->setText(file_);
      accepted = Clock::now();
      QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
      QApplication::sendEvent(edit, &press);
    } else if (auto* box = qobject_cast<QMessageBox*>(modal)) {
      box->accept();
    }
  }

  QString file_;
  QTimer timer_;
};

Run importOnce(const std::filesystem::path& work, const QString& file, bool painted, int run) {
  const std::filesystem::path program = work / ("run" + std::to_string(run));
  std::filesystem::create_directories(program);
  Run result;
  {
    TForm1 form((program / "txt2dbf").string());
    form.show();
    if (painted) {
      store::ProgressCallback paint = form.findChild<ui::BusyWindow*>()->progressCallback();
      form.con2->setProgressCallback([paint, &result](const store::Progress& p) {
        const auto start = Clock::now();
        paint(p);
        result.painting += std::chrono::duration<double>(Clock::now() - start).count();
      });
    } else {
      form.con2->setProgressCallback(nullptr);
    }
    User user(file);
    const double cpu = processCpuSeconds();
    form.btn3->click();
    result.cpu = processCpuSeconds() - cpu;
    result.wall = std::chrono::duration<double>(user.noticed - user.accepted).count();
    if (form.btn1->isEnabled() == false) {
      std::fprintf(stderr, "导入失败：%s\n", file.toLocal8Bit().constData());
      std::exit(1);
    }
    form.close();
  }
  std::filesystem::remove_all(program);
  return result;
}

void summary(const char* what, std::vector<double> values) {
  std::sort(values.begin(), values.end());
  std::printf("%s over %zu pairs: min %.4f, median %.4f, max %.4f\n", what, values.size(), values.front(),
              values[values.size() / 2], values.back());
}

}  // namespace

int main(int argc, char** argv) {
  QApplication application(argc, argv);
  if (argc < 2) {
    std::fprintf(stderr, "usage: window_import FILE [PAIRS]\n");
    return 2;
  }
  const QString file = QString::fromLocal8Bit(argv[1]);
  const int pairs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 10;
  const std::filesystem::path work = std::filesystem::temp_directory_path() / ("window_import." + std::to_string(::getpid()));

  importOnce(work, file, true, 0);  // the page cache and the fonts warm
  std::vector<double> wall, cpu, painting;
  for (int i = 0; i < pairs; ++i) {
    const bool paintedFirst = i % 2 == 0;
    const Run first = importOnce(work, file, paintedFirst, 2 * i + 1);
    const Run second = importOnce(work, file, !paintedFirst, 2 * i + 2);
    const Run& painted = paintedFirst ? first : second;
    const Run& quiet = paintedFirst ? second : first;
    wall.push_back(painted.wall / quiet.wall);
    cpu.push_back(painted.cpu / quiet.cpu);
    painting.push_back(painted.painting / painted.wall);
    std::printf("pair %2d: painted %.3f s (cpu %.3f, painting %.1f ms), quiet %.3f s (cpu %.3f); wall ratio %.4f\n",
                i + 1, painted.wall, painted.cpu, painted.painting * 1000, quiet.wall, quiet.cpu, wall.back());
    std::fflush(stdout);
  }
  std::filesystem::remove_all(work);
  summary("wall time painted/quiet", wall);
  summary("CPU time painted/quiet", cpu);
  summary("painting's share of the painted import", painting);
  return 0;
}
