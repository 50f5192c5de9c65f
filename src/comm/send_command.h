#pragma once
// The decisions around a send that the window carries out: the send and repeat buttons, the
// first log lines of each kind of send, and the finishing timer with its mail notice.
#include <optional>
#include <string>

#include "comm/transfer_state.h"
#include "config/comm_setting.h"
#include "config/options.h"

// Texts of the send button's refusals (error dialog, OK button, at the window's left + 50, top + 50).
inline constexpr const char* kNoSendDataMessage = "送信ﾃﾞｰﾀが有りません｡";
inline constexpr const char* kIndexRunningMessage = "ﾌﾟﾛｸﾞﾗﾑ番号抽出中です｡\n再度､送信ﾎﾞﾀﾝを押して下さい｡";
inline constexpr const char* kNoProgramForDncMessage = "ﾌﾟﾛｸﾞﾗﾑ番号が有りません｡\nDNC送信できません｡";

// The send button (tag 1) and the repeat button (tag 2): repeat count and mode. Returns the text of
// transfer panel 6: "" for 送信, "送信:001" for ﾘﾋﾟｰﾄ.
std::string SetUpRepeat(TTransferState& s, int tag);

// Once the window is locked: a received file no longer waits, and Shift held asks for the program
// to close when the send has ended normally.
void TakeSendLock(TTransferState& s, bool shiftDown);

enum class SendMode {
  Dnc,        // the set sends in DNC mode (whatever the selection option says)
  Whole,      // the whole text
  Selection,  // through the program selection dialog
};
SendMode ChooseSendMode(const TCommSetting& set, const TOptionValues& options);

// Whether a DNC send may start from the program-number index.
enum class DncIndexCheck {
  Extract,       // run the manual extraction (it completes the index), then the DNC send
  StillRunning,  // the automatic extraction is running: kIndexRunningMessage, unlock
  NoPrograms,    // the text holds no program start, so no start program can be chosen:
                 // kNoProgramForDncMessage, unlock
};
// indexComplete: TProgramIndex::Complete; textHasProgramStart: hasHeaderStart() of the text.
DncIndexCheck CheckDncIndex(bool indexComplete, bool noAutoIndex, bool textHasProgramStart);

// Replaces the log text with the first lines of the send of this mode: "  送信\n" (selection
// "  通信\n"), the mode's line and "  送信ﾌｧｲﾙ名は" + path (the file system's bytes; each name of it
// lands in the log as its code page 932 bytes).
void BeginSendLog(TTransferState& s, const LocalDateTime& now, SendMode mode, const std::string& path);

// The mail notice after a send, as TUtility::SendMail takes it (code page 932).
struct MailNotice {
  std::string address;
  std::string subject;
  std::string body;
  bool operator==(const MailNotice&) const = default;
};

// The notice for the send that has just ended: only when the set asks for one, its address holds
// an "@" and no character that code page 932 lacks, and a send reached its preparation since the
// last finishing.
std::optional<MailNotice> MailNoticeFor(const TCommSetting& set, const TTransferState& s,
                                        const LocalDateTime& now);

// What the finishing timer does after its first four steps (panels, Timer1, Esc key, selection
// dialog, unlock, edit menu).
struct FinishingPlan {
  bool closeSelectionDialog = false;  // the selection option is on
  // A received file waits: load it, make it the document, open the split dialog when asked
  // (splitReceived), restart the index. Otherwise the send branch: mail (when given).
  bool loadReceivedFile = false;
  bool splitReceived = false;
  std::optional<MailNotice> mail;
  // Both branches then: screen saver given back, index row restored, step button off, context
  // menu back; and without a DNC set the progress bar goes.
  bool dropProgressBar = false;
};

// Decides the finishing timer's branch and ends the transfer's state: Active cleared, and the
// send's preparation used up so that a later finishing (the selection dialog's cancel, a receive)
// never mails about this send again.
FinishingPlan PlanFinishing(TTransferState& s, const TOptionValues& options, const TCommSetting& set,
                            const LocalDateTime& now);
