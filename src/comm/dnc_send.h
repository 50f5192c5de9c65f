#pragma once
// The DNC send: feeds the running NC from a start program chosen in the DNC dialog, line by line,
// following the text's sub-program calls (M98, M198, G65 with P and L), returns (M99), repeats and
// GOTO jumps. It shares the plain send's steps (transfer view, preparation, start wait, start and
// end codes, the per-character filters, the byte writer and the endings), run with the DNC flag.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "comm/dnc_state.h"
#include "comm/dnc_target.h"
#include "comm/send_procedure.h"
#include "editor/nc_numbers.h"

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
  enum class PassEnd { Normal, Repeat, Stopped, SeriesStopped };
  PassEnd RunPass();
  int StartStep();
  PassEnd Lines();
  PassEnd EndPass();
  void Prologue(int m, const std::string& line);
  // Sends line m; throws UnwritableCharacter before any of it goes out when the code cannot write
  // it (or the call remainder that goes with it).
  bool SendLine(int m, const std::string& line);
  void ReturnToCaller(int& m);
  void RefuseDeepCall();
  void RefuseGotoLoop(int m, const std::string& line);
  void ReportUnreadable(const nc_numbers::UnreadableNumber& e);
  void ShowLevel(std::optional<int> passes = std::nullopt);
  void SetLabel(std::string text);
  std::string Elapsed() const;

  // What decides the control steps that follow a line while none is sent.
  struct ControlSnapshot {
    int line = 0;
    std::vector<int> returnLines, passes, subStarts;  // one per call level
    std::string callRest;
    bool operator==(const ControlSnapshot&) const = default;
  };
  ControlSnapshot ControlState(int m) const;
  struct GotoWatch {
    // True when `now` was met before since the last sent line (found within twice the loop's
    // length of GOTOs).
    bool Repeats(ControlSnapshot now);
    std::optional<ControlSnapshot> kept;
    int steps = 0;
    int power = 1;
  };

  TSendProcedure& send_;
  TCommEngine& engine_;
  TransferHost& host_;
  TTransferState& state_;
  TDncState& dnc_;
  TDncTargetSearch& search_;
  SendFilterSettings filter_;
  std::string out_;
  std::string rest_;  // the filtered call remainder of the line in work
  int callRestLine_ = 0;  // the call line that TDncState::CallRest comes from
  std::string label_;  // what the transfer label shows (UTF-8)
  int64_t startMs_ = 0;
  int lines_ = 0;
};
