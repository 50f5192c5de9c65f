// The send and repeat buttons, the step send and the finishing timer that ends every transfer.
#include <QApplication>
#include <QGuiApplication>
#include <QPushButton>

#include "app/forms.h"
#include "app/main_form.h"
#include "comm/comm_log.h"
#include "comm/qt/read_form.h"
#include "comm/send_command.h"
#include "comm/send_progress.h"
#include "comm/split_selection.h"
#include "comm/termios_line.h"
#include "config/comm_setting.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "editor/text_lines.h"
#include "util/prompts.h"
#include "util/utility.h"

void TMainForm::connectTransfer() {
  Line = std::make_unique<TermiosLine>();
  Host = std::make_unique<WindowTransferHost>(this);
  Engine = std::make_unique<TCommEngine>(*Line, *Host, Transfer);
  makeSenders();
  ReceiveViewAdapter = std::make_unique<WindowReceiveView>(this);
  Receiver = std::make_unique<TReceiveProcedure>(*Engine, *ReceiveViewAdapter);
  connect(SpeedButton[9], &QToolButton::clicked, this, &TMainForm::SpeedButton9Click);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &TMainForm::Timer1Timer);
  connect(Timer2, &QTimer::timeout, this, &TMainForm::Timer2Timer);
  connect(SpeedButton[10], &QToolButton::clicked, this, [this] { SpeedButton10Click(1); });
  connect(SpeedButton[15], &QToolButton::clicked, this, [this] { SpeedButton10Click(2); });
  connect(SpeedButton[14], &QToolButton::clicked, this, &TMainForm::SpeedButton14Click);
  connect(send_step, &QAction::triggered, this, &TMainForm::send_stepClick);
}

void TMainForm::useSerialLine(std::unique_ptr<SerialLine> line) {
  Receiver.reset();
  DncSender.reset();
  Sender.reset();
  Engine.reset();
  Line = std::move(line);
  Engine = std::make_unique<TCommEngine>(*Line, *Host, Transfer);
  makeSenders();
  Receiver = std::make_unique<TReceiveProcedure>(*Engine, *ReceiveViewAdapter);
}

void TMainForm::SpeedButton10Click(int tag) {
  SetTransferStatus(6, SetUpRepeat(Transfer, tag));
  if (TransferButtonsIgnored(Transfer)) return;
  if (RichEdit1->length() == 0) {
    ProgramIndex.Complete = false;
    FileOpenClick();
    if (RichEdit1->length() == 0) {
      prompts().show(placedDialog(DialogType::Error, kNoSendDataMessage, PromptButtons::Ok));
      return;
    }
  }
  SetControlsForTransfer(false);
  RichEdit1->setReadOnly(true);
  // Shift asks to close after this send; a send that never starts must not leave that request to
  // the next transfer.
  const bool closeRequestBefore = Transfer.CloseAfterTransfer;
  TakeSendLock(Transfer, QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier);

  switch (ChooseSendMode(config::currentCommSetting(), OptionValues)) {
    case SendMode::Dnc: {
      BufferLines lines(RichEdit1->textView(), RichEdit1->lineCountAll(),
                        [this](int i) { return static_cast<std::size_t>(RichEdit1->lineStartPos(i)); });
      DncIndexCheck check = CheckDncIndex(ProgramIndex.Complete, OptionValues.NoAutoIndex, hasHeaderStart(lines));
      if (check != DncIndexCheck::Extract) {
        prompts().show(placedDialog(DialogType::Error,
                                    check == DncIndexCheck::StillRunning ? kIndexRunningMessage : kNoProgramForDncMessage,
                                    PromptButtons::Ok));
        Transfer.CloseAfterTransfer = closeRequestBefore;
        RichEdit1->setReadOnly(false);
        SetControlsForTransfer(true);
        return;
      }
      // The manual extraction completes the index before it returns.
      BitBtn1Click();
      BeginSendLog(Transfer, Host->now(), SendMode::Dnc, SaveDialogFileName);
      SendDnc();
      return;
    }
    case SendMode::Whole:
      BeginSendLog(Transfer, Host->now(), SendMode::Whole, SaveDialogFileName);
      Sender->SendData();
      return;
    case SendMode::Selection: {
      if (!ReadForm) createForms(this);
      BeginSendLog(Transfer, Host->now(), SendMode::Selection, SaveDialogFileName);
      updateIndexNow();
      BufferLines lines(RichEdit1->textView(), RichEdit1->lineCountAll(),
                        [this](int i) { return static_cast<std::size_t>(RichEdit1->lineStartPos(i)); });
      ReadForm->SetUpSelectionSend(selectionSendEntries(ProgramIndex.items(), lines));
      connect(ReadForm, &QDialog::finished, this, &TMainForm::selectionDialogClosed, Qt::UniqueConnection);
      SelectionDialogOpen = true;
      SavedMainBounds = currentBounds();
      ReadForm->show();
      return;
    }
  }
}

// The selection dialog's send button disables its save buttons before it closes and sends; its
// cancel button starts the finishing timer after it closes. Closed any other way (close box, Esc),
// the dialog would leave the window locked, so the finishing timer is started here too (the cancel
// button's own start only restarts it).
void TMainForm::selectionDialogClosed() {
  if (!SelectionDialogOpen) return;
  SelectionDialogOpen = false;
  if (ReadForm && !ReadForm->Button2->isEnabled()) return;
  Host->restoreScreenSaver();
  Timer1->start();
}

void TMainForm::Timer1Timer() {
  SetTransferStatus(6, "");
  SetTransferStatus(2, "");
  Timer1->stop();
  FinishingPlan plan = PlanFinishing(Transfer, OptionValues, config::currentCommSetting(), Host->now());
  // The normal ends have acted on it; a send that never started (selection cancelled) must not
  // pass it on to the next transfer.
  Transfer.CloseAfterTransfer = false;
  // A transfer that reached no ending by now (selection cancelled) did not complete.
  ExitStatus.transferOver();
  SelectionDialogOpen = false;
  if (plan.closeSelectionDialog && ReadForm) ReadForm->close();
  SetControlsForTransfer(true);
  EditMenuClick();
  if (plan.loadReceivedFile) {
    finishReceive(plan.splitReceived);
  } else {
    Host->restoreScreenSaver();
    Host->showTransferView(false);
    if (plan.mail) Utility.SendMail(plan.mail->address, plan.mail->subject, plan.mail->body);
  }
  SpeedButton[14]->setEnabled(false);
  RichEdit1->setContextMenuPolicy(Qt::CustomContextMenu);
  if (plan.dropProgressBar) {
    delete ProgressBar;
    ProgressBar = nullptr;
  }
}

void TMainForm::Timer2Timer() { TSendTime::Start(); }

void TMainForm::SpeedButton14Click() { StepRequested = true; }

void TMainForm::send_stepClick() { OptionValues.StepSend = send_step->isChecked(); }
