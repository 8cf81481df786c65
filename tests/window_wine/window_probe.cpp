// Looks at the running window from another process, as a user's tools
// would: no part of the window is there for it. Run under the same Wine
// prefix as the window.
//
//   window_probe form         the main window and its controls, as JSON
//   window_probe boxes        every dialog shown (message boxes, the open
//                             dialog): caption, texts, topmost, whether
//                             the title bar has room for the whole
//                             caption, as JSON
//   window_probe scroll ROW   brings the grid's row ROW (0-based) into view
//                             and prints the first row shown
//   window_probe close        asks the main window to close, as its close box does
//   window_probe end-task     asks it with WM_CLOSE, as Task Manager's End task does
//   window_probe count        how many main windows are shown

#include <windows.h>

#include <commctrl.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr wchar_t kTitle[] = L"TXT转换DBF(固定格式)";

std::string utf8(const std::wstring& text) {
  if (text.empty()) return {};
  const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                         nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), length, nullptr,
                      nullptr);
  return bytes;
}

std::string quoted(const std::wstring& text) {
  std::string out = "\"";
  for (char c : utf8(text)) {
    if (c == '"' || c == '\\') out += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

// WM_GETTEXT is carried between processes by the system, so it works here.
std::wstring textOf(HWND window) {
  std::wstring text(static_cast<std::size_t>(SendMessageW(window, WM_GETTEXTLENGTH, 0, 0)) + 1, L'\0');
  const LRESULT n = SendMessageW(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data()));
  text.resize(static_cast<std::size_t>(n));
  return text;
}

std::wstring classOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

std::vector<HWND> children(HWND parent) {
  std::vector<HWND> found;
  for (HWND child = GetWindow(parent, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) found.push_back(child);
  return found;
}

HWND mainWindow() { return FindWindowW(nullptr, kTitle); }

// Whether a window is wide enough for its caption in the title bar's font,
// beside the window icon and the close button, with the frame on both sides.
bool captionFits(HWND window) {
  NONCLIENTMETRICSW metrics{};
  metrics.cbSize = sizeof metrics;
  if (!SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0)) return false;
  HFONT font = CreateFontIndirectW(&metrics.lfCaptionFont);
  HDC dc = GetDC(nullptr);
  HGDIOBJ before = SelectObject(dc, font);
  const std::wstring caption = textOf(window);
  SIZE size{};
  GetTextExtentPoint32W(dc, caption.c_str(), static_cast<int>(caption.size()), &size);
  SelectObject(dc, before);
  ReleaseDC(nullptr, dc);
  DeleteObject(font);
  RECT frame{};
  GetWindowRect(window, &frame);
  const int needed = size.cx + GetSystemMetrics(SM_CXSMICON) + metrics.iCaptionWidth + 4 * GetSystemMetrics(SM_CXFRAME);
  return frame.right - frame.left >= needed;
}

// A rectangle in the client coordinates of `of`.
std::string rectIn(HWND window, HWND of) {
  RECT r;
  GetWindowRect(window, &r);
  MapWindowPoints(HWND_DESKTOP, of, reinterpret_cast<POINT*>(&r), 2);
  return "[" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right - r.left) + "," +
         std::to_string(r.bottom - r.top) + "]";
}

std::string flag(bool on) { return on ? "true" : "false"; }

int form() {
  HWND form = mainWindow();
  if (!form) return 2;
  RECT client;
  GetClientRect(form, &client);
  POINT origin{0, 0};
  ClientToScreen(form, &origin);
  RECT outer;
  GetWindowRect(form, &outer);
  std::string out = "{\"title\":" + quoted(textOf(form)) + ",\"window\":[" + std::to_string(outer.left) + "," +
                    std::to_string(outer.top) + "],\"client\":[" + std::to_string(origin.x) + "," +
                    std::to_string(origin.y) + "," + std::to_string(client.right) + "," +
                    std::to_string(client.bottom) + "]";
  const LONG_PTR style = GetWindowLongPtrW(form, GWL_STYLE);
  out += ",\"sizable\":" + flag(style & WS_THICKFRAME) + ",\"minimize\":" + flag(style & WS_MINIMIZEBOX) +
         ",\"maximize\":" + flag(style & WS_MAXIMIZEBOX) + ",\"sysmenu\":" + flag(style & WS_SYSMENU);
  HWND focus = nullptr;
  GUITHREADINFO gui{};
  gui.cbSize = sizeof gui;
  if (GetGUIThreadInfo(GetWindowThreadProcessId(form, nullptr), &gui)) focus = gui.hwndFocus;
  out += ",\"controls\":[";
  bool first = true;
  for (HWND child : children(form)) {
    const std::wstring kind = classOf(child);
    out += std::string(first ? "" : ",") + "{\"class\":" + quoted(kind) + ",\"rect\":" + rectIn(child, form) +
           ",\"text\":" + quoted(textOf(child)) + ",\"enabled\":" + flag(IsWindowEnabled(child)) +
           ",\"visible\":" + flag(IsWindowVisible(child)) +
           ",\"tabstop\":" + flag(GetWindowLongPtrW(child, GWL_STYLE) & WS_TABSTOP) + ",\"focus\":" +
           flag(child == focus);
    if (kind == WC_LISTVIEWW) {
      HWND header = reinterpret_cast<HWND>(SendMessageW(child, LVM_GETHEADER, 0, 0));
      const LRESULT columns = SendMessageW(header, HDM_GETITEMCOUNT, 0, 0);
      out += ",\"rows\":" + std::to_string(SendMessageW(child, LVM_GETITEMCOUNT, 0, 0)) + ",\"top\":" +
             std::to_string(SendMessageW(child, LVM_GETTOPINDEX, 0, 0)) + ",\"widths\":[";
      for (LRESULT c = 0; c < columns; ++c)
        out += std::string(c ? "," : "") + std::to_string(SendMessageW(child, LVM_GETCOLUMNWIDTH, c, 0));
      out += "]";
    }
    out += "}";
    first = false;
  }
  std::printf("%s]}\n", out.c_str());
  return 0;
}

int boxes() {
  std::string out = "[";
  struct Found {
    std::string* out;
    bool first = true;
  } found{&out};
  EnumWindows(
      [](HWND window, LPARAM data) {
        auto& f = *reinterpret_cast<Found*>(data);
        if (!IsWindowVisible(window) || classOf(window) != L"#32770") return TRUE;
        std::string texts;
        for (HWND child : children(window))
          if (classOf(child) == L"Static" && !textOf(child).empty())
            texts += std::string(texts.empty() ? "" : ",") + quoted(textOf(child));
        *f.out += std::string(f.first ? "" : ",") + "{\"title\":" + quoted(textOf(window)) + ",\"texts\":[" +
                  texts + "],\"topmost\":" + flag(GetWindowLongPtrW(window, GWL_EXSTYLE) & WS_EX_TOPMOST) +
                  ",\"owner\":" + flag(GetWindow(window, GW_OWNER) == mainWindow()) +
                  ",\"captionFits\":" + flag(captionFits(window)) + "}";
        f.first = false;
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&found));
  std::printf("%s]\n", out.c_str());
  return 0;
}

int scroll(long row) {
  HWND form = mainWindow();
  HWND grid = form ? FindWindowExW(form, nullptr, WC_LISTVIEWW, nullptr) : nullptr;
  if (!grid) return 2;
  SendMessageW(grid, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  std::printf("%ld\n", static_cast<long>(SendMessageW(grid, LVM_GETTOPINDEX, 0, 0)));
  return 0;
}

int endTask() {
  HWND form = mainWindow();
  if (!form) return 2;
  PostMessageW(form, WM_CLOSE, 0, 0);
  return 0;
}

int count() {
  int shown = 0;
  EnumWindows(
      [](HWND window, LPARAM n) {
        if (IsWindowVisible(window) && textOf(window) == kTitle) ++*reinterpret_cast<int*>(n);
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&shown));
  std::printf("%d\n", shown);
  return 0;
}

int close() {
  HWND form = mainWindow();
  if (!form) return 2;
  PostMessageW(form, WM_SYSCOMMAND, SC_CLOSE, 0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  if (command == "form") return form();
  if (command == "boxes") return boxes();
  if (command == "scroll" && argc > 2) return scroll(std::strtol(argv[2], nullptr, 10));
  if (command == "close") return close();
  if (command == "count") return count();
  if (command == "end-task") return endTask();
  std::fprintf(stderr, "usage: window_probe form|boxes|scroll ROW|close|end-task|count\n");
  return 1;
}
