#pragma once
// Runs an event handler so that no exception crosses the platform's message
// loop: an error the handler did not catch ends it and goes to the default
// error display, and the window stays as the handler left it.

#include <exception>
#include <string>
#include <utility>

#include "os_error.h"
#include "ui/message_boxes.h"

namespace ui {

template <typename Handler>
void runHandler(Form* owner, const std::string& executablePath, Handler&& handler) noexcept {
  std::string message;
  try {
    std::forward<Handler>(handler)();
    return;
  } catch (const std::exception& e) {
    message = store::userMessage(e);
  } catch (...) {
    message = "发生未知错误";
  }
  showDefaultError(owner, executablePath, message);
}

}  // namespace ui
