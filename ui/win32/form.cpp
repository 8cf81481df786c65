/*
 * Runs the top-level window, its messages and the thread's message loop. The constructor makes the
 * window and then installs the form's own procedure, which routes notifications to the control
 * whose window sent them and handles activation, resolution changes and closing. A close runs
 * onClose() and destroys the window, whose WM_DESTROY posts the quit message that ends
 * Application::run(); the Form object itself lives on until its owner frees it. Application must
 * be constructed before any form with a list view, because it registers that window class.
 */
#include "ui/win32/form.h"

#include <commctrl.h>
#include <objbase.h>

#include <stdexcept>

#include "ui/win32/controls.h"
#include "ui/win32/wide_text.h"

namespace ui {
namespace {

constexpr wchar_t kWindowClass[] = L"txt2dbfForm";
// Posted to a form with a control's window: run that control's deferred().
constexpr UINT kDeferredMessage = WM_APP + 1;
// A dialog border, a title with the system menu and close box, no resizing.
constexpr DWORD kStyle = WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN;
constexpr DWORD kExtendedStyle = WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE | WS_EX_CONTROLPARENT;

void registerWindowClass() {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof windowClass;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  // Later forms find the class registered by the first and leave here.
  if (GetClassInfoExW(instance, kWindowClass, &windowClass)) return;
  windowClass.lpfnWndProc = DefWindowProcW;  // replaced by each form's own at creation
  windowClass.hInstance = instance;
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // Win32 takes a system colour index plus one in place of a brush.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(1));
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&windowClass)) throw std::runtime_error("无法注册窗口类");
}

}  // namespace

Form::Form() {
  registerWindowClass();
  window_ = CreateWindowExW(kExtendedStyle, kWindowClass, L"", kStyle, CW_USEDEFAULT, CW_USEDEFAULT, 320, 240,
                            nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!window_) throw std::runtime_error("无法创建窗口");
  dpi_ = static_cast<int>(GetDpiForWindow(window_));
  if (dpi_ <= 0) dpi_ = 96;
  // The pointer goes in before the procedure that reads it. Messages sent during creation went to
  // DefWindowProcW, so none reached a form still being built.
  SetWindowLongPtrW(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  SetWindowLongPtrW(window_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Form::procedure));
}

// Controls go first, while their parent window may still exist, and the font last, since they draw
// with it.
Form::~Form() {
  components_.clear();
  // A close has usually destroyed the window already. If not, clearing the pointer sends the
  // remaining messages to the default procedure, so WM_DESTROY posts no quit message from here.
  if (IsWindow(window_)) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
  if (font_) DeleteObject(font_);
}

void Form::setCaption(const std::string& caption) { SetWindowTextW(window_, wide(caption).c_str()); }

void Form::setClientSize(int width, int height) {
  // The rectangle starts as the client area and grows outward by the frame, so left and top turn
  // negative and the outer size is a difference.
  RECT frame{0, 0, scaled(width), scaled(height)};
  AdjustWindowRectExForDpi(&frame, kStyle, FALSE, kExtendedStyle, static_cast<UINT>(dpi_));
  SetWindowPos(window_, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::setPosition(int left, int top) {
  SetWindowPos(window_, nullptr, left, top, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void Form::setDesignFont(const std::string& face, int points) {
  fontFace_ = face;
  fontPoints_ = points;
  // A negative height asks for character height without internal leading: 9 points give -12 at 96
  // dpi and -18 at 144.
  const int height = -MulDiv(points, dpi_, 72);
  HFONT font = CreateFontW(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                           CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE, wide(face).c_str());
  if (!font) return;  // the system's font stays
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
  // Reaches nested windows too, such as a list view's header.
  EnumChildWindows(
      window_,
      [](HWND child, LPARAM f) {
        SendMessageW(child, WM_SETFONT, static_cast<WPARAM>(f), TRUE);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(font));
  // Deleted only now that the window and its children have the new font; before that they would
  // draw with a dead handle.
  if (font_) DeleteObject(font_);
  font_ = font;
}

// The new dpi is stored first because scaled() and setDesignFont() read it. The new font comes
// before the controls' rescale(), since an AutoLabel measures its text with it. Components that
// are not controls are skipped.
void Form::changeResolution(int dpi, const RECT& suggested) {
  const int oldDpi = dpi_;
  dpi_ = dpi;
  if (fontPoints_ > 0) setDesignFont(fontFace_, fontPoints_);
  for (const auto& component : components_)
    if (auto* control = dynamic_cast<Control*>(component.get())) control->rescale(oldDpi);
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Link a longer chain from front to back: moving a later pair first can leave its second control
// behind when the first is moved afterwards.
void Form::setTabOrder(Control* first, Control* second) {
  // Tab follows the order of the child windows: second goes right after first.
  SetWindowPos(second->handle(), first->handle(), 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void Form::show() {
  ShowWindow(window_, SW_SHOWNORMAL);
  UpdateWindow(window_);
  onShow();
  // Chosen after onShow(), so controls the handler enabled or disabled are taken into account.
  if (HWND first = GetNextDlgTabItem(window_, nullptr, FALSE)) SetFocus(first);
}

// Sent, not posted: the window may be gone when this returns, or still there if the close was held
// or refused. After a finished close it does nothing.
void Form::close() {
  if (IsWindow(window_)) SendMessageW(window_, WM_CLOSE, 0, 0);
}

// Adopt an object once only, as a second entry would delete it twice.
void Form::adopt(Object* component) { components_.emplace_back(component); }

bool Form::takeKeptClose() noexcept {
  const bool kept = closeKept_;
  closeKept_ = false;
  return kept;
}

void Form::defer(Control* control) {
  // The window handle is posted rather than the object's pointer, so a control destroyed before
  // the message arrives is not found and nothing runs.
  PostMessageW(window_, kDeferredMessage, 0, reinterpret_cast<LPARAM>(control->handle()));
}

LRESULT CALLBACK Form::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  auto* form = reinterpret_cast<Form*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!form) return DefWindowProcW(window, message, wParam, lParam);
  return form->handle(message, wParam, lParam);
}

LRESULT Form::handle(UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      // Menu and accelerator commands carry no control window, and Control::of turns that null
      // into no call.
      if (Control* control = Control::of(reinterpret_cast<HWND>(lParam))) control->command(HIWORD(wParam));
      return 0;
    case WM_NOTIFY: {
      auto* header = reinterpret_cast<NMHDR*>(lParam);
      LRESULT result = 0;
      if (Control* control = Control::of(header->hwndFrom); control && control->notify(header, result))
        return result;
      break;
    }
    case kDeferredMessage:
      if (Control* control = Control::of(reinterpret_cast<HWND>(lParam))) control->deferred();
      return 0;
    case WM_ACTIVATE:
      // As a dialog does: the focus goes back to the control that had it
      // before a box or the open dialog took it, or to the first that takes it.
      if (LOWORD(wParam) == WA_INACTIVE) {
        HWND focus = GetFocus();
        // Only a focus inside this form is remembered.
        if (focus && IsChild(window_, focus)) focused_ = focus;
      } else {
        // The remembered control may have been destroyed, disabled or hidden since, and then the
        // first tab stop takes its place.
        HWND target = focused_ && IsWindow(focused_) && IsWindowEnabled(focused_) && IsWindowVisible(focused_)
                          ? focused_
                          : GetNextDlgTabItem(window_, nullptr, FALSE);
        if (target) SetFocus(target);
      }
      // DefWindowProcW would put the focus on the form itself and undo the choice above.
      return 0;
    case WM_DPICHANGED:
      // Windows passes the new dpi in wParam and a suggested window rectangle in lParam.
      changeResolution(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_SETCURSOR:
      if (closesHeld_) {
        SetCursor(LoadCursorW(nullptr, IDC_WAIT));
        // TRUE stops the search for a cursor, so a child such as an edit does not put its own
        // back.
        return TRUE;
      }
      break;
    case WM_CLOSE:
      if (closesHeld_) {
        // Only noted here. Whoever held the closes has to read takeKeptClose() and close the form
        // again.
        closeKept_ = true;
        return 0;
      }
      // A box or the open dialog of this window is up (it disables its owner):
      // the handler that opened it is still running, so the close is refused.
      if (!IsWindowEnabled(window_)) return 0;
      {
        CloseAction action;
        // The action carries nothing back, so the handler cannot stop the close.
        onClose(&action);
      }
      DestroyWindow(window_);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window_, message, wParam, lParam);
}

Application::Application(int /*argc*/, char** /*argv*/) {
  const INITCOMMONCONTROLSEX classes{sizeof(INITCOMMONCONTROLSEX), ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES};
  InitCommonControlsEx(&classes);
  // The open-file dialog's shell parts want a single-threaded apartment.
  comReady_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED | COINIT_DISABLE_OLE1DDE));
}

Application::~Application() {
  // Each successful CoInitializeEx, even on a thread already initialized, needs one
  // CoUninitialize; a failed one must have none.
  if (comReady_) CoUninitialize();
}

int Application::run() {
  MSG message;
  // GetMessageW gives 0 for the quit message and -1 for an error, and both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    // Tab, Shift+Tab and the arrow keys move between the form's controls.
    HWND top = GetAncestor(message.hwnd, GA_ROOT);
    // A true result means the message has been dispatched already, so dispatching it again would
    // handle it twice.
    if (top && IsDialogMessageW(top, &message)) continue;
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return static_cast<int>(message.wParam);
}

}  // namespace ui
