// The transfer's display: the lock of the window, the transfer status bar and the log viewer.
#include <QApplication>
#include <QThreadPool>

#include "app/main_form.h"
#include "comm/comm_log.h"
#include "config/comm_setting.h"
#include "editor/qt/nc_editor.h"
#include "util/prompts.h"

namespace {

// A transfer repaints the window a few times a second for hours. Qt spreads each tall fill (the
// editor's scroll bars) over its global thread pool, and waking every pooled thread for it costs
// more than the fill itself; one helper thread does the same work for a fraction of the CPU.
void holdPaintThreads(bool hold) {
  static int saved = 0;
  QThreadPool* pool = QThreadPool::globalInstance();
  if (hold && saved == 0) {
    saved = pool->maxThreadCount();
    pool->setMaxThreadCount(1);
  } else if (!hold && saved > 0) {
    pool->setMaxThreadCount(saved);
    saved = 0;
  }
}

}  // namespace

void TMainForm::SetTransferStatus(int panel, const std::string& text) {
  StatusBar2->setPanel(panel, QString::fromStdString(text));
}

void TMainForm::SetControlsForTransfer(bool enable) {
  // What the transfer last reported shows before the window changes under it.
  if (Host) Host->display().flush();
  SetEditCommandsForTransfer(enable);
  for (int n : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 15}) SpeedButton[n]->setEnabled(enable);
  for (QMenu* m : {FileNew, EditMenu, FindMenu, SetMenu, OpMenu, Menu_help}) m->setEnabled(enable);
  Menu_ver->setEnabled(enable);
  RichEdit1->setGutterEnabled(enable);
  Menu_log->setEnabled(enable || Transfer.LogView);
  if (!enable) {
    if (Transfer.LogView) return;
    TransferLocked = true;
    holdPaintThreads(true);
    SpeedButton[13]->setEnabled(true);
    StatusBar2->show();
    StatusBar1->hide();
    if (config::currentCommSetting().SendDnc == 1) SetTransferStatus(0, "経過時間 00:00:00");
    else makeProgressBar();
    return;
  }
  TransferLocked = false;
  holdPaintThreads(false);
  SpeedButton[13]->setEnabled(false);
  RichEdit1->setReadOnly(false);
  RichEdit1->setCaretPos(0);
  ScrollAndSelect(0, 0);
  SetEditStatus(5, "");
  RichEdit1->viewport()->update();
  StatusBar2->hide();
  StatusBar1->show();
  Transfer.AbortClicked = false;
  if (ScanAfterTransfer) {
    ScanAfterTransfer = false;
    Timer4->setInterval(100);
    Timer4->start();
  }
}

void TMainForm::Menu_sendClick(int tag) {
  SpeedButton[13]->setEnabled(false);
  ClientArea->setCurrentWidget(RichEdit2);
  QFont f = RichEdit2->font();
  f.setFamilies(RichEdit1->font().families());
  f.setPointSize(RichEdit1->font().pointSize() > 0 ? RichEdit1->font().pointSize() : 10);
  RichEdit2->setFont(f);
  RichEdit2->clear();
  LogViewChoice choice = ChooseCommLog(Transfer, tag);
  switch (choice.action) {
    case LogViewChoice::Action::ShowLog:
      RichEdit2->setPlainText(QString::fromStdString(choice.textUtf8));
      BitBtn1->setEnabled(false);
      ComboBox1->setEnabled(false);
      SetControlsForTransfer(false);
      break;
    case LogViewChoice::Action::MissingLog:
      prompts().show(placedDialog(DialogType::Error, choice.message, PromptButtons::Yes));
      returnFromLogView();
      break;
    case LogViewChoice::Action::ReturnToEditor:
      returnFromLogView();
      break;
    case LogViewChoice::Action::Nothing:
      break;
  }
}

void TMainForm::returnFromLogView() {
  Transfer.LogView = false;
  ClientArea->setCurrentWidget(Panel3);
  BitBtn1->setEnabled(true);
  ComboBox1->setEnabled(true);
  SetControlsForTransfer(true);
  RichEdit1->setFocus();
}

// One progress bar per transfer, on panel 0 of the transfer status bar.
void TMainForm::makeProgressBar() {
  delete ProgressBar;
  ProgressBar = new QProgressBar(StatusBar2);
  ProgressBar->setGeometry(1, 2, 99, std::max(StatusBar2->height() - 2, 16));
  ProgressBar->setTextVisible(false);
  ProgressBar->show();
}
