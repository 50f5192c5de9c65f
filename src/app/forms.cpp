#include "app/forms.h"

#include "app/main_form.h"
#include "comm/qt/auto_form.h"
#include "comm/qt/read_form.h"
#include "config/qt/user_dialog.h"

void createForms(TMainForm* mainForm) {
  // Order: print form, setting-set dialog, program selection, user types, port switch, DNC dialog,
  // options, file search, print settings.
  if (!ReadForm) {
    ReadForm = new TReadForm(mainForm);
    mainForm->connectReadForm();
  }
  if (!User) User = new TUser(mainForm);
  if (!AutoForm) AutoForm = new TAutoForm(mainForm);
}
