// The program's entry: the application object, the one window Form1, and
// the message loop until that window closes.

#include "Unit1.h"
#include "file_system.h"

TForm1* Form1 = nullptr;

int main(int argc, char** argv) {
  store::fs::failWritesPastSizeLimit();
  ui::Application application(argc, argv);
  TForm1 form;
  Form1 = &form;
  form.show();
  const int status = application.run();
  Form1 = nullptr;
  return status;
}
