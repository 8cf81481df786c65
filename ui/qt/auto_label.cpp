/*
 * Refits the label when setCaption() runs or the font changes; setText() alone does not call for a
 * refit.
 */
#include "ui/qt/auto_label.h"

#include <QEvent>
#include <QFontMetrics>

namespace ui {

AutoLabel::AutoLabel(QWidget* parent) : QLabel(parent) {
  // fittedSize() measures the text alone, so a margin or indent would leave the caption too little
  // room.
  setMargin(0);
  setIndent(0);
  setTextFormat(Qt::PlainText);
  resize(fittedSize(QString()));
}

QSize AutoLabel::fittedSize(const QString& text) const {
  const QFontMetrics metrics(font());
  return {metrics.horizontalAdvance(text.isEmpty() ? QStringLiteral(" ") : text), metrics.height()};
}

void AutoLabel::setCaption(const std::string& text) {
  setText(QString::fromStdString(text));
  resize(fittedSize(this->text()));
}

void AutoLabel::changeEvent(QEvent* event) {
  QLabel::changeEvent(event);
  if (event->type() == QEvent::FontChange) resize(fittedSize(text()));
}

}  // namespace ui
