#pragma once
// The Qt body of the designed form's base: a fixed-size top-level widget
// whose show and close run the form's handlers.

#include <QApplication>
#include <QCloseEvent>
#include <QFont>
#include <QObject>
#include <QTranslator>
#include <QWidget>

#include <memory>
#include <string>

namespace ui {

// What a handler's Sender is.
using Object = QObject;
// What FormClose is given: the close as the platform asks for it.
using CloseAction = QCloseEvent;
using Font = QFont;
using Color = QColor;

class Form : public QWidget {
  Q_OBJECT

 public:
  explicit Form(QWidget* parent = nullptr);

  void setCaption(const std::string& caption);
  // A fixed client area with a dialog border, system menu and close box only.
  void setClientSize(int width, int height);
  // The window's place on the screen, as designed (no centring).
  void setPosition(int left, int top);
  // The font the form and its controls draw with; a face the platform lacks
  // is replaced by its Chinese face, as Chinese Windows does.
  void setDesignFont(const std::string& face, int points);
  Font designFont() const { return font(); }
  // The colour of a control's writing area (the window colour).
  Color windowColor() const { return palette().color(QPalette::Base); }
  // Focus moves from first to second on Tab.
  static void setTabOrder(QWidget* first, QWidget* second) { QWidget::setTabOrder(first, second); }

 protected:
  // The form was shown by the program (not by the window system).
  virtual void onShow() {}
  // The window is asked to close; it closes once this returns.
  virtual void onClose(CloseAction* /*action*/) {}

  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
};

// The application object: Qt's, handed only the program's name, with Qt's
// own texts in Chinese; run() is the message loop until the window closes.
class Application {
 public:
  Application(int argc, char** argv);
  int run() { return QApplication::exec(); }

 private:
  char fallbackName_[8] = "txt2dbf";
  char* argv_[2];
  int argc_ = 1;
  std::unique_ptr<QApplication> application_;
  QTranslator qtTexts_;
};

}  // namespace ui
