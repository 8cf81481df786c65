// The program's entry: the application object, the one window Form1, and
// the message loop until that window closes.

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "Unit1.h"

TForm1* Form1 = nullptr;

int main(int argc, char** argv) {
  QApplication application(argc, argv);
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
