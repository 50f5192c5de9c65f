// TesMenu: the launcher that starts TesvoV3 with one of its setting sets.
#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <exception>

#include "launcher/qt/launcher_form.h"
#include "util/prompts.h"
#include "util/qt/qt_prompts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("TesMenu");
  QTranslator qtJapanese;
  // Qt's own Japanese strings are installed only when that translation file is found; without it
  // the launcher still starts.
  if (qtJapanese.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(&qtJapanese);
  installQtPrompts();
  const char* title = "TesvMenu(メニュー)";
  // An exception thrown while the form is built or run is shown in a box with this title; an
  // unknown one shows an empty message.
  try {
    TForm1 form;
    form.show();
    return app.exec();
  } catch (const std::exception& e) {
    prompts().show(Prompt::box(title, e.what(), PromptButtons::Ok, PromptIcon::Error));
  } catch (...) {
    prompts().show(Prompt::box(title, "", PromptButtons::Ok, PromptIcon::Error));
  }
  // Reached only after an error box; the exit status is still 0.
  return 0;
}
