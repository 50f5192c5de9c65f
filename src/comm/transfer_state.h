#pragma once
// The running state of a transfer (send, DNC send, receive) and its communication log.
#include <string>
#include <string_view>

#include "comm/byte_codec.h"
#include "comm/transfer_host.h"

// The date-time text of a log line: the short date, a blank and the long time ("2026/12/14 9:05:07").
std::string DateTimeText(const LocalDateTime& t);

// One line of the communication log as code page 932 bytes: the date-time text, then the text
// (UTF-8, beginning with two blanks and ending with "\n").
std::string LogLine(const LocalDateTime& t, std::string_view text);

// Step numbers that the transfers record in TTransferState::Phase. The DNC send records the
// numbers of the steps it shares with the plain send plus DncOffset.
namespace phase {
constexpr int None = 0;
constexpr int DncOffset = 2000;
constexpr int DncDialogStart = 1001, DncDialogOther = 1002;
constexpr int StartWaitStopCode = 1003, StartConfirm = 1004;
constexpr int LeadFeed = 1005, OspDollar = 1006, OspName = 1007, OspLineEnd = 1008;
constexpr int StartLineFeed = 1009, StartCode = 1010, HeaderFeed = 1011, StartCodeLineEnd = 1012;
constexpr int EndCodeLineEnd = 1013, DataChar = 1014, EndCodePercent = 1015, DataLineEnd = 1016;
constexpr int PunchEndLineEnd = 1017, TrailFeed = 1018, PunchDc4 = 1019, SendPortFailed = 1020;
constexpr int PunchEndPercent = 1021, EndDc4 = 1022, EndCode2LineEnd = 1023, EndCodeDouble = 1024;
constexpr int SendAbortDc4 = 1025, StepWait = 1032, StartWaitAborted = 1033;
constexpr int DncCallFound = 3026, DncGotoFound = 3027, DncDataChar = 3028, DncCallRest = 3029;
constexpr int DncLineEnd = 3030, DncPortFailed = 3031;
constexpr int ReceivePortFailed = 2001, ReceivePause = 2002, ReceiveResume = 2003;
constexpr int ReceiveEndDc4 = 2004, ReceiveAbortDc4 = 2005;
}  // namespace phase

// Transfer kinds; the DNC send runs as a send (kind 1) but logs to its own file (kind 3).
namespace kind {
constexpr int Send = 1;
constexpr int Receive = 2;
constexpr int Dnc = 3;
}  // namespace kind

struct TTransferState {
  int Kind = 0;                    // 1 send (DNC too), 2 receive
  int Phase = 0;                   // step in progress (namespace phase)
  bool AbortRequested = false;     // set by the abort button and the ESC hook, polled by every wait
  bool AbortClicked = false;       // the abort button was pressed: editor handlers skip their updates
  bool Active = false;             // a transfer runs: the editor ignores the mouse
  bool LogView = false;            // the log viewer is shown in place of the editor
  bool CloseAfterTransfer = false; // close the program when the transfer ends normally
  bool EndedNormally = false;
  bool SendPrepared = false;       // the last send reached its preparation (mail notice)
  bool ReceivedPending = false;    // a received file waits to be loaded
  bool WriteStopped = false;       // the last byte write of this transfer reported a stop
  bool InComment = false;          // inside a parenthesised comment
  bool RawOnce = false;            // the next byte is written unconverted
  TCodeMode CodeMode;
  bool KeepLine = false;           // receive: the line being assembled is stored
  bool AtWordStart = false;        // receive: blank insertion state
  int LineCounter = 0;             // receive: lines since the last append to the target
  bool SkipProgram = false;        // selection send: the program now passed over was excluded
  bool DncDialogDone = false;      // the DNC start dialog was answered in this repeat series
  bool RepeatMode = false;
  int RepeatCount = 0;
  bool RecordSentHeaders = false;  // sent headers are added to the empty program-number index
  std::string LogText;             // code page 932, "\n" line ends
  std::string StartTimeText;       // "開始 " + date-time text + "\n" (UTF-8, for the mail notice)
  std::string TransferFile;        // path of the file sent or received into
  std::string OspFileName;

  // Replaces the log text with its first line (the command that starts a transfer).
  void BeginLog(const LocalDateTime& t, std::string_view text) { LogText = LogLine(t, text); }
  // Appends one line to the log text.
  void AddLog(const LocalDateTime& t, std::string_view text) { LogText += LogLine(t, text); }

  // Every ending of a transfer (normal, abort, exception) calls this once: it clears the
  // close-after-transfer request, so that an aborted transfer does not close the program at the
  // next normal end, and returns whether it was set (the normal ends act on it).
  bool ConsumeCloseAfterTransfer() {
    bool was = CloseAfterTransfer;
    CloseAfterTransfer = false;
    return was;
  }
};
