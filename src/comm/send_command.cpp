/*
 * Holds the send button's decisions and the finishing timer's plan, all over a shared
 * TTransferState. SetUpRepeat and TakeSendLock run at the button, ChooseSendMode and CheckDncIndex
 * pick the send, BeginSendLog starts the log, and PlanFinishing ends it. The flags link these
 * steps: TakeSendLock clears ReceivedPending so that finishing takes the send branch.
 * PlanFinishing clears SendPrepared after MailNoticeFor has read it, so each prepared send can
 * mail at most once.
 */
#include "comm/send_command.h"

#include "comm/send_procedure.h"
#include "util/cp932.h"

std::string SetUpRepeat(TTransferState& s, int tag) {
  // Only tag 2 starts a repeat; tag 1 or any other value resets to a single send.
  if (tag == 2) {
    s.RepeatCount = 1;
    s.RepeatMode = true;
    return RepeatCountText(s.RepeatCount);
  }
  s.RepeatCount = 0;
  s.RepeatMode = false;
  return "";
}

void TakeSendLock(TTransferState& s, bool shiftDown) {
  s.ReceivedPending = false;
  if (shiftDown) s.CloseAfterTransfer = true;
}

SendMode ChooseSendMode(const TCommSetting& set, const TOptionValues& options) {
  // Any nonzero SendDnc means DNC, whatever the selection option says.
  if (set.SendDnc != 0) return SendMode::Dnc;
  // Only the exact text "N" sends the whole text; any other value, including "", goes through the
  // selection dialog.
  if (options.SelectSend == "N") return SendMode::Whole;
  return SendMode::Selection;
}

DncIndexCheck CheckDncIndex(bool indexComplete, bool noAutoIndex, bool textHasProgramStart) {
  // With noAutoIndex set, an incomplete index does not block the send; the program-start check
  // decides instead.
  if (!indexComplete && !noAutoIndex) return DncIndexCheck::StillRunning;
  // Without a program start the extraction finds nothing and the DNC dialog could offer no start
  // program; waiting for the index would lead nowhere.
  if (!textHasProgramStart) return DncIndexCheck::NoPrograms;
  return DncIndexCheck::Extract;
}

void BeginSendLog(TTransferState& s, const LocalDateTime& now, SendMode mode, const std::string& path) {
  switch (mode) {
    case SendMode::Whole:
      s.BeginLog(now, "  送信\n");
      s.AddLog(now, "  全ﾃﾞｰﾀを送信\n");
      break;
    case SendMode::Dnc:
      s.BeginLog(now, "  送信\n");
      s.AddLog(now, "  DNC送信\n");
      break;
    case SendMode::Selection:
      s.BeginLog(now, "  通信\n");
      s.AddLog(now, "  ﾌﾟﾛｸﾞﾗﾑ番号選択で送信\n");
      break;
  }
  s.AddLog(now, "  送信ﾌｧｲﾙ名は" + cp932::pathText(path) + "\n");
}

std::optional<MailNotice> MailNoticeFor(const TCommSetting& set, const TTransferState& s,
                                        const LocalDateTime& now) {
  // The address check only looks for an '@' anywhere in it.
  if (!switchIsY(set.MailNotify) || set.MailAddress.empty() ||
      set.MailAddress.find('@') == std::string::npos || !s.SendPrepared)
    return std::nullopt;
  // An address that code page 932 cannot hold would reach another mailbox, with "?" in it.
  bool held = true;
  const std::string address = cp932::toCp932(set.MailAddress, &held);
  if (!held) return std::nullopt;
  MailNotice m;
  m.address = address;
  m.subject = cp932::toCp932(set.MailSubject);
  m.body = cp932::toCp932(s.StartTimeText + "終了 " + DateTimeText(now) +
                          (s.EndedNormally ? "\n送信無事完了しました｡" : "\n送信中断しました｡"));
  return m;
}

FinishingPlan PlanFinishing(TTransferState& s, const TOptionValues& options, const TCommSetting& set,
                            const LocalDateTime& now) {
  FinishingPlan plan;
  plan.closeSelectionDialog = switchIsY(options.SelectSend);
  // A waiting received file takes the load branch, so a finishing after a receive never mails.
  if (s.ReceivedPending) {
    plan.loadReceivedFile = true;
    plan.splitReceived = switchIsY(options.SplitReceived);
  } else {
    plan.mail = MailNoticeFor(set, s, now);
  }
  // Only SendDnc == 1 keeps the progress bar; 0, 2 or any other value drops it.
  plan.dropProgressBar = set.SendDnc != 1;
  // Clearing this after the mail was computed keeps the current notice and blocks a repeated one.
  s.SendPrepared = false;
  s.Active = false;
  return plan;
}
