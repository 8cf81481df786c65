/*
 * Presses reach the handler through one connection made at construction, so setOnClick replaces
 * the earlier handler.
 */
#include "ui/qt/controls.h"

namespace ui {

Button::Button(QWidget* parent) : QPushButton(parent) {
  connect(this, &QPushButton::clicked, this, [this] {
    if (onClick_) onClick_();
  });
}

void Button::setOnClick(std::function<void()> handler) { onClick_ = std::move(handler); }

}  // namespace ui
