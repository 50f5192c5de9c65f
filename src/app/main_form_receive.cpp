// The receive as the window sees it: the end of a receive that loads the received file.
#include "app/main_form.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"

// The finishing timer's receive branch: the received file becomes the document.
void TMainForm::finishReceive(bool split) {
  const std::string file = Transfer.TransferFile;
  double size = LoadTextFile(RichEdit1, file, true);
  SetEditStatus(0, FormatDataSize(size));
  SaveDialogFileName = file;
  Document.DocFileName = file;
  Document.TitleMode = 1;
  setTitle(MakeTitle(1, file, OptionValues.TitleFileNameOnly));
  SetEditStatus(4, "");
  SetEditStatus(1, "");
  RichEdit1->setModified(false);
  AddRecentFile(file);
  Transfer.ReceivedPending = false;
  if (split) opSaveClick();
  Host->showTransferView(false);
  ProgramIndex.Complete = false;
  Timer4->setInterval(100);
  Timer4->start();
  Host->restoreScreenSaver();
}
