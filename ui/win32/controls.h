#pragma once
// The Win32 bodies of the standard controls: a button, an edit, a plain
// label, and the auto-sized label of the status line. Each is a child
// window of its form, drawn in the form's font.

#include <windows.h>

#include <functional>
#include <string>

#include "ui/win32/form.h"

namespace ui {

class Control : public Object {
 public:
  ~Control() override;

  HWND handle() const noexcept { return window_; }
  Form* form() const noexcept { return form_; }
  void setGeometry(int left, int top, int width, int height);
  void move(int left, int top);
  void setEnabled(bool on) { EnableWindow(window_, on ? TRUE : FALSE); }
  bool isEnabled() const { return IsWindowEnabled(window_) != FALSE; }
  void setVisible(bool on) { ShowWindow(window_, on ? SW_SHOW : SW_HIDE); }
  bool isVisible() const { return IsWindowVisible(window_) != FALSE; }

  // A WM_COMMAND notification from this control.
  virtual void command(WORD /*code*/) {}
  // A WM_NOTIFY from this control; true when handled, with its result.
  virtual bool notify(NMHDR* /*header*/, LRESULT& /*result*/) { return false; }
  // What Form::defer asked to run.
  virtual void deferred() {}
  // The form's resolution changed from oldDpi: the control takes its
  // designed place and size at the new one.
  virtual void rescale(int oldDpi);

  // The control a child window of a form is; null for any other window.
  static Control* of(HWND window);

 protected:
  Control(Form* form, const wchar_t* windowClass, DWORD style, DWORD extendedStyle = 0);
  std::wstring windowText() const;

 private:
  Form* form_;
  HWND window_;
  // As designed, at 96 pixels per inch; a width below 0: the size is not designed.
  int left_ = 0, top_ = 0, width_ = -1, height_ = -1;
};

class Button : public Control {
 public:
  explicit Button(Form* form);
  void setCaption(const std::string& caption);
  void setOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }
  void command(WORD code) override;

 private:
  std::function<void()> onClick_;
};

class Edit : public Control {
 public:
  explicit Edit(Form* form);
  void setText(const std::string& text);
  std::string textUtf8() const;
};

class Label : public Control {
 public:
  explicit Label(Form* form);
  void setCaption(const std::string& caption);
  std::string captionUtf8() const;
};

// A label that keeps its size fitted to its caption: the caption's width
// and one line's height in the form's font; an empty caption measures as
// one space.
class AutoLabel : public Label {
 public:
  explicit AutoLabel(Form* form);
  void setCaption(const std::string& caption);
  SIZE fittedSize(const std::wstring& text) const;
  void rescale(int oldDpi) override;
};

}  // namespace ui
