#pragma once
// The main window TForm1: its sixteen components as designed and its four
// handlers. Everything a handler passes to the next lives in the controls.
// One source for every platform: the components are the ui/ stand-ins.

#include <memory>
#include <optional>
#include <string>

#include "engine.h"
#include "ui/form.h"

namespace ui {
class AutoLabel;
class BusyWindow;
class Button;
class DataSource;
class DbGrid;
class Edit;
class Label;
class OpenDialog;
}  // namespace ui

class TForm1 : public ui::Form {
 public:
  // executablePath decides the program folder (edt3) and the error caption;
  // tests give each window a folder of its own.
  explicit TForm1(std::string executablePath = {});
  ~TForm1() override;

  ui::DbGrid* dbgrdh1;
  ui::AutoLabel* lbl3;
  ui::Label* lbl2;
  ui::Edit* edt2;
  ui::Label* lbl1;
  ui::Edit* edt1;
  ui::Button* btn3;
  ui::Button* btn1;
  ui::Edit* edt3;
  std::unique_ptr<store::Connection> con1;
  std::unique_ptr<store::Connection> con2;
  std::unique_ptr<store::Query> qry1;  // freed explicitly in FormClose
  std::unique_ptr<store::Query> qry2;  // freed explicitly in FormClose
  ui::DataSource* ds1;
  ui::DataSource* ds2;
  ui::OpenDialog* dlgOpen1;

  void FormShow(ui::Object* Sender);
  void FormClose(ui::Object* Sender, ui::CloseAction* Action);
  void btn3Click(ui::Object* Sender);
  void btn1Click(ui::Object* Sender);

 protected:
  void onShow() override;
  void onClose(ui::CloseAction* action) override;

 private:
  void buildDesign();
  // Runs a handler inside the default error display's catch.
  template <typename Handler>
  void run(Handler&& handler);

  std::string executablePath_;  // the running program, or the one a test names
  ui::BusyWindow* busy_;        // keeps the window painted during the engine calls
  // The working database this window made, held from its creation until
  // FormClose: no other copy of the program deletes it, and the window's
  // connections and query read that file or fail.
  std::optional<store::fs::HeldFile> workingDatabase_;
};

// The program's one window, made by the program's entry.
extern TForm1* Form1;
