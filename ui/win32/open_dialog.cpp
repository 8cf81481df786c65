#include "ui/win32/open_dialog.h"

#include <commdlg.h>

#include <vector>

#include "ui/win32/wide_text.h"

namespace ui {
namespace {

// A path of the longest form the system takes, with its terminator.
constexpr std::size_t kLongestPath = 32768;

}  // namespace

bool OpenDialog::execute() {
  // The dialog takes the pairs separated by NULs and ended by two.
  std::wstring filter = wide(filter_);
  for (wchar_t& c : filter)
    if (c == L'|') c = L'\0';
  filter.append(2, L'\0');
  std::vector<wchar_t> name(kLongestPath, L'\0');
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = owner_->handle();
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = static_cast<DWORD>(filterIndex_);
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  // The read-only box hidden, the dialog resizable; the name typed need not
  // exist: the import itself reports a missing file.
  dialog.Flags = OFN_EXPLORER | OFN_HIDEREADONLY | OFN_ENABLESIZING | OFN_NOCHANGEDIR;
  if (!GetOpenFileNameW(&dialog)) return false;
  fileName_ = utf8(name.data());
  return true;
}

}  // namespace ui
