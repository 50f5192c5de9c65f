#pragma once
// The DNC send: feeds the running NC from a start program chosen in the DNC dialog, line by line,
// following the text's sub-program calls (M98, M198, G65 with P and L), returns (M99), repeats and
// GOTO jumps. It shares the plain send's steps (transfer view, preparation, start wait, start and
// end codes, the per-character filters, the byte writer and the endings), run with the DNC flag.
#include <cstdint>
#include <functional>
#include <string>

#include "comm/dnc_state.h"
#include "comm/dnc_target.h"
#include "comm/send_procedure.h"

// The deepest level that can still call: a call met at this level would be the tenth nested one.
inline constexpr int kDncLastCallingLevel = TDncState::kSlots - 2;

class TDncSend {
 public:
  TDncSend(TSendProcedure& send, TDncState& dnc, TDncTargetSearch& search);

  // Shows the DNC dialog modally (its program list filled from the index); true when it was closed
  // with 開始. The dialog's start button writes TDncState::StartLine.
  std::function<bool()> ShowDncDialog;
  // Locks the window again for the transfer once the dialog has been answered.
  std::function<void()> LockWindow;

  // TMainForm::SendDnc: one DNC transfer and all its repeats; leaves through exactly one ending.
  void SendDnc();

  // The elapsed-time text of a run: hours, minutes, seconds ("0:01:05", "26:00:00").
  static std::string ElapsedText(int64_t ms);

 private:
  enum class PassEnd { Normal, Repeat, Stopped };
  PassEnd RunPass();
  int StartStep();
  PassEnd Lines();
  PassEnd EndPass();
  void Prologue(int m, const std::string& line);
  bool SendLine(const std::string& line);
  void ReturnToCaller(int& m);
  void RefuseDeepCall();
  void ShowLevel(int passes = 0);
  void SetLabel(std::string text);
  std::string Elapsed() const;

  TSendProcedure& send_;
  TCommEngine& engine_;
  TransferHost& host_;
  TTransferState& state_;
  TDncState& dnc_;
  TDncTargetSearch& search_;
  SendFilterSettings filter_;
  std::string out_;
  std::string label_;  // what the transfer label shows (UTF-8)
  int64_t startMs_ = 0;
  int lines_ = 0;
};
