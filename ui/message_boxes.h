#pragma once
// The two kinds of message box the window shows: the notice box for the
// system's own messages, and the default error display for an error that a
// handler did not catch. Texts are UTF-8.

#include <string>

namespace ui {

class Form;

// Modal, owned by `owner`, OK button, information icon, on top of other windows.
// A detail (the reason for a failure, what the user must know of a success)
// follows the text as a paragraph of its own; none when empty. The box is at
// least as wide as its caption needs.
void showNotice(Form* owner, const std::string& text, const std::string& caption, const std::string& detail = {});
// The text a notice shows: text, then detail after a blank line.
std::string noticeText(const std::string& text, const std::string& detail);

// The caption of the default error display: the executable's file name up to
// its first ".", every character after the first in lower case.
std::string applicationTitle(const std::string& executablePath);
// The message as shown: "." appended when its last character sorts above ".".
std::string errorText(const std::string& message);
// Modal, owned by `owner`, error icon, OK button, caption applicationTitle().
void showDefaultError(Form* owner, const std::string& executablePath, const std::string& message);

}  // namespace ui
