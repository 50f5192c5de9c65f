#pragma once
// The target of a call or a GOTO line of a DNC send: the header of the called program, found by its
// number through the program-number index (or, with an empty index, by reading the lines), or the
// sequence-number line of a GOTO inside the same program. Failures are logged and, during a send,
// shown.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "comm/dnc_state.h"
#include "comm/transfer_host.h"
#include "comm/transfer_state.h"
#include "editor/program_index.h"

// Why a search found nothing.
enum class DncMiss {
  None,
  Macro,     // no number, or a macro variable ("#")
  Program,   // no program of that number
  Sequence,  // no such sequence number in the GOTO's program
  M99Call,   // a call line that also holds M99
};

class TDncTargetSearch {
 public:
  // mode of FindDncTarget: from the DNC send failures are shown as well as logged.
  static constexpr int kFromSend = 1;
  static constexpr int kFromCheck = 0;

  TDncTargetSearch(TransferHost& host, TTransferState& state, TDncState& dnc, const TProgramIndex& index);

  // TMainForm::FindDncTarget: the 1-based line of the target of the call or GOTO on the 1-based
  // `line`, 0 when there is none. On the index path it trims TDncState::CallRest. A number that is
  // not a whole number throws nc_numbers::UnreadableNumber.
  int FindDncTarget(int line, int mode);

  // Why the last search returned 0.
  DncMiss LastMiss() const { return miss_; }

  // While the text cannot change (a DNC send's line loop, with the editor read-only), the
  // sequence numbers of a program are read once, at its first GOTO, and kept until the hold ends;
  // without a hold every GOTO reads its program again.
  class TextHold {
   public:
    explicit TextHold(TDncTargetSearch& search) : search_(search) { search_.textHeld_ = true; }
    ~TextHold() {
      search_.textHeld_ = false;
      search_.programs_.clear();
    }
    TextHold(const TextHold&) = delete;
    TextHold& operator=(const TextHold&) = delete;

   private:
    TDncTargetSearch& search_;
  };

 private:
  // line: the call line; number: its number text as written, which a miss names.
  int FindProgram(int line, std::string_view number, int value, int mode);
  int ScanForProgram(int line, std::string_view number, int value, int mode);
  int FindSequence(int line, std::string_view number, int value, int mode);
  struct GotoProgram;
  const GotoProgram& ProgramOf(int gotoIndex);
  void TrimCallRest(std::string_view number);
  // The call on the 1-based `line` and the number that was not found, as a miss names them.
  std::string CallNamed(int line, std::string_view number);
  // Logs the miss and, from the send, shows it; `named` goes behind the first line of both texts.
  int Fail(DncMiss miss, int mode, const std::string& named = {});
  void RefreshMap();

  TransferHost& host_;
  TTransferState& state_;
  TDncState& dnc_;
  const TProgramIndex& index_;
  DncMiss miss_ = DncMiss::None;

  // Program number -> position of its first item in the index, rebuilt when the index changes.
  std::unordered_map<int, std::size_t> firstItem_;
  std::size_t firstUnreadable_ = SIZE_MAX;  // position of the first item whose number is unreadable
  std::uint64_t mapRevision_ = UINT64_MAX;

  // The lines behind a program's header, up to the next header, as the GOTO search reads them.
  struct GotoProgram {
    int end = 0;  // 0-based index of the next header, or the line count
    std::vector<std::pair<int, int>> lineOf;  // (sequence number, first 1-based line), by number
    int firstUnreadable = 0;                  // 1-based line of the first unreadable number; 0 = none
    std::string unreadableText;               // its number text (UTF-8)
  };
  // By the 0-based index of the program's first line behind its header (0 without a header).
  std::map<int, GotoProgram> programs_;
  bool textHeld_ = false;
};
