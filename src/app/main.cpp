#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <exception>

#include "app/forms.h"
#include "app/main_form.h"
#include "util/prompts.h"
#include "util/qt/qt_prompts.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  app.setApplicationName("TesvoV3");
  // Qt's own dialogs (printer, folder browser) speak Japanese like the rest of the program.
  QTranslator qtJapanese;
  if (qtJapanese.load("qtbase_ja", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
    app.installTranslator(&qtJapanese);
  installQtPrompts();
  for (int i = 1; i < argc; ++i) TMainForm::StartArguments.emplace_back(argv[i]);
  try {
    TMainForm mainForm;
    createForms(&mainForm);
    mainForm.show();
    return app.exec();
  } catch (const std::exception& e) {
    prompts().show(Prompt::box("TesvoV3", e.what(), PromptButtons::Ok, PromptIcon::Error));
  } catch (...) {
    prompts().show(Prompt::box("TesvoV3", "", PromptButtons::Ok, PromptIcon::Error));
  }
  return 0;
}
