/*
 * Shows notices and errors in modal message boxes through one helper. An owner form is disabled
 * while its box is up, which makes the form refuse to close; without an owner the box stands
 * alone.
 */
#include "ui/message_boxes.h"

#include <windows.h>

#include <algorithm>

#include "ui/win32/form.h"
#include "ui/win32/wide_text.h"

namespace ui {
namespace {

void run(Form* owner, const std::string& text, const std::string& caption, UINT flags) {
  MessageBoxW(owner ? owner->handle() : nullptr, wide(text).c_str(), wide(caption).c_str(), flags);
}

}  // namespace

// The notice's flags as designed.
constexpr UINT kNoticeFlags = MB_OK | MB_ICONINFORMATION | MB_TOPMOST;
// MB_ICONINFORMATION is 0x40, MB_TOPMOST 0x40000 and MB_OK 0.
static_assert(kNoticeFlags == 0x40040);

void showNotice(Form* owner, const std::string& text, const std::string& caption, const std::string& detail) {
  run(owner, noticeText(text, detail), caption, kNoticeFlags);
}

// Drops the folders, cuts at the first dot and lowers all but the first letter:
// "C:\Apps\DEMO.V2.EXE" gives "Demo".
std::string applicationTitle(const std::string& executablePath) {
  std::wstring name = wide(executablePath);
  name.erase(0, name.find_last_of(L"\\/:") + 1);  // npos + 1 is 0: nothing to erase
  // Without a dot, npos is clamped to the size and nothing is cut.
  name.erase(std::min(name.find(L'.'), name.size()));
  if (name.size() > 1) CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
  return utf8(name);
}

void showDefaultError(Form* owner, const std::string& executablePath, const std::string& message) {
  run(owner, errorText(message), applicationTitle(executablePath), MB_OK | MB_ICONERROR);
}

}  // namespace ui
