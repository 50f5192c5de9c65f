#include "comm/receive_procedure.h"

#include <algorithm>
#include <array>
#include <new>
#include <optional>

#include "comm/byte_codec.h"
#include "comm/comm_log.h"
#include "comm/receive_file.h"
#include "comm/receive_setup.h"
#include "editor/nc_file.h"
#include "util/cp932.h"
#include "util/prompts.h"
#include "util/utility.h"

namespace {

class CharSet {
 public:
  constexpr explicit CharSet(std::string_view chars) {
    for (char c : chars) in_[static_cast<uint8_t>(c)] = true;
  }
  constexpr bool operator()(uint8_t b) const { return in_[b]; }

 private:
  std::array<bool, 256> in_{};
};

// Bytes that begin the data, besides LF.
constexpr CharSet kStartChars("%OP:LNG$");
// What an NC sends: the NC character set and the double quote.
constexpr CharSet kNcChars("0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ %()+-:/.#$&'*,;<=>?@[]!_^ |\\\"");
// Characters that continue a word: no blank is put before them.
constexpr CharSet kValueChars("0123456789.+-/*[]()=");

const char* const kSpeedTexts[] = {": 1200,", ": 2400,", ": 4800,", ": 9600,",
                                   ":14400,", ":19200,", ": 機器,"};

// The pump runs at least this often while bytes keep arriving that are no ordinary characters
// (NUL, CR, line ends), so the abort button works whatever the NC sends.
constexpr int kPassesPerPump = 64;

bool IsBlankOrControl(char c) { return static_cast<unsigned char>(c) <= 0x20; }

void TrimLeft(std::string& s) {
  size_t i = 0;
  while (i < s.size() && IsBlankOrControl(s[i])) ++i;
  s.erase(0, i);
}

void TrimRight(std::string& s) {
  size_t n = s.size();
  while (n > 0 && IsBlankOrControl(s[n - 1])) --n;
  s.resize(n);
}

// The NC's side stopped the data before the program was whole.
bool CutShortByNc(ReceiveCause cause) {
  return cause == ReceiveCause::LineFailed || cause == ReceiveCause::InvalidCharacter ||
         cause == ReceiveCause::NcCancel;
}

bool EqualsIgnoringCase(const std::string& a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

bool OspFileNameAllowed(const std::string& name) {
  if (name.empty() || name == "." || name == "..") return false;
  if (name.find_first_of("/\\:") != std::string::npos) return false;
  // Saving under the temporary name would delete the data with the temporary file.
  return !EqualsIgnoringCase(name, kOspTempFileName);
}

std::string OspSaveName(const std::string& ospFileName) {
  std::string name = ospFileName;
  if (name.find('.') == std::string::npos) name += ".MIN";
  name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
  return name;
}

// ---------------------------------------------------------------- one receive

class TReceiveProcedure::Run {
 public:
  Run(TReceiveProcedure& owner, const TCommSetting& set, int setNo, const TOptionValues& options)
      : owner_(owner),
        engine_(owner.engine_),
        view_(owner.view_),
        host_(owner.engine_.host()),
        state_(owner.engine_.state()),
        set_(set),
        options_(options),
        osp_(IsOspSet(setNo)),
        noLineCheck_(switchIsY(options.NoLineCheck)),
        useDsr_(switchIsY(options.UseDsr)),
        powerOff_(switchIsY(options.PowerOff)),
        keepAborted_(switchIsY(options.KeepAbortedReceive)) {}

  ReceiveResult Execute();
  // The error ending: never throws.
  ReceiveResult ErrorEnding(ReceiveCause cause) noexcept;
  bool Finished() const { return finished_; }
  const ReceiveResult& Result() const { return result_; }

 private:
  using Outcome = std::optional<ReceiveResult>;

  void Log(std::string_view text) { engine_.Log(text); }
  void Panel(int panel, const std::string& text) { host_.setTransferStatus(panel, text); }

  void Prepare();
  Outcome StartWait();
  ReceiveResult ReceiveLoop();
  Outcome CompleteLine();
  Outcome HandleCharacter(uint8_t b);
  Outcome AppendChunkToTarget();
  ReceiveResult OperatorAbortDuringData();
  ReceiveResult CutShortEnding(ReceiveCause cause, const std::string& logLine, const std::string& head);
  ReceiveResult LineFailedEnding();
  ReceiveResult UnexpectedByteEnding();

  // The line buffer; it tracks whether it holds a "%".
  void ClearBuffer() {
    buffer_.clear();
    percent_ = false;
  }
  void Append(uint8_t b) {
    buffer_.push_back(static_cast<char>(b));
    if (b == '%') percent_ = true;
  }
  void RemoveFirstPercent() {
    size_t at = buffer_.find('%');
    if (at != std::string::npos) buffer_.erase(at, 1);
    percent_ = buffer_.find('%') != std::string::npos;
  }

  // A line goes to the editor and to the chunk that the next append writes to the target.
  void AddLine(const std::string& line) {
    chunk_.append(line).append("\r\n");
    owner_.peakChunkBytes_ = std::max(owner_.peakChunkBytes_, chunk_.size());
    view_.appendReceivedLine(line);
  }
  bool FlushChunk();
  void ClosingPercentLine();
  Outcome TakeOspName(bool dsrEnd);
  ReceiveResult OspNameRefused(const std::string& dest, const std::string& name, const std::string& reason,
                               bool dsrEnd);
  void ClosingDc4(bool dsrEnd);
  void SaveLog() {
    if (!state_.LogText.empty()) SaveCommLog(state_.LogText, kind::Receive);
  }

  ReceiveResult NormalEnding(ReceiveCause cause, bool dsrEnd = false);
  ReceiveResult AbortEnding(ReceiveCause cause);
  ReceiveResult FileFailed(const std::string& path, const std::string& reason);
  // Where the data of a receive that stopped before its program was whole went.
  enum class Stored { Nothing, Target, Beside };
  Stored StoreIncomplete();
  std::string IncompleteNote(const char* partOfNewTarget);
  void TakeUnsavedLines();
  void FailedTail();
  ReceiveResult Finish(ReceiveEnding ending, ReceiveCause cause) {
    result_.Ending = ending;
    result_.Cause = cause;
    finished_ = true;
    return result_;
  }

  TReceiveProcedure& owner_;
  TCommEngine& engine_;
  ReceiveView& view_;
  TransferHost& host_;
  TTransferState& state_;
  const TCommSetting& set_;
  const TOptionValues& options_;
  const bool osp_;
  const bool noLineCheck_;
  const bool useDsr_;
  const bool powerOff_;
  const bool keepAborted_;

  std::string buffer_;       // the line being assembled (code page 932 bytes)
  bool percent_ = false;     // the buffer holds a "%"
  bool firstLine_ = false;   // the first line has been completed (or the OSP name line taken)
  bool paused_ = false;      // a DC3 of ours is in force
  bool nameLineSeen_ = false;
  int ncLine_ = 1;           // the line in work as the NC sends it, the start character's being the first
  std::string chunk_;        // completed lines not yet in the target, each with CR LF
  ReceiveFile file_;         // the lines appended so far, until they replace the target
  std::string fileError_;    // why the last append failed
  uint64_t storedBytes_ = 0;  // bytes of the chunks that the file took whole
  std::optional<std::string> unsaved_;  // every received line, for the editor after a file error
  bool storeDone_ = false;   // StoreIncomplete has run
  bool keptWhole_ = false;   // the whole program is kept in a file beside its refused target
  std::string ospName_;      // the NC's name, once the received program is to take it
  Stored stored_ = Stored::Nothing;
  std::string keptPath_;     // the file beside the target that holds an incomplete receive
  int sincePump_ = 0;

  ReceiveResult result_;
  bool finished_ = false;
};

ReceiveResult TReceiveProcedure::Run::Execute() {
  std::string reason;
  if (!file_.Begin(state_.TransferFile, &reason)) return FileFailed(state_.TransferFile, reason);
  host_.focusEditor();
  host_.suspendScreenSaver();
  host_.showTransferView(true);
  host_.setTransferLabel("");
  // The line and port panels belong to the transfer that opens its port next; until it has, they
  // show nothing rather than the last transfer's (the port-switch and DNC dialogs come first).
  host_.setTransferStatus(3, "");
  host_.setTransferStatus(4, "");
  view_.stopProgramScan();

  state_.AbortRequested = false;
  state_.WriteStopped = false;
  state_.Kind = kind::Receive;
  if (!engine_.OpenCommPort(kind::Receive, set_, options_)) {
    Log("  通信設定不可で中止\n");
    state_.Phase = phase::ReceivePortFailed;
    return AbortEnding(ReceiveCause::PortFailed);
  }
  Prepare();
  if (Outcome o = StartWait()) return *o;
  return ReceiveLoop();
}

void TReceiveProcedure::Run::Prepare() {
  state_.CodeMode = TCodeMode::None();
  state_.Active = true;
  host_.setEditorContextMenu(false);
  state_.Phase = phase::None;
  Panel(2, "受信待機中");

  const TTransferParams& p = engine_.TransferParams;
  std::string codeText;
  switch (p.Code) {
    case 0:
      codeText = "自動 ";
      Log("  受信ｺｰﾄﾞは自動判別\n");
      break;
    case 1:
      codeText = "ASCII";
      Log("  受信ｺｰﾄﾞはASCII\n");
      state_.CodeMode = TCodeMode::Raw();
      break;
    case 2:
      codeText = "EIA ";
      Log("  受信ｺｰﾄﾞはEIA\n");
      state_.CodeMode = TCodeMode::EiaCode();
      break;
    case 3:
      codeText = "ISO ";
      Log("  受信ｺｰﾄﾞはISO\n");
      state_.CodeMode = TCodeMode::IsoCode();
      break;
    default:
      // The free code sets no code: the reader detects ISO or EIA from the first byte.
      Log("\n");
      break;
  }
  std::string speedText = (p.Speed >= 0 && p.Speed <= 6) ? kSpeedTexts[p.Speed] : "";
  std::string stopText = p.StopBits == 0 ? " 1" : p.StopBits == 1 ? " 2" : " 1.5";
  Panel(3, codeText + speedText + stopText);
  Panel(4, p.PortName);
  if (p.StartSignal == 0) {
    Panel(5, "Y");
    Log("  NC機からの信号で開始する\n");
  } else {
    Panel(5, "N");
    Log("  NC機からの信号は使用しない\n");
  }
  Panel(2, "受信待機中");
  Log("  受信ﾃﾞｰﾀ待ち\n");
}

TReceiveProcedure::Run::Outcome TReceiveProcedure::Run::StartWait() {
  const TTransferParams& p = engine_.TransferParams;
  uint8_t start = 0;
  for (;;) {
    if (engine_.GetInQueueCount() == 0) {
      host_.processMessages();
      if (state_.AbortRequested) {
        Log("  手動操作にて受信待機中に中止\n");
        return AbortEnding(ReceiveCause::OperatorAbort);
      }
      if (engine_.LineLost()) return LineFailedEnding();
      engine_.WaitForLine(false);
      continue;
    }
    const uint8_t b = engine_.ReadCommByte();
    host_.processMessages();
    if (state_.AbortRequested) {
      Log("  手動操作にて受信待機中に中止\n");
      return AbortEnding(ReceiveCause::OperatorAbort);
    }
    bool usable = true;
    if (p.StartSignal == 0) {
      if (!engine_.ReadModemStatus()) {
        usable = false;
      } else {
        engine_.ShowModemLamps();
        if (!noLineCheck_ && !(engine_.CommPort.ModemStatus & TCommPort::MS_RLSD_ON)) usable = false;
      }
    }
    if (usable && (b == ctl::LF || kStartChars(b))) {
      start = b;
      break;
    }
    // A dropped byte must not fix the code that the next byte is to be detected from.
    if (p.Code == 0) state_.CodeMode = TCodeMode::None();
  }

  if (p.Code == 0) {
    if (state_.CodeMode.IsIso()) {
      Log("  自動判別でISOｺｰﾄﾞを検出\n");
      Panel(1, "自動判別でISOｺｰﾄﾞ検出");
    } else if (state_.CodeMode.IsEia()) {
      Log("  自動判別でEIAｺｰﾄﾞを検出\n");
      Panel(1, "自動判別でEIAｺｰﾄﾞ検出");
    }
  }
  if (start == ctl::LF) {
    Log("  開始文字(LF/CR)を受信 開始文字\n");
  } else {
    Log(std::string("  開始文字(%OP:LNG$)を受信 開始文字") + static_cast<char>(start) + "\n");
  }
  Panel(2, "＜＜ 受信中 ＞＞");
  Log("  ﾃﾞｰﾀ受信開始\n");

  state_.AtWordStart = true;
  state_.InComment = false;
  host_.setProgressRange(0, kChunkLines);
  host_.setProgressPosition(0);
  state_.LineCounter = 0;
  // A start character begins the first line; the start LF is no part of it.
  ClearBuffer();
  if (start != ctl::LF) Append(start);
  chunk_.clear();
  view_.clearReceivedLines();
  if (p.PercentMode == 0 || p.PercentMode == 2) {
    AddLine("%");
    Log("  受信ﾃﾞｰﾀの先頭に％を付加\n");
  }
  state_.OspFileName.clear();
  paused_ = false;
  firstLine_ = false;
  return std::nullopt;
}

ReceiveResult TReceiveProcedure::Run::ReceiveLoop() {
  const TTransferParams& p = engine_.TransferParams;
  const unsigned queueSize = engine_.GetInQueueSize();
  for (;;) {
    const unsigned waiting = engine_.GetInQueueCount();
    if (waiting == 0) {
      host_.processMessages();
      sincePump_ = 0;
      if (state_.AbortRequested) return OperatorAbortDuringData();
      if (engine_.LineLost()) return LineFailedEnding();
      engine_.WaitForLine(false);
      continue;
    }
    if (++sincePump_ >= kPassesPerPump) {
      sincePump_ = 0;
      host_.processMessages();
      if (state_.AbortRequested) return OperatorAbortDuringData();
    }

    // The modem lines come before the flow-control write, whose own DSR check would throw the
    // data away: a DSR drop keeps what was received.
    if (engine_.ReadModemStatus()) {
      const uint32_t ms = engine_.CommPort.ModemStatus;
      const bool dsr = ms & TCommPort::MS_DSR_ON;
      host_.setDsrLamp(dsr ? LampColor::Blue : LampColor::Red);
      if (!dsr && useDsr_) {
        AddLine(buffer_);
        Log("  NC機よりDSR信号OFFを受信した為中止\n");
        Log("  ※DSR信号を併用処理を行う:Y→N\n");
        ClosingPercentLine();
        return NormalEnding(ReceiveCause::DsrOff, true);
      }
      host_.setCtsLamp((ms & TCommPort::MS_CTS_ON) ? " ●" : " ○");
    }

    if (!paused_ && waiting > queueSize / 2) {
      state_.Phase = phase::ReceivePause;
      if (engine_.WriteControlByte(engine_.PauseByte())) {
        state_.WriteStopped = true;
        return AbortEnding(ReceiveCause::ControlWriteStopped);
      }
      paused_ = true;
    } else if (paused_ && waiting < queueSize / 4) {
      state_.Phase = phase::ReceiveResume;
      if (engine_.WriteControlByte(ctl::DC1)) {
        state_.WriteStopped = true;
        return AbortEnding(ReceiveCause::ControlWriteStopped);
      }
      paused_ = false;
    }

    uint8_t b = engine_.ReadCommByte();
    if (!state_.CodeMode.IsEia()) {
      // Outside EIA the NC's XON and XOFF are no data: passed over, as a driver doing XON/XOFF
      // would take them. In EIA they have even parity, so they are damaged bytes (below).
      const uint8_t raw = engine_.LastByteRead();
      if (raw == ctl::DC1 || engine_.IsPauseByte(raw)) continue;
    } else if (b == ctl::DC3) {
      // The reader hands a pause byte back undecoded; in EIA the byte 0x13 is the digit 3.
      b = '3';
    }

    if (b == ctl::CR) {
      if (set_.ReadLineEnd != 2) continue;
      b = ctl::LF;
    }
    // Tape feed is passed over, but not after the closing "%": an NC without DC codes ends its tape
    // with feed alone, which ends the receive as any byte after that "%" does. A damaged EIA byte
    // reads as 0 too, but it is no blank tape.
    if (b == ctl::NUL && !engine_.LastByteDamaged() && !(percent_ && firstLine_)) continue;

    if (percent_ && firstLine_) {
      if (buffer_.size() >= 3) {
        RemoveFirstPercent();
        if (!buffer_.empty()) AddLine(buffer_);
      }
      Log("  NC機より完了（％）を受信した為終了\n");
      ClosingPercentLine();
      return NormalEnding(ReceiveCause::NcPercent);
    }
    if (b == ctl::DC4) {
      if (!buffer_.empty()) AddLine(buffer_);
      Log("  NC機より完了（中止）信号を受信した為終了\n");
      ClosingPercentLine();
      return NormalEnding(ReceiveCause::NcEndSignal);
    }
    // The NC cancels: what came is no whole program.
    if (b == ctl::CAN) {
      return CutShortEnding(ReceiveCause::NcCancel, "  NC機より中止(CAN)信号を受信した為中止\n",
                            "NC機より中止(CAN)信号を受信しました｡");
    }
    if (b == ctl::LF) {
      ++ncLine_;
      if (Outcome o = CompleteLine()) return *o;
      continue;
    }
    // Noise, a damaged byte or a wrong code: the rest of the program cannot be trusted.
    if (engine_.LastByteDamaged() || (p.Code != 1 && !kNcChars(b))) return UnexpectedByteEnding();
    if (Outcome o = HandleCharacter(b)) return *o;
  }
}

TReceiveProcedure::Run::Outcome TReceiveProcedure::Run::CompleteLine() {
  const TTransferParams& p = engine_.TransferParams;

  // The first "%" line.
  if (percent_ && !firstLine_) {
    if (osp_) {
      if (!state_.OspFileName.empty()) {
        ClearBuffer();
        return std::nullopt;
      }
    } else {
      firstLine_ = true;
      if (buffer_.size() < 4) {
        ClearBuffer();
        return std::nullopt;
      }
      RemoveFirstPercent();
    }
  }

  // The OSP name line.
  if (osp_) {
    if (!buffer_.empty() && buffer_[0] == '$' && state_.OspFileName.empty()) {
      std::string name = buffer_.substr(1);
      if (size_t at = name.find('%'); at != std::string::npos) name.erase(at, 1);
      name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
      state_.OspFileName = cp932::toUtf8(name);
      nameLineSeen_ = true;
      firstLine_ = true;
      ClearBuffer();
      view_.showTitle(6, state_.OspFileName, options_.TitleFileNameOnly);
      Log("  NC機よりﾌｧｲﾙ名受信 ﾌｧｲﾙ名は" + state_.OspFileName + "\n");
      host_.setTransferLabel("NC機よりﾌｧｲﾙ名受信 ﾌｧｲﾙ名 => " + state_.OspFileName);
      return std::nullopt;
    }
  } else {
    state_.OspFileName.clear();
  }

  const bool trim = p.SpaceMode != 3;
  if (trim) TrimLeft(buffer_);

  if (!buffer_.empty() && (buffer_[0] == ':' || buffer_[0] == 'O' || buffer_[0] == 'L')) {
    if (buffer_[0] != 'L') {
      if (p.PrefixChange == 1) buffer_[0] = 'O';
      else if (p.PrefixChange == 2) buffer_[0] = ':';
    }
    host_.setTransferLabel("受信中のﾌﾟﾛｸﾞﾗﾑ番号 => " + cp932::toUtf8(buffer_));
  }
  if (trim) TrimRight(buffer_);

  const bool laterNameLine = osp_ && !buffer_.empty() && buffer_[0] == '$';
  if (!laterNameLine) {
    // A lone program letter waits for the number that follows on the next line.
    if (buffer_ == "O" || buffer_ == ":") return std::nullopt;
    state_.KeepLine = buffer_.find("O&FW") == std::string::npos &&
                      buffer_.find(":&FW") == std::string::npos &&
                      buffer_.find("&HE:") == std::string::npos;
    if (state_.KeepLine) AddLine(buffer_);
    else ClearBuffer();
  }

  state_.AtWordStart = true;
  state_.InComment = false;
  state_.LineCounter += 1;

  if (percent_ && firstLine_) {
    ClosingPercentLine();
    return NormalEnding(ReceiveCause::NcPercent);
  }
  ClearBuffer();
  firstLine_ = true;

  // Lines without an ordinary character between them (empty lines) never reach the chunk check
  // of the character handling; they are appended here before they pile up.
  if (state_.LineCounter >= 2 * kChunkLines) return AppendChunkToTarget();
  return std::nullopt;
}

TReceiveProcedure::Run::Outcome TReceiveProcedure::Run::HandleCharacter(uint8_t b) {
  if (b == '(') state_.InComment = true;
  if (kValueChars(b)) {
    Append(b);
    state_.AtWordStart = false;
  } else {
    switch (engine_.TransferParams.SpaceMode) {
      case 0:
        // One blank before each word outside comments; the NC's own blanks are dropped.
        if (!state_.AtWordStart && !state_.InComment) {
          if (b != ' ') {
            Append(' ');
            Append(b);
            state_.AtWordStart = true;
          }
        } else {
          Append(b);
        }
        break;
      case 1:
        if (!(b == ' ' && !state_.InComment)) Append(b);
        break;
      default:
        Append(b);
        break;
    }
  }
  if (b == ')') state_.InComment = false;

  if (state_.LineCounter >= kChunkLines) return AppendChunkToTarget();
  host_.processMessages();
  sincePump_ = 0;
  host_.setProgressPosition(state_.LineCounter);
  if (state_.AbortRequested) return OperatorAbortDuringData();
  return std::nullopt;
}

TReceiveProcedure::Run::Outcome TReceiveProcedure::Run::AppendChunkToTarget() {
  if (!FlushChunk()) return FileFailed(state_.TransferFile, fileError_);
  view_.clearReceivedLines();
  host_.setProgressPosition(0);
  state_.LineCounter = 0;
  return std::nullopt;
}

bool TReceiveProcedure::Run::FlushChunk() {
  if (chunk_.empty()) return true;
  if (!file_.Append(chunk_, &fileError_)) return false;
  ++owner_.chunkAppends_;
  storedBytes_ = file_.Size();
  chunk_.clear();
  return true;
}

// The NC's side stopped the data before the program was whole. The lines completed so far are
// kept, never in place of a file that was there; the unfinished one is not.
ReceiveResult TReceiveProcedure::Run::CutShortEnding(ReceiveCause cause, const std::string& logLine,
                                                     const std::string& head) {
  Log(logLine);
  std::string note;
  if (!FlushChunk()) note = "\n" + fileError_;
  note += IncompleteNote("\n受信したﾌﾟﾛｸﾞﾗﾑは途中までで不完全です｡");
  LastAnswer = prompts().show(Prompt::dialog(DialogType::Error, head + note, PromptButtons::Ok));
  return ErrorEnding(cause);
}

// No byte can come any more, so waiting on would wait for ever.
ReceiveResult TReceiveProcedure::Run::LineFailedEnding() {
  return CutShortEnding(ReceiveCause::LineFailed, "  NC機との回線が切断された為中止\n",
                        "NC機との回線が切断されました｡");
}

// The byte as it came on the line, and where: the operator looks for it in the NC's program.
ReceiveResult TReceiveProcedure::Run::UnexpectedByteEnding() {
  const std::string what = "予期しないﾊﾞｲﾄ(" + codec::HexText(engine_.LastByteRead()) + ")を受信";
  const std::string at = std::to_string(ncLine_) + "行目";
  // Only NC characters reach the buffer; a line without line ends is shown by its end.
  constexpr size_t kShown = 32;
  std::string part = buffer_.size() <= kShown ? buffer_ : "..." + buffer_.substr(buffer_.size() - kShown);
  return CutShortEnding(ReceiveCause::InvalidCharacter, "  NC機より" + what + "した為中止 (" + at + ")\n",
                        "NC機より" + what + "しました｡(" + at +
                            (part.empty() ? "の先頭)" : " ｢" + part + "｣の後)"));
}

ReceiveResult TReceiveProcedure::Run::OperatorAbortDuringData() {
  Log("  手動操作にて受信待機中に中止\n");
  if (keepAborted_) return NormalEnding(ReceiveCause::OperatorKept);
  return AbortEnding(ReceiveCause::OperatorAbort);
}

void TReceiveProcedure::Run::ClosingPercentLine() {
  const int mode = engine_.TransferParams.PercentMode;
  if (mode == 1 || mode == 2) {
    AddLine("%");
    Log("  受信ﾃﾞｰﾀの最後部に％を追加\n");
  }
}

// The NC's name replaces the temporary name, but only as a file of the chosen folder; any other
// name leaves the data in the temporary file, which is then the document. What is there under that
// name and may not be replaced by a received program stays as it is.
TReceiveProcedure::Run::Outcome TReceiveProcedure::Run::TakeOspName(bool dsrEnd) {
  if (state_.OspFileName.empty()) {
    if (nameLineSeen_) {
      Log(std::string("  NC機からのﾌｧｲﾙ名が空の為") + kOspTempFileName + "に保存\n");
    }
    return std::nullopt;
  }
  const std::string name = OspSaveName(state_.OspFileName);
  if (!OspFileNameAllowed(name)) {
    Log("  NC機からのﾌｧｲﾙ名" + name + "は使用できない為" + kOspTempFileName + "に保存\n");
    return std::nullopt;
  }
  const std::string dest = JoinFolder(FolderOfFile(state_.TransferFile), name);
  std::string reason;
  if (!file_.Retarget(dest, &reason)) return OspNameRefused(dest, name, reason, dsrEnd);
  state_.TransferFile = dest;
  ospName_ = name;
  return std::nullopt;
}

// The name is known only now, so its file cannot be refused before the line opens: the program is
// kept beside it, as the part of a receive cut short is, and the receive does not count as done
// (though the NC gets its closing DC4).
ReceiveResult TReceiveProcedure::Run::OspNameRefused(const std::string& dest, const std::string& name,
                                                     const std::string& reason, bool dsrEnd) {
  // The NC has sent its whole program and waits for the end as after any good receive.
  ClosingDc4(dsrEnd);
  // Should no name beside it be free, the lines go to the editor instead.
  TakeUnsavedLines();
  std::string note = "\n元のﾌｧｲﾙは変更していません｡";
  std::string kept;
  if (file_.KeepBeside(&kept)) {
    unsaved_.reset();
    keptWhole_ = true;
    Log("  ﾌｧｲﾙ名" + name + "で保存できない為" + cp932::pathText(kept) + "に保存 元のﾌｧｲﾙは変更なし\n");
    note += "\n受信したﾌﾟﾛｸﾞﾗﾑは次のﾌｧｲﾙに保存しました｡\n" + kept;
  } else if (unsaved_) {
    note += "\n受信した全ての行は名前の無い新規文書として編集画面に残しています｡\n別の名前で保存して下さい｡";
  } else {
    note += "\n受信ﾃﾞｰﾀは保存していません｡";
  }
  LastAnswer = prompts().show(Prompt::dialog(
      DialogType::Error, "受信ﾌｧｲﾙを保存できません｡\n" + dest + "\n" + reason + note, PromptButtons::Ok));
  return ErrorEnding(ReceiveCause::FileFailed);
}

// The data is complete and stored: a closing DC4 that cannot be written no longer throws it away.
// The log file is written after it, so that it tells.
void TReceiveProcedure::Run::ClosingDc4(bool dsrEnd) {
  if (noLineCheck_ || state_.WriteStopped || dsrEnd) return;
  state_.Phase = phase::ReceiveEndDc4;
  if (engine_.WriteControlByte(ctl::DC4)) {
    state_.WriteStopped = true;
    result_.ClosingDc4Stopped = true;
    Log("  終了ｺｰﾄﾞ(DC4)の送信を中止 受信ﾃﾞｰﾀは保存済み\n");
  }
}

ReceiveResult TReceiveProcedure::Run::NormalEnding(ReceiveCause cause, bool dsrEnd) {
  Panel(2, "保存中");
  if (!FlushChunk()) return FileFailed(state_.TransferFile, fileError_);
  if (osp_) {
    if (Outcome o = TakeOspName(dsrEnd)) return *o;
  }
  // A replace under the NC's name may still fail (a sticky folder): the program is then kept beside.
  if (!file_.Commit(&fileError_, !ospName_.empty())) {
    if (!ospName_.empty()) return OspNameRefused(state_.TransferFile, ospName_, fileError_, dsrEnd);
    return FileFailed(state_.TransferFile, fileError_);
  }
  view_.clearReceivedLines();
  Log("  受信完了\n");
  if (powerOff_) Log("  自動で電源断\n");

  ClosingDc4(dsrEnd);
  SaveLog();

  host_.sleepMs(4000);
  engine_.CloseCommPort();
  host_.setProgressPosition(0);
  Panel(2, "受信完了");
  Panel(1, "");
  host_.transferEnded(true);
  if (state_.ConsumeCloseAfterTransfer()) {
    result_.CloseRequested = true;
    host_.closeProgram();
    if (powerOff_ && Utility.EnableShutdownPrivilege()) host_.powerOff();
  }
  state_.ReceivedPending = true;
  state_.EndedNormally = true;
  host_.startFinishingTimer();
  return Finish(ReceiveEnding::Normal, cause);
}

ReceiveResult TReceiveProcedure::Run::AbortEnding(ReceiveCause cause) {
  state_.ConsumeCloseAfterTransfer();
  // Nothing of this receive is kept; a file that was there before stays as it was.
  file_.Discard();
  const int stoppedAt = state_.Phase;
  if (!noLineCheck_ && !state_.WriteStopped) {
    state_.Phase = phase::ReceiveAbortDc4;
    engine_.WriteControlByte(ctl::DC4);
  }
  Log("  受信中止　ｴﾗｰ番号 " + std::to_string(stoppedAt) + "\n");
  SaveLog();
  engine_.CloseCommPort();
  Panel(2, "受信中止");
  FailedTail();
  return Finish(ReceiveEnding::Aborted, cause);
}

ReceiveResult TReceiveProcedure::Run::FileFailed(const std::string& path, const std::string& reason) {
  TakeUnsavedLines();
  // What was written before stays (whole lines only); the operator must know that it is not all.
  std::string kept = IncompleteNote("\n保存できたのは途中までで､ﾌﾟﾛｸﾞﾗﾑは不完全です｡");
  if (unsaved_) {
    kept += "\n受信した全ての行は名前の無い新規文書として編集画面に残しています｡"
            "\n別の名前で保存して下さい｡";
  }
  LastAnswer = prompts().show(Prompt::dialog(
      DialogType::Error, "受信ﾌｧｲﾙを保存できません｡\n" + path + "\n" + reason + kept, PromptButtons::Ok));
  return ErrorEnding(ReceiveCause::FileFailed);
}

// The file holds the chunks before the one that failed (or all, when the end's replace failed); the
// failed chunk is still whole here. Read before StoreIncomplete moves the file.
void TReceiveProcedure::Run::TakeUnsavedLines() {
  if (storedBytes_ == 0 && chunk_.empty()) return;
  if (storedBytes_ + chunk_.size() > static_cast<uint64_t>(kEditorTextLimit)) return;
  try {
    std::string lines;
    if (!file_.ReadBack(storedBytes_, &lines)) return;
    lines += chunk_;
    unsaved_ = std::move(lines);
  } catch (const std::bad_alloc&) {
    // Without the memory for them the lines go as before; the file error is still reported.
  }
}

// A program that came only in part never replaces a file that was there: it could be taken for the
// whole program. What came is kept beside it; a new target gets it.
TReceiveProcedure::Run::Stored TReceiveProcedure::Run::StoreIncomplete() {
  if (storeDone_) return stored_;
  storeDone_ = true;
  if (!file_.Active() || file_.Size() == 0) {
    file_.Discard();
  } else if (!file_.TargetExisted()) {
    if (file_.Commit()) {
      stored_ = Stored::Target;
      Log("  途中までの受信ﾃﾞｰﾀを" + cp932::pathText(state_.TransferFile) + "に保存 ﾌﾟﾛｸﾞﾗﾑは不完全\n");
    } else {
      file_.Discard();
    }
  } else if (file_.KeepBeside(&keptPath_)) {
    stored_ = Stored::Beside;
    Log("  途中までの受信ﾃﾞｰﾀを" + cp932::pathText(keptPath_) + "に保存 元のﾌｧｲﾙは変更なし\n");
  }
  return stored_;
}

// The message's account of the data; partOfNewTarget, then its path, when a new target holds part of
// the program.
std::string TReceiveProcedure::Run::IncompleteNote(const char* partOfNewTarget) {
  switch (StoreIncomplete()) {
    case Stored::Target:
      return partOfNewTarget + ("\n次のﾌｧｲﾙに保存しました｡\n" + state_.TransferFile);
    case Stored::Beside:
      return "\n元のﾌｧｲﾙは変更していません｡\n途中までの不完全なﾌﾟﾛｸﾞﾗﾑは次のﾌｧｲﾙに保存しました｡\n" + keptPath_;
    case Stored::Nothing:
      break;
  }
  return "\n受信ﾃﾞｰﾀは保存していません｡";
}

// Steps 5 and 6 of the abort ending, shared with the error ending.
void TReceiveProcedure::Run::FailedTail() {
  chunk_.clear();
  view_.clearReceivedLines();
  view_.showTitle(5, "", "N");
  host_.setEditStatus(4, "");
  Panel(1, "");
  host_.setProgressPosition(0);
  state_.ReceivedPending = false;
  state_.EndedNormally = false;
  host_.transferEnded(false);
  host_.startFinishingTimer();
  view_.newDocument();
}

ReceiveResult TReceiveProcedure::Run::ErrorEnding(ReceiveCause cause) noexcept {
  auto attempt = [](auto&& step) {
    try {
      step();
    } catch (...) {
    }
  };
  const bool close = state_.ConsumeCloseAfterTransfer();
  attempt([&] { StoreIncomplete(); });
  attempt([&] { file_.Discard(); });
  attempt([&] { Log("  受信中にｴﾗｰが発生した為に中止\n"); });
  attempt([&] { SaveLog(); });
  attempt([&] { engine_.CloseCommPort(); });
  attempt([&] { Panel(2, "受信中止"); });
  attempt([&] { chunk_.clear(); });
  attempt([&] { view_.clearReceivedLines(); });
  attempt([&] { view_.showTitle(5, "", "N"); });
  attempt([&] { host_.setEditStatus(4, ""); });
  attempt([&] { Panel(1, ""); });
  attempt([&] { host_.setProgressPosition(0); });
  state_.ReceivedPending = false;
  state_.EndedNormally = false;
  attempt([&] { host_.transferEnded(false); });
  attempt([&] { host_.startFinishingTimer(); });
  attempt([&] { view_.newDocument(); });
  // Lines that the file could not take are not thrown away with it.
  if (unsaved_) attempt([&] { view_.keepUnsavedLines(*unsaved_); });
  // An unattended run must not stay open for good because the NC's side stopped sending, nor when
  // the whole program is already safe in a file and nothing is left in the window to rescue.
  if (close && (CutShortByNc(cause) || keptWhole_)) {
    result_.CloseRequested = true;
    attempt([&] { host_.closeProgram(); });
  }
  result_.Ending = ReceiveEnding::Error;
  result_.Cause = cause;
  finished_ = true;
  return result_;
}

// ---------------------------------------------------------------- the procedure

TReceiveProcedure::TReceiveProcedure(TCommEngine& engine, ReceiveView& view)
    : engine_(engine), view_(view) {}

ReceiveResult TReceiveProcedure::ReceiveData() {
  return ReceiveData(config::currentCommSetting(), CurrentSetNo, OptionValues);
}

ReceiveResult TReceiveProcedure::ReceiveData(const TCommSetting& set, int setNo,
                                             const TOptionValues& options) {
  peakChunkBytes_ = 0;
  chunkAppends_ = 0;
  Run run(*this, set, setNo, options);
  try {
    return run.Execute();
  } catch (...) {
    if (run.Finished()) return run.Result();
    return run.ErrorEnding(ReceiveCause::Exception);
  }
}
