// The receive as the window sees it: the receive button, the command-line receive and the end of a
// receive that loads the received file.
#include <QGuiApplication>

#include "app/main_form.h"
#include "comm/comm_log.h"
#include "comm/receive_setup.h"
#include "config/comm_setting.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "util/cp932.h"
#include "util/prompts.h"
#include "util/qt/dialog_paths.h"

void TMainForm::SpeedButton9Click() {
  if (TransferButtonsIgnored(Transfer)) return;
  if (RichEdit1->isModified() && !AskSaveChanges(SaveDialogFileName, "ﾃﾞｰﾀ保存")) return;
  // A cancelled dialog starts no receive, so its Shift request goes with it.
  const bool closeRequestBefore = Transfer.CloseAfterTransfer;
  TakeCloseRequest(Transfer, QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);
  SetTransferStatus(6, "");
  makeProgressBar();

  std::string folder = Document.DataFolder;
  ReceiveDialogFolder start = ChooseReceiveDialogFolder(config::currentCommSetting().Folder, Document.DataFolder,
                                                        currentBounds());
  if (start.Message) prompts().show(*start.Message);
  if (start.InitialFolder) folder = *start.InitialFolder;

  std::string chosen;
  if (IsOspSet(CurrentSetNo)) {
    std::optional<std::string> picked =
        folderDialogHook ? folderDialogHook(OspFolderBrowserCaption(Document.DataFolder), Document.DataFolder)
                         : chooseFolder(this, QString::fromStdString(OspFolderBrowserCaption(
                                                  cp932::pathText(Document.DataFolder))),
                                        Document.DataFolder);
    if (!picked) {
      Transfer.CloseAfterTransfer = closeRequestBefore;
      return;
    }
    chosen = *picked;
  } else {
    SaveDialogTitle = "受信ﾃﾞｰﾀ名";
    auto choice = runFileDialog({true, SaveDialogTitle, folder, "", OptionValues.FilterIndex});
    if (!choice) {
      SaveDialogFileName = Document.DocFileName;
      Transfer.CloseAfterTransfer = closeRequestBefore;
      return;
    }
    chosen = choice->path;
    if (choice->filterIndex > 0) OptionValues.FilterIndex = choice->filterIndex;
  }
  startReceive(chosen);
}

void TMainForm::startReceive(const std::string& chosen) {
  ReceiveTarget target = PrepareReceiveTarget(CurrentSetNo, chosen, OptionValues);
  Transfer.TransferFile = target.TransferFile;
  if (target.DataFolder) Document.DataFolder = *target.DataFolder;
  SaveDialogFileName = target.SaveDialogFileName;
  Document.TitleMode = target.TitleMode;
  setTitle(MakeTitle(target.TitleMode, target.TitleFile, target.TitleFileNameOnly));
  RichEdit1->setModified(false);
  SetControlsForTransfer(false);
  Transfer.ReceivedPending = false;
  RichEdit1->clearText();
  BeginReceiveLog(Transfer, Host->now(), CurrentSetNo, target);
  Document.BreakpointLine = -1;
  jump_bp->setEnabled(false);
  Receiver->ReceiveData();
}

// The command line's receive: the same without any dialog.
void TMainForm::receiveFromCommandLine() {
  SetTransferStatus(6, "");
  if (!IsOspSet(CurrentSetNo)) SaveDialogTitle = "受信ﾃﾞｰﾀ名";
  makeProgressBar();
  startReceive(Transfer.TransferFile);
}

// The finishing timer's receive branch: the received file becomes the document.
void TMainForm::finishReceive(bool split) {
  // ReceivedPending stays set until the next transfer starts: the file reader words its message
  // for received data by it.
  if (loadAsDocument(Transfer.TransferFile)) SetEditStatus(1, "");
  if (split) opSaveClick();
  Host->showTransferView(false);
  ProgramIndex.Complete = false;
  Timer4->setInterval(100);
  Timer4->start();
  Host->restoreScreenSaver();
}
