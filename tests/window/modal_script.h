#pragma once
// Plays the user's part in the modal dialogs a handler opens: each step
// waits for the next visible modal widget of its kind, records what it
// showed, then fills, accepts or cancels it. A handler's dialogs run in
// nested event loops, so the script runs from a timer. Keep one script
// alive at a time: a finished one closes any further dialog as unexpected.

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <deque>
#include <functional>
#include <vector>

namespace testing_support {

struct SeenBox {
  QString caption;
  QString text;
  QMessageBox::Icon icon = QMessageBox::NoIcon;
  bool onTop = false;
  bool modal = false;
  QWidget* owner = nullptr;
  QString lbl3;  // the status line while the box was up
  int width = 0;      // of the box as shown
  QFont font;         // the box's
};

struct SeenDialog {
  QStringList nameFilters;
  QString selectedFilter;
  bool native = true;
  QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
  QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptSave;
  QString defaultSuffix;
  QWidget* owner = nullptr;
};

class ModalScript {
 public:
  // status: the label whose text each message box records.
  explicit ModalScript(const QLabel* status = nullptr) : status_(status) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
    timer_.start();
  }

  // Types path into the file dialog's name field and accepts.
  ModalScript& choose(const QString& path) {
    steps_.push_back([this, path](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog) return false;
      record(dialog);
      auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
      if (!edit) return false;
      edit->setText(path);
      QTest::keyClick(edit, Qt::Key_Return);
      return true;
    });
    return *this;
  }
  ModalScript& cancel() {
    steps_.push_back([this](QWidget* w) {
      auto* dialog = qobject_cast<QFileDialog*>(w);
      if (!dialog) return false;
      record(dialog);
      dialog->reject();
      return true;
    });
    return *this;
  }
  // Records the message box and presses its OK button.
  ModalScript& ok() {
    steps_.push_back([this](QWidget* w) {
      auto* box = qobject_cast<QMessageBox*>(w);
      if (!box) return false;
      boxes.push_back({box->windowTitle(), box->text(), box->icon(),
                       box->windowFlags().testFlag(Qt::WindowStaysOnTopHint), box->isModal(),
                       box->parentWidget(), status_ ? status_->text() : QString(), box->width(), box->font()});
      if (QAbstractButton* button = box->button(QMessageBox::Ok)) button->click();
      else box->accept();
      return true;
    });
    return *this;
  }

  bool finished() const { return steps_.empty(); }
  // A modal widget that no step expected (a dialog or box too many).
  QWidget* unexpected = nullptr;

  std::vector<SeenBox> boxes;
  std::vector<SeenDialog> dialogs;

 private:
  void record(QFileDialog* d) {
    dialogs.push_back({d->nameFilters(), d->selectedNameFilter(), !d->testOption(QFileDialog::DontUseNativeDialog),
                       d->fileMode(), d->acceptMode(), d->defaultSuffix(), d->parentWidget()});
  }
  void tick() {
    QWidget* w = QApplication::activeModalWidget();
    if (!w || !w->isVisible()) return;
    if (steps_.empty()) {
      unexpected = w;
      w->close();
      return;
    }
    if (steps_.front()(w)) steps_.pop_front();
  }

  const QLabel* status_;
  QTimer timer_;
  std::deque<std::function<bool(QWidget*)>> steps_;
};

}  // namespace testing_support
