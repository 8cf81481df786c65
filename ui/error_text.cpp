#include "ui/message_boxes.h"

namespace ui {

std::string noticeText(const std::string& text, const std::string& detail) {
  return detail.empty() ? text : text + "\n\n" + detail;
}

std::string errorText(const std::string& message) {
  // The last character's first byte: a UTF-8 continuation byte is 10xxxxxx.
  std::size_t last = message.size();
  while (last > 0 && (static_cast<unsigned char>(message[last - 1]) & 0xC0) == 0x80) --last;
  if (last == 0) return message;
  const auto lead = static_cast<unsigned char>(message[last - 1]);
  // Any character of more than one byte is above U+007F, so above ".".
  return lead > '.' ? message + '.' : message;
}

}  // namespace ui
