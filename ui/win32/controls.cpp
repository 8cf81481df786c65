/*
 * Creates a form's native child windows and keeps in each one's GWLP_USERDATA a pointer back to
 * its C++ object, which is how the form's window procedure finds the control to notify. Button,
 * Edit and Label hand themselves to the form, which then owns them. Places and sizes are kept as
 * designed at 96 dpi and scaled on use, so a resolution change starts from the originals and
 * rounding does not build up.
 */
#include "ui/win32/controls.h"

#include <stdexcept>

#include "ui/win32/wide_text.h"

namespace ui {

// The form's window must already exist, since it becomes the parent. Until the user data is set
// below, Control::of finds nothing for this window, so notifications sent during creation reach no
// half-built object.
Control::Control(Form* form, const wchar_t* windowClass, DWORD style, DWORD extendedStyle)
    : form_(form),
      window_(CreateWindowExW(extendedStyle, windowClass, L"", WS_CHILD | WS_VISIBLE | style, 0, 0, 0, 0,
                              form->handle(), nullptr, GetModuleHandleW(nullptr), nullptr)) {
  if (!window_) throw std::runtime_error("无法创建窗口控件");
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(form->designFont()), FALSE);
}

Control::~Control() {
  // Notifications sent while the window goes no longer reach this object.
  SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
  DestroyWindow(window_);
}

// The slot is cast without a type check, so nothing but a Control may be stored there in a window
// whose handle gets here.
Control* Control::of(HWND window) {
  if (!window) return nullptr;
  return reinterpret_cast<Control*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

void Control::setGeometry(int left, int top, int width, int height) {
  left_ = left, top_ = top, width_ = width, height_ = height;
  MoveWindow(window_, form_->scaled(left), form_->scaled(top), form_->scaled(width), form_->scaled(height), TRUE);
}

void Control::move(int left, int top) {
  left_ = left, top_ = top;
  SetWindowPos(window_, nullptr, form_->scaled(left), form_->scaled(top), 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::rescale(int /*oldDpi*/) {
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(form_->designFont()), TRUE);
  // The form has already switched to its new dpi. A width still at -1 means only move() placed the
  // control, so its present size is left alone.
  if (width_ >= 0)
    setGeometry(left_, top_, width_, height_);
  else
    move(left_, top_);
}

std::wstring Control::windowText() const {
  // One extra character makes room for the terminator, and the count actually copied then trims
  // it: "abc" needs a buffer of 4 and ends at size 3.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(window_)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(window_, text.data(), static_cast<int>(text.size()))));
  return text;
}

// The form deletes what it adopts, so controls must be created with new and never deleted by the
// caller.
Button::Button(Form* form) : Control(form, L"BUTTON", WS_TABSTOP | BS_PUSHBUTTON) { form->adopt(this); }

void Button::setCaption(const std::string& caption) { SetWindowTextW(handle(), wide(caption).c_str()); }

void Button::command(WORD code) {
  // Calling an empty std::function would throw, so a button without a handler ignores the click.
  if (code == BN_CLICKED && onClick_) onClick_();
}

Edit::Edit(Form* form) : Control(form, L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE) {
  form->adopt(this);
}

void Edit::setText(const std::string& text) { SetWindowTextW(handle(), wide(text).c_str()); }

std::string Edit::textUtf8() const { return utf8(windowText()); }

// SS_NOPREFIX: an "&" in a caption is a character, not an accelerator mark.
Label::Label(Form* form) : Control(form, L"STATIC", SS_LEFT | SS_NOPREFIX) { form->adopt(this); }

void Label::setCaption(const std::string& caption) { SetWindowTextW(handle(), wide(caption).c_str()); }

std::string Label::captionUtf8() const { return utf8(windowText()); }

// Sizes the window directly and leaves the designed width at -1, so a later rescale moves the
// label and then fits it again.
AutoLabel::AutoLabel(Form* form) : Label(form) {
  const SIZE size = fittedSize(L"");
  SetWindowPos(handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

SIZE AutoLabel::fittedSize(const std::wstring& text) const {
  const std::wstring measured = text.empty() ? std::wstring(L" ") : text;
  HDC dc = GetDC(handle());
  // A fresh device context does not carry the window's font, so the form's font is selected for
  // measuring and the former one put back before release.
  HGDIOBJ before = SelectObject(dc, form()->designFont());
  SIZE size{};
  GetTextExtentPoint32W(dc, measured.c_str(), static_cast<int>(measured.size()), &size);
  TEXTMETRICW metrics{};
  GetTextMetricsW(dc, &metrics);
  SelectObject(dc, before);
  ReleaseDC(handle(), dc);
  return {size.cx, metrics.tmHeight};
}

void AutoLabel::rescale(int oldDpi) {
  Control::rescale(oldDpi);
  setCaption(captionUtf8());  // fitted again in the new font
}

// Hides Label::setCaption rather than overriding it: a call through a Label pointer changes the
// text without fitting the size.
void AutoLabel::setCaption(const std::string& caption) {
  const std::wstring text = wide(caption);
  // Fitted first, so the new text is drawn once, over its whole width.
  const SIZE size = fittedSize(text);
  SetWindowPos(handle(), nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  SetWindowTextW(handle(), text.c_str());
  InvalidateRect(handle(), nullptr, TRUE);
}

}  // namespace ui
