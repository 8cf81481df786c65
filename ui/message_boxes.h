#pragma once
// The two kinds of message box the window shows: the notice box for the
// system's own messages, and the default error display for an error that a
// handler did not catch.

#include <QString>

class QWidget;

namespace ui {

// Modal, owned by `owner`, OK button, information icon, on top of other windows.
// A detail (the reason for a failure, what the user must know of a success)
// follows the text as a paragraph of its own; none when empty.
void showNotice(QWidget* owner, const QString& text, const QString& caption, const QString& detail = {});
// The text a notice shows: text, then detail after a blank line.
QString noticeText(const QString& text, const QString& detail);

// The caption of the default error display: the executable's file name up to
// its first ".", every character after the first in lower case.
QString applicationTitle(const QString& executablePath);
// The message as shown: "." appended when its last character sorts above ".".
QString errorText(const QString& message);
// Modal, owned by `owner`, error icon, OK button, caption applicationTitle().
void showDefaultError(QWidget* owner, const QString& executablePath, const QString& message);

}  // namespace ui
