#pragma once
// A window in a program folder of its own, shown, with a status line and a
// modal script at hand, as the handler tests need it.

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <filesystem>
#include <memory>

#include "Unit1.h"
#include "ui/controls.h"
#include "modal_script.h"
#include "temp_dir.h"
#include "ui/auto_label.h"
#include "ui/db_grid.h"

namespace testing_support {

struct ShownForm {
  TempDir program;  // the folder of the (pretend) executable, where zb.mdb lies
  TempDir data;     // where the text files and outputs lie
  std::unique_ptr<TForm1> form;

  explicit ShownForm(const std::string& executable = "txt2dbf") {
    form = std::make_unique<TForm1>(program.file(executable));
    form->show();
  }
  std::string workingDatabase() const { return program.folder() + "/zb.mdb"; }
  bool workingDatabaseExists() const { return std::filesystem::exists(workingDatabase()); }

  // Presses a button; the handler has returned when this does. True when
  // the script played every step and met no dialog it did not expect.
  static bool press(QPushButton* button, ModalScript& script) {
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::qWait(20);  // a stray dialog would show up in this time
    return script.finished() && !script.unexpected;
  }
};

// Everything a handler may change, to compare before and after.
struct Controls {
  QString edt1, edt2, lbl3;
  bool btn3 = false, btn1 = false;
  int gridColumns = 0, gridRows = 0;

  static Controls of(const TForm1& f) {
    return {f.edt1->text(), f.edt2->text(), f.lbl3->text(), f.btn3->isEnabled(), f.btn1->isEnabled(),
            f.dbgrdh1->model()->columnCount(), f.dbgrdh1->model()->rowCount()};
  }
  bool operator==(const Controls&) const = default;
};

}  // namespace testing_support
