/*
 * Creates each of the program's secondary windows at most once, since every one is guarded by a
 * null check on its global pointer. A repeat call, as the main window's handlers make when a form
 * is missing, only fills the gaps. Every form but the print form gets the main window as parent,
 * and three get their main-window connections right after they are made.
 */
#include "app/forms.h"

#include "app/main_form.h"
#include "comm/qt/auto_form.h"
#include "comm/qt/dnc_form.h"
#include "comm/qt/read_form.h"
#include "config/qt/option_form.h"
#include "config/qt/setdata_form.h"
#include "config/qt/user_dialog.h"
#include "editor/qt/print_ctrl_dialog.h"
#include "editor/qt/print_form.h"
#include "editor/qt/search_files_dialog.h"

void createForms(TMainForm* mainForm) {
  // Order: print form, setting-set dialog, program selection, user types, port switch, DNC dialog,
  // options, file search, print settings.
  if (!PrintForm) PrintForm = new TPrintForm;
  if (!SetdataForm) {
    SetdataForm = new TSetdataForm(mainForm);
    mainForm->connectSetdataForm();
  }
  if (!ReadForm) {
    ReadForm = new TReadForm(mainForm);
    mainForm->connectReadForm();
  }
  if (!User) User = new TUser(mainForm);
  if (!AutoForm) AutoForm = new TAutoForm(mainForm);
  if (!DncForm) {
    DncForm = new TDncForm(mainForm);
    mainForm->connectDncForm();
  }
  if (!OptionForm) OptionForm = new TOptionForm(mainForm);
  if (!SearchFiles) {
    SearchFiles = new TSearchFiles(mainForm);
    // Hits chosen in the search dialog are opened by the main window, so the lambda keeps the main
    // window pointer and forwards the path.
    SearchFiles->openHit = [mainForm](const std::string& path) { return mainForm->openSearchHit(path); };
  }
  if (!PrintCtrlDlg) PrintCtrlDlg = new TPrintCtrlDlg(mainForm);
}
