#pragma once
// The Win32 body of the designed form's base: a fixed-size top-level window
// that owns its components, routes the controls' notifications to them and
// runs the form's handlers on show and close.

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

namespace ui {

class Control;

// A component of a form (a control or a non-visual one), freed with its form.
class Object {
 public:
  Object() = default;
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;
  virtual ~Object() = default;
};

// What FormClose is given; the window closes once the handler returns.
struct CloseAction {};

using Font = HFONT;     // owned by the form
using Color = COLORREF;

class Form : public Object {
 public:
  Form();
  ~Form() override;

  HWND handle() const noexcept { return window_; }

  void setCaption(const std::string& caption);
  // A fixed client area with a dialog border, system menu and close box only.
  void setClientSize(int width, int height);
  // The window's place on the screen, as designed (no centring).
  void setPosition(int left, int top);
  // The font the form and every control draw with, in points at the
  // screen's resolution. Chinese Windows draws Chinese text of a face
  // without it in its own Chinese face.
  void setDesignFont(const std::string& face, int points);
  Font designFont() const noexcept { return font_; }
  // The colour of a control's writing area (the window colour).
  Color windowColor() const { return GetSysColor(COLOR_WINDOW); }
  // A designed length in pixels at 96 per inch, at the screen's resolution
  // when the window was made, as a form designed at 96 is scaled.
  int scaled(int designed) const noexcept { return MulDiv(designed, dpi_, 96); }
  int dpi() const noexcept { return dpi_; }
  // Tab moves the focus from first to second.
  static void setTabOrder(Control* first, Control* second);

  // Shows the window, runs the show handler and gives the focus to the
  // first control that takes it.
  void show();
  // Asks the window to close, as its close box does.
  void close();
  bool isVisible() const { return IsWindowVisible(window_) != FALSE; }

  // Takes ownership of a component made for this form.
  void adopt(Object* component);

  // While held, a close asked for is kept instead of carried out, and the
  // mouse shows the busy cursor over the window.
  void holdCloses(bool on) noexcept { closesHeld_ = on; }
  bool closesHeld() const noexcept { return closesHeld_; }
  void keepClose() noexcept { closeKept_ = true; }
  // A close was kept; reading it forgets it.
  bool takeKeptClose() noexcept;
  bool closeKept() const noexcept { return closeKept_; }

  // Runs control's deferred() once the current message is done.
  void defer(Control* control);

 protected:
  virtual void onShow() {}
  virtual void onClose(CloseAction* /*action*/) {}

 private:
  static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  LRESULT handle(UINT message, WPARAM wParam, LPARAM lParam);
  // Moved to a monitor of another resolution: font, controls and size follow.
  void changeResolution(int dpi, const RECT& suggested);

  HWND window_ = nullptr;
  HFONT font_ = nullptr;
  std::string fontFace_;  // as designed, made again at a new resolution
  int fontPoints_ = 0;
  int dpi_ = 96;
  std::vector<std::unique_ptr<Object>> components_;  // freed before the window
  HWND focused_ = nullptr;  // the control that had the focus when the window was last left
  bool closesHeld_ = false;
  bool closeKept_ = false;
};

// The application: common controls and COM for the window's thread, and the
// message loop that runs until the main form's window is gone.
class Application {
 public:
  Application(int argc, char** argv);
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  int run();

 private:
  bool comReady_ = false;
};

}  // namespace ui
