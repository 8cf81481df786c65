#pragma once
// Runs an event handler so that no exception crosses Qt's event loop: an
// error the handler did not catch ends it and goes to the default error
// display, and the window stays as the handler left it.

#include <QString>

#include <exception>
#include <new>
#include <utility>

#include "os_error.h"
#include "ui/message_boxes.h"

namespace ui {

template <typename Handler>
void runHandler(QWidget* owner, const QString& executablePath, Handler&& handler) noexcept {
  QString message;
  try {
    std::forward<Handler>(handler)();
    return;
  } catch (const std::bad_alloc&) {  // its what() is the library's English
    message = QString::fromUtf8(store::faultText(store::OsFault::OutOfMemory));
  } catch (const std::exception& e) {
    message = QString::fromStdString(e.what());
  } catch (...) {
    message = QStringLiteral("发生未知错误");
  }
  showDefaultError(owner, executablePath, message);
}

}  // namespace ui
