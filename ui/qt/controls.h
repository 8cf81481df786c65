#pragma once
// The Qt bodies of the standard controls: Qt's own widgets with the few
// calls the form makes in the engine's UTF-8 text.

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <string>

#include "ui/qt/auto_label.h"

namespace ui {

class Button : public QPushButton {
  Q_OBJECT

 public:
  explicit Button(QWidget* parent);
  void setCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
  // What a press runs.
  void setOnClick(std::function<void()> handler);

 private:
  std::function<void()> onClick_;
};

class Edit : public QLineEdit {
  Q_OBJECT

 public:
  explicit Edit(QWidget* parent) : QLineEdit(parent) {}
  using QLineEdit::setText;
  void setText(const std::string& text) { setText(QString::fromStdString(text)); }
  std::string textUtf8() const { return text().toStdString(); }
};

class Label : public QLabel {
  Q_OBJECT

 public:
  explicit Label(QWidget* parent) : QLabel(parent) {}
  void setCaption(const std::string& caption) { setText(QString::fromStdString(caption)); }
};

}  // namespace ui
