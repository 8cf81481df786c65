// The program's entry: the application object, the one window Form1, and
// the message loop until that window closes.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "Unit1.h"
#include "file_system.h"

TForm1* Form1 = nullptr;

int main(int argc, char** argv) {
  store::fs::failWritesPastSizeLimit();
  // The program takes no command line: Qt is handed only the program's name,
  // so none of its own options (-reverse, -platform, -style ...) change the window.
  char fallbackName[] = "txt2dbf";
  char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
  int qtArgc = 1;
  QApplication application(qtArgc, qtArgv);
  // Qt's own dialogs and buttons speak the users' language, as the
  // platform's dialogs do for them; without the catalogue they stay English.
  QTranslator qtTexts;
  if (qtTexts.load(QLocale(QLocale::Chinese, QLocale::China), QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    QApplication::installTranslator(&qtTexts);

  TForm1 form;
  Form1 = &form;
  form.show();
  const int status = QApplication::exec();
  Form1 = nullptr;
  return status;
}
