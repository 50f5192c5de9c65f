#pragma once
// The send of the editor's text to the NC: the transfer view, the preparation and the start wait,
// the start and end codes, the lines with their filters, the normal end with its repeat, and the
// two endings of a send that stops (abort) or fails (error). The DNC send runs the shared steps
// with its DNC flag, which adds 2000 to their phase numbers and picks its own texts and log file.
//
// Everything runs on the GUI thread inside the send button's handler; the waits process events
// through the host, so the abort button, the step button and the timers act meanwhile. Every byte
// goes through TCommEngine::WriteCommByte.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "comm/comm_engine.h"
#include "comm/eia_check.h"
#include "comm/send_filter.h"
#include "comm/send_refusal.h"

class ProgramSkipList;

// Results of the steps: go on, or stop (the caller takes the abort ending).
namespace send_result {
constexpr int GoOn = 0;
constexpr int Stop = 100;
}  // namespace send_result

// Raised when the port refused a byte for good: the send cannot go on and leaves through its
// error ending.
struct SendLineFailure : std::runtime_error {
  SendLineFailure() : std::runtime_error("serial line write failed") {}
};

// The bytes of the set's line end: 0 LF, 1 CR LF, 2 CR LF LF, 3 CR, anything else none.
std::string_view LineEndBytes(int sendLineEnd);

// A program header for the send: the first character is "O", ":" or "L".
inline bool IsSendHeaderLine(std::string_view line) {
  return !line.empty() && (line[0] == 'O' || line[0] == ':' || line[0] == 'L');
}

// The file name that the OSP sets send in their "$" line: the file-name part of the document's
// path, upper-cased, with its extension kept when it is one of the OSP kinds (.MIN .SUB .SDF
// .RBT .SSB .RPD, any case) and changed to ".MIN" otherwise. Code page 932 bytes, decided by the name
// alone: a UTF-8 name converted, any other taken as it is, since a name copied from a Windows machine
// is code page 932 already.
std::string OspFileName(const std::string& documentPath);

// The characters of the document's file-name part that code page 932 lacks, as
// cp932::missingCharacters names them; empty when OspFileName gives that name unchanged.
std::string OspNameMissingCharacters(const std::string& documentPathUtf8);

// An OSP set's send of a document whose file name holds a character that code page 932 lacks, or
// (a name that is no UTF-8) a byte that is no code of code page 932: the NC would file the
// program under another name, so the send stops before anything goes out.
struct OspNameRefused : SendRefusal {
  // shown: what the message names (the characters, or the bytes as "0xE9"); logged: the same in
  // the log, which is code page 932 text and names characters by their code points.
  OspNameRefused(std::string shown, std::string logged);
  std::string shown, logged;
  // "  ﾌｧｲﾙ名にShift-JISで表せない文字｢U+00E9｣が有る為送信中止\n"
  std::string LogText() const override;
  // "NC機に送るﾌｧｲﾙ名にShift-JISで表せない文字｢é｣があります｡\n送信を中止します｡"
  std::string Message() const override;
};

// Throws OspNameRefused when OspFileName cannot give the document's file name whole.
void CheckOspName(const std::string& documentPath);

// The repeat panel's text: "送信:" and the count in at least three digits ("送信:001").
std::string RepeatCountText(int count);

class TSendProcedure {
 public:
  explicit TSendProcedure(TCommEngine& engine);

  // The settings that the send reads: the program's (OptionValues, the current set and
  // CurrentSetNo) unless a test gives its own. setNo 0 = CurrentSetNo.
  void UseSettings(const TOptionValues* options, const TCommSetting* set, int setNo = 0);

  // TMainForm::ShowTransferView: screen saver held, transfer label and lamps in place of the
  // index row, abort request and stop flag cleared, whether sent headers go into the empty index,
  // the step button.
  void ShowTransferView();

  // TMainForm::PrepareSend: state, status panels and log line of the send code; after the port's
  // set-up. With dnc the DNC start step (DncStartDialog) runs. 0 = go on, 100 = stop.
  int PrepareSend(bool dnc);

  // TMainForm::WaitSendStart: the NC's start signal (DC1, "%" or ENQ) or the operator's Yes.
  // 0 = go on, 100 = stop.
  int WaitSendStart(bool dnc);

  // TMainForm::SendStartChars / SendEndChars: 0 = go on, 100 = a write reported a stop.
  int SendStartChars(bool dnc);
  int SendEndChars(bool dnc);

  // TMainForm::SendData: the whole send with all its repeat passes; leaves through exactly one
  // ending (normal, AbortSend or AbortSendOnError). excluded: the programs that the selection
  // send leaves out, by header line (read only when the selection option is on).
  void SendData(const ProgramSkipList* excluded = nullptr);

  // TMainForm::AbortSend: the closing DC4 (unless the last write stopped or the line check is off),
  // the log line with the phase number, log file, port closed, "送信中止", finishing timer.
  void AbortSend(bool dnc);
  // TMainForm::AbortSendOnError: the same without DC4 and phase number, with the error log line.
  void AbortSendOnError(bool dnc);
  // Called inside a catch block: AbortSendOnError, and after a line failure (SendLineFailure) the
  // close that the command line's "END" asked for.
  void AbortSendOnCaught(bool dnc);
  // AbortSendOnError; with closeUnattended also the close that the command line's "END" asked for.
  void EndOnError(bool dnc, bool closeUnattended);
  // The ending of a repeat series stopped by the operator between two passes: the pass before has
  // ended whole and closed the port, so no DC4 follows; the log names the pause.
  void EndSeriesBetweenPasses(bool dnc);
  // The pause of ms milliseconds between the end of a repeat pass's data and the next pass; true
  // when the operator asked to stop meanwhile (it then ends at once).
  bool PauseBetweenPasses(int ms);

  // --- pieces that the DNC send shares
  // Writes one byte through the engine; the result (true = stop) goes to WriteStopped. Throws
  // SendLineFailure when the port refused the byte for good.
  bool WriteByte(uint8_t ch);
  // Writes the bytes one by one, recording the phase first; true at the first stop.
  bool WriteBytes(std::string_view bytes, int phaseNo);
  // The data of a line: the bytes with the phase and the set's pause after each character; true at
  // the first stop or when the operator asked to stop.
  bool WriteData(std::string_view bytes, int phaseNo);
  // The set's pause after a character; true when the operator, the NC or the line stopped the send
  // meanwhile (the last two as WriteByte reports them).
  bool WaitAfterCharacter(int waitMs);
  // The set's line end with the phase; true at the first stop.
  bool WriteLineEnd(int phaseNo);
  // n blanks of tape feed with the phase; true at the first stop.
  bool WriteFeed(int blanks, int phaseNo);
  // The lines of the editor's text that a send walks: all of them but the empty line after a final
  // line break.
  int TextLineCount();
  // A refused send: its log line and message, then the error ending; an unattended run closes.
  void Refuse(const SendRefusal& e, bool dnc);
  // The title and the modified mark after a transfer: title mode 1 and no mark for an unmodified
  // document; an edited one keeps its title mode 4 and "<変更>".
  void ShowTitleAfterTransfer();
  // Appends one log line (UTF-8 text).
  void Log(std::string_view text);
  // The pause at the breakpoint: when `line` (1-based) is the breakpoint line, the warning that
  // waits for Yes.
  void PauseAtBreakpoint(int line);
  // The step send's wait for the step key after a line; false when the operator aborted. With
  // recordPhase the wait records its own phase (the plain send's), else the last phase stands.
  bool WaitForStep(bool recordPhase);
  // The log file of the kind, close and power-off when asked, and the finishing timer.
  void NormalEnd(int logKind);

  // With dnc, PrepareSend's DNC step: the start-program dialog, its phase, the start line's
  // selection and the second lock of the window. 0 = go on, 100 = stop. Not set: nothing to do.
  std::function<int()> DncStartDialog;

  const TOptionValues& Options() const;
  const TCommSetting& Set() const;
  int SetNo() const;
  TCommEngine& engine() { return engine_; }

 private:
  enum class PassEnd { Normal, Repeat, Stopped, SeriesStopped };
  PassEnd RunPass(const ProgramSkipList* excluded);
  // One editor line; false when the send stops.
  bool SendLine(int p, const ProgramSkipList* excluded, bool selectSend, bool punchFeed);
  bool SendOspName();
  // An EIA send looks through every line that it is to send before anything goes out.
  void CheckEiaText(const ProgramSkipList* excluded, bool selectSend);
  // An ISO or ASCII send stops before anything goes out when a line that it is to send holds a
  // character that code page 932 lacks (LackingCharacter).
  void CheckCodePageText(const ProgramSkipList* excluded, bool selectSend);
  // The selection send's skip state after line p (a header line starts or ends a skipped program).
  static bool Skips(bool skipping, int p, bool header, bool selectSend, const ProgramSkipList* excluded);
  void ShowRemaining();
  void EndingCommon(bool dnc);
  // The result of a write for WriteByte's callers: recorded in WriteStopped, thrown after a line failure.
  bool WriteDone(bool stop);
  class WriteGroup;

  TCommEngine& engine_;
  TransferHost& host_;
  TTransferState& state_;
  const TOptionValues* options_ = nullptr;
  const TCommSetting* set_ = nullptr;
  int setNo_ = 0;
  SendFilterSettings filter_;
  std::string out_;  // the filtered bytes of the line in work
};
