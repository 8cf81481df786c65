#pragma once
// A label that keeps its size fitted to its caption, as an auto-sized label
// does: the caption's width and one line's height in the label's font; an
// empty caption measures as one space.

#include <QLabel>

#include <string>

namespace ui {

class AutoLabel : public QLabel {
  Q_OBJECT

 public:
  explicit AutoLabel(QWidget* parent = nullptr);
  // Sets the caption and refits the size, keeping the top-left corner.
  void setCaption(const std::string& text);
  // The size a caption takes in this label's font.
  QSize fittedSize(const QString& text) const;

 protected:
  void changeEvent(QEvent* event) override;
};

}  // namespace ui
