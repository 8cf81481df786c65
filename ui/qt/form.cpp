#include "ui/qt/form.h"

#include <QLibraryInfo>
#include <QLocale>
#include <QShowEvent>

namespace ui {
namespace {

// The Chinese face that stands in for the designed one here.
constexpr auto kChineseFace = "Noto Sans CJK SC";

}  // namespace

Form::Form(QWidget* parent) : QWidget(parent) {}

void Form::setCaption(const std::string& caption) { setWindowTitle(QString::fromStdString(caption)); }

void Form::setClientSize(int width, int height) {
  setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                 Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
  setFixedSize(width, height);
  setBackgroundRole(QPalette::Button);  // the button face colour
  setAutoFillBackground(true);
}

void Form::setPosition(int left, int top) { move(left, top); }

void Form::setDesignFont(const std::string& /*face*/, int points) {
  // The designed face has no Chinese characters and is not on Linux desktops.
  QFont face(QString::fromLatin1(kChineseFace));
  face.setPointSize(points);
  setFont(face);
}

void Form::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (!event->spontaneous()) onShow();
}

void Form::closeEvent(QCloseEvent* event) {
  onClose(event);
  event->accept();
}

Application::Application(int argc, char** argv) : argv_{argc > 0 && argv[0] ? argv[0] : fallbackName_, nullptr} {
  // The program takes no command line: none of Qt's own options (-reverse,
  // -platform, -style ...) change the window.
  application_ = std::make_unique<QApplication>(argc_, argv_);
  // Qt's own dialogs and buttons speak the users' language, as the
  // platform's dialogs do for them; without the catalogue they stay English.
  if (qtTexts_.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                    QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts_);
}

}  // namespace ui
