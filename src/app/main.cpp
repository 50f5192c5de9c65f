#include <QApplication>

#include <csignal>
#include <exception>

#include "app/forms.h"
#include "app/main_form.h"
#include "app/program_icon.h"
#include "app/ui_fonts.h"
#include "app/ui_language.h"
#include "util/prompts.h"
#include "util/qt/qt_prompts.h"

int main(int argc, char** argv) {
  // Under a file-size limit (ulimit -f) a write past it is to fail with EFBIG and be reported like
  // a full disk, not to end the program with the file half written.
  std::signal(SIGXFSZ, SIG_IGN);
  QApplication app(argc, argv);
  app.setApplicationName("TesvoV3");
  app.setWindowIcon(programIcon());
  // Qt's own dialogs (printer, folder browser, file dialogs) speak Japanese like the rest of the program.
  installQtJapanese(app);
  installFontSubstitutions();
  installQtPrompts();
  for (int i = 1; i < argc; ++i) TMainForm::StartArguments.emplace_back(argv[i]);
  try {
    TMainForm mainForm;
    createForms(&mainForm);
    mainForm.show();
    const int code = app.exec();
    return code != 0 ? code : mainForm.ExitStatus.status();
  } catch (const std::exception& e) {
    prompts().show(Prompt::box("TesvoV3", e.what(), PromptButtons::Ok, PromptIcon::Error));
  } catch (...) {
    prompts().show(Prompt::box("TesvoV3", "", PromptButtons::Ok, PromptIcon::Error));
  }
  // The program could not run: nothing that its command line asked for was done.
  return 1;
}
