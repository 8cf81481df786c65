#pragma once
// Runs an event handler so that no exception crosses Qt's event loop: an
// error the handler did not catch ends it and goes to the default error
// display, and the window stays as the handler left it.

#include <QString>

#include <exception>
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
  } catch (const std::exception& e) {
    message = QString::fromStdString(store::userMessage(e));
  } catch (...) {
    message = QStringLiteral("发生未知错误");
  }
  showDefaultError(owner, executablePath, message);
}

}  // namespace ui
