/*
 * Sends the editor's text to the NC over the serial engine, one pass at a time. RunPass opens the
 * port, sets the code and panels, checks the text and the OSP file name, then waits for the start.
 * It then writes the start characters or the file name, each line through SendLine, the end
 * characters and any feed, and closes the port. SendData repeats passes for a repeat series and
 * sends each other way a pass ends to an ending that logs, saves the log and closes the port. The
 * passes share state_: the phase, the abort request, the write-stop flag and the comment state.
 * filter_ is built once per pass, before the text checks and the lines.
 */
#include "comm/send_procedure.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <exception>
#include <limits>

#include "comm/byte_codec.h"
#include "comm/code_page_check.h"
#include "comm/comm_log.h"
#include "comm/send_progress.h"
#include "comm/split_selection.h"
#include "util/cp932.h"
#include "util/file_name.h"
#include "util/prompts.h"
#include "util/utility.h"

namespace {

// The TransferParams.Speed value at which RunPass writes lead and trail feed and the closing DC4.
// With EndChar 1, SendEndChars then writes a line end and "%" instead of DC4.
constexpr int kTapePunch = 6;

const char* const kConfirmStart =
    "NC装置側の準備を行ってください｡\n準備が出来ましたら「はい(Y)」を\n押すと送信が開始します｡";
const char* const kLineLostLog = "  NC機との回線が切断された為中止\n";
const char* const kBreakpointPause = "ﾌﾞﾚｰｸﾎﾟｲﾝﾄで一時停止中です\n[はい]で再開します\n";

// Runs one step of an ending; a failing step must not keep the port open or the window locked.
template <typename F>
void Guarded(F&& f) {
  // Every exception is swallowed, so each later step of an ending still runs.
  try {
    f();
  } catch (...) {
  }
}

// Saturates rather than wraps: a text of 3,000,000,000 bytes gives 2147483647.
int32_t ClampToInt32(int64_t v) {
  if (v > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (v < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(v);
}

// A plain substring search over the whole line, comment text included, so "M2" is found inside any
// longer word that holds it. SendLine only adds a 5 ms pause for such a line.
bool HasEndWord(std::string_view line) {
  for (std::string_view w : {"M99", "M02", "M2", "M30"})
    if (line.find(w) != std::string_view::npos) return true;
  return false;
}

}  // namespace

// Maps the set's SendLineEnd index to bytes. Any other index gives an empty view, so WriteBytes
// writes nothing and reports only what releasing its group reports.
std::string_view LineEndBytes(int sendLineEnd) {
  switch (sendLineEnd) {
    case 0: return "\n";
    case 1: return "\r\n";
    case 2: return "\r\n\n";
    case 3: return "\r";
    default: return {};
  }
}

// Only the file's name reaches the NC, so only the name decides how its bytes are read (namePart): a
// folder from a Windows machine beside a UTF-8 name, or the other way round, changes nothing.
std::string OspFileName(const std::string& documentPath) {
  // namePart comes first, so pathBytes only converts the name.
  const std::string converted = cp932::pathBytes(namePart(documentPath));
  // A Windows path given on the command line ends its folder with "\".
  const std::string name = converted.substr(cp932::fileNameStart(converted));
  std::string upper;
  upper.reserve(name.size());
  // A lead byte and its trail byte are copied unchanged, because a trail byte can fall in the
  // ASCII letter range and must not be uppercased. A lead byte at the very end goes through
  // toupper like any other byte.
  for (size_t i = 0; i < name.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(name[i]);
    if (cp932::isLeadByte(c) && i + 1 < name.size()) {
      upper += name[i];
      upper += name[++i];
      continue;
    }
    upper += static_cast<char>(std::toupper(c));
  }
  // Example: "prog.nc" becomes "PROG.NC", whose ".NC" is not listed, so the result is "PROG.MIN".
  // "a.sub" stays "A.SUB", and "NAME" with no dot becomes "NAME.MIN".
  const size_t dot = upper.rfind('.');
  const std::string ext = dot == std::string::npos ? std::string() : upper.substr(dot);
  for (const char* kind : {".MIN", ".SUB", ".SDF", ".RBT", ".SSB", ".RPD"})
    if (ext == kind) return upper;
  return (dot == std::string::npos ? upper : upper.substr(0, dot)) + ".MIN";
}

std::string OspNameMissingCharacters(const std::string& documentPathUtf8) {
  // The name after the last separator: the folder's characters never reach the NC.
  const size_t slash = documentPathUtf8.find_last_of("/\\");
  return cp932::missingCharacters(slash == std::string::npos ? documentPathUtf8 : documentPathUtf8.substr(slash + 1));
}

// shown goes into the operator's dialog and logged into the transfer log; the two differ only for
// UTF-8 names.
OspNameRefused::OspNameRefused(std::string shownText, std::string loggedText)
    : SendRefusal("file name without a code page 932 form"), shown(std::move(shownText)), logged(std::move(loggedText)) {}

std::string OspNameRefused::LogText() const { return "  ﾌｧｲﾙ名にShift-JISで表せない文字｢" + logged + "｣が有る為送信中止\n"; }

std::string OspNameRefused::Message() const {
  return "NC機に送るﾌｧｲﾙ名にShift-JISで表せない文字｢" + shown + "｣があります｡\n送信を中止します｡";
}

// A UTF-8 name is refused for characters code page 932 lacks: they are shown as they are and
// logged as code points. Any other name is refused for bytes that form no code page 932 character,
// and these are shown and logged as hex. The exception reaches SendData as a SendRefusal.
void CheckOspName(const std::string& documentPath) {
  const std::string stored = namePart(documentPath);
  if (cp932::isUtf8(stored)) {
    const std::string missing = OspNameMissingCharacters(stored);
    if (!missing.empty()) throw OspNameRefused(missing, cp932::codePointsText(missing));
    return;
  }
  // The file system's bytes, as OspFileName takes them.
  const std::string stray = cp932::strayBytes(std::string_view(stored).substr(cp932::fileNameStart(stored)));
  if (stray.empty()) return;
  std::string hex;
  // The hex texts are joined with single blanks, with none before the first.
  for (char b : stray) hex += (hex.empty() ? "" : " ") + codec::HexText(static_cast<uint8_t>(b));
  throw OspNameRefused(hex, hex);
}

// Zero-padded to at least three digits: 7 gives "007", while 1234 stays "1234".
std::string RepeatCountText(int count) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%03d", count);
  return std::string("送信:") + buf;
}

// host_ and state_ are the engine's own, taken once; the procedure must not outlive the engine.
TSendProcedure::TSendProcedure(TCommEngine& engine)
    : engine_(engine), host_(engine.host()), state_(engine.state()) {}

// The pointers are not owned. A null pointer, or a setNo of 0 or less, makes the accessors below
// fall back to the global options, the current set and CurrentSetNo.
void TSendProcedure::UseSettings(const TOptionValues* options, const TCommSetting* set, int setNo) {
  options_ = options;
  set_ = set;
  setNo_ = setNo;
}

const TOptionValues& TSendProcedure::Options() const { return options_ ? *options_ : OptionValues; }
const TCommSetting& TSendProcedure::Set() const { return set_ ? *set_ : config::currentCommSetting(); }
int TSendProcedure::SetNo() const { return setNo_ > 0 ? setNo_ : CurrentSetNo; }

void TSendProcedure::Log(std::string_view text) { state_.AddLog(host_.now(), text); }

// ---------------------------------------------------------------- transfer view and preparation

void TSendProcedure::ShowTransferView() {
  host_.suspendScreenSaver();
  host_.showTransferView(true);
  // An abort asked for at any moment of a repeat series ends the series: only its first pass
  // starts with a clear request.
  if (!state_.RepeatMode || state_.RepeatCount <= 1) state_.AbortRequested = false;
  state_.WriteStopped = false;
  host_.setTransferLabel("");
  // The line and port panels belong to the transfer that opens its port next; until it has, they
  // show nothing rather than the last transfer's (the port-switch and DNC dialogs come first).
  host_.setTransferStatus(3, "");
  host_.setTransferStatus(4, "");
  // Headers are recorded only while the program list is empty. The first pass of a repeat series
  // fills the list, so later passes do not add the same headers again.
  state_.RecordSentHeaders = host_.programItemCount() == 0;
  host_.enableStepButton(Options().StepSend);
}

// Returns GoOn, or the DNC start dialog's answer when it is not GoOn; in that case nothing below
// runs and the code mode stays None. Panel 3 is built from code, speed and stop bits: code 0,
// speed 3 and stop bits 0 give "ISO  : 9600, 1".
int TSendProcedure::PrepareSend(bool dnc) {
  state_.SendPrepared = true;
  state_.TransferFile = host_.documentPath();
  state_.Active = true;
  host_.setEditorContextMenu(false);
  state_.Phase = phase::None;
  state_.CodeMode = TCodeMode::None();
  // A mail notice must never carry the start time of an earlier send.
  state_.StartTimeText.clear();
  // Cleared so the first remaining-time text of this send does not show the last send's estimate.
  SendProgress.RemainingSeconds = 0;

  host_.setTransferStatus(2, "送信待機中");
  if (!dnc) {
    host_.setTransferStatus(0, "");
  } else {
    if (DncStartDialog) {
      const int r = DncStartDialog();
      if (r != send_result::GoOn) return r;
    }
    host_.setTransferStatus(0, "経過時間 00:00:00");
  }

  const TTransferParams& p = engine_.TransferParams;
  std::string panel;
  switch (p.Code) {
    case 0:
      state_.CodeMode = TCodeMode::IsoCode();
      panel = "ISO  ";
      Log("  送信ｺｰﾄﾞはISOｺｰﾄﾞ\n");
      break;
    case 1:
      state_.CodeMode = TCodeMode::EiaCode();
      panel = "EIA  ";
      Log("  送信ｺｰﾄﾞはEIAｺｰﾄﾞ\n");
      break;
    case 2:
      state_.CodeMode = TCodeMode::Raw();
      panel = "ASCII";
      Log("  送信ｺｰﾄﾞはASCIIｺｰﾄﾞ\n");
      break;
    case 3:
      state_.CodeMode = TCodeMode::Raw();
      panel = "任意";
      Log("  送信ｺｰﾄﾞは任意ｺｰﾄﾞ\n");
      break;
    // An unknown code leaves CodeMode None and panel 3 empty apart from the speed and stop-bit
    // parts.
    default: break;
  }
  host_.setTransferStatus(3, panel);
  static const char* const kSpeed[] = {": 1200,", ": 2400,", ": 4800,", ": 9600,",
                                       ":14400,", ":19200,", ": 機器,"};
  // A speed outside 0..6 adds no speed text, only the stop bits.
  if (p.Speed >= 0 && p.Speed <= 6) panel += kSpeed[p.Speed];
  panel += p.StopBits == 0 ? " 1" : p.StopBits == 1 ? " 2" : " 1.5";
  host_.setTransferStatus(3, panel);
  host_.setTransferStatus(4, p.PortName);
  host_.setTransferStatus(5, p.StartSignal == 0 ? "Y" : "N");
  return send_result::GoOn;
}

// With StartSignal non-zero, the operator's Yes to a dialog is the start. Otherwise the wait reads
// bytes until the NC sends DC1, "%" or ENQ. Stop codes end the wait only when the option says NC
// stops are honoured, and any other byte is dropped. Returns GoOn or Stop; a lost line throws.
int TSendProcedure::WaitSendStart(bool dnc) {
  const int off = dnc ? phase::DncOffset : 0;
  const char* started = dnc ? "  DNC送信開始\n" : "  送信開始\n";

  auto aborted = [&] {
    Log("  送信待機中に手動操作にて中止\n");
    state_.Phase = phase::StartWaitAborted + off;
    return send_result::Stop;
  };
  // Asked for between two passes of a repeat series: the next pass neither asks nor waits.
  if (state_.AbortRequested) return aborted();

  if (engine_.TransferParams.StartSignal != 0) {
    if (engine_.ReadModemStatus()) engine_.ShowModemLamps();
    Log(started);
    const TWindowBounds b = host_.mainWindowBounds();
    LastAnswer = prompts().show(
        Prompt::dialog(DialogType::Warning, kConfirmStart, PromptButtons::YesNo).at(b.Left + 50, b.Top + 50));
    state_.Phase = phase::StartConfirm + off;
    // Esc or the close box is no consent to start the machine.
    if (LastAnswer != IDYES) return send_result::Stop;
    host_.setTransferStatus(2, "＜＜ 送信中 ＞＞");
    return send_result::GoOn;
  }

  host_.setTransferStatus(2, "送信待機中");
  Log("  NC機からの開始信号待ち\n");
  const bool honourStops = Options().IgnoreNcStop == "N";
  for (;;) {
    // With nothing queued, the window is pumped and the abort and the line are checked before the
    // engine waits for input again, so the loop never spins without yielding.
    if (engine_.GetInQueueCount() == 0) {
      host_.processMessages();
      if (state_.AbortRequested) return aborted();
      if (engine_.LineLost()) {
        // No start signal can come any more.
        Log(kLineLostLog);
        throw SendLineFailure();
      }
      engine_.WaitForLine(false);
      continue;
    }
    const uint8_t b = engine_.ReadCommByte();
    host_.processMessages();
    if (b == ctl::DC1 || b == '%' || b == ctl::ENQ) {
      host_.setTransferStatus(2, "＜＜ 送信中 ＞＞");
      Log("  NC機より送信開始信号を受信\n");
      Log(started);
      return send_result::GoOn;
    }
    // The phase is recorded for every byte that is not a start signal, and a stop byte then leaves
    // with it.
    if (honourStops) {
      state_.Phase = phase::StartWaitStopCode + off;
      if (b == ctl::DC3 || b == ctl::DC4 || b == ctl::CAN) return send_result::Stop;
    }
    if (engine_.ReadModemStatus()) engine_.ShowModemLamps();
    // An NC that keeps talking must not keep the operator from stopping the wait.
    if (state_.AbortRequested) return aborted();
  }
}

// ---------------------------------------------------------------- writing

// The bytes of one write group go onto the line together where the line allows it (see
// TCommEngine::HoldOutput). A group left early, on a stop or the operator's abort, still writes what
// the NC did not stop; one left by an exception writes nothing more.
class TSendProcedure::WriteGroup {
 public:
  // The count of exceptions already in flight is taken here. The destructor can then tell
  // unwinding caused by an exception thrown inside the group from a normal early return.
  WriteGroup(TSendProcedure& send, bool hold) : send_(send), active_(hold), exceptions_(std::uncaught_exceptions()) {
    if (active_) send_.engine_.HoldOutput();
  }
  WriteGroup(const WriteGroup&) = delete;
  WriteGroup& operator=(const WriteGroup&) = delete;
  // When release was not called: during unwinding the held bytes are dropped. Otherwise they are
  // released, and a stop during that release is kept in WriteStopped.
  ~WriteGroup() {
    if (!active_) return;
    if (std::uncaught_exceptions() > exceptions_) send_.engine_.DropOutput();
    else if (send_.engine_.ReleaseOutput()) send_.state_.WriteStopped = true;
  }
  // Ends the group: true when writing its bytes stopped.
  bool release() {
    if (!active_) return false;
    active_ = false;
    return send_.WriteDone(send_.engine_.ReleaseOutput());
  }

 private:
  TSendProcedure& send_;
  bool active_;
  int exceptions_;
};

// Records whether writing stopped and turns a stop caused by the line into SendLineFailure.
// SendData's catch-all then ends the send through AbortSendOnCaught, which treats it as a lost
// line.
bool TSendProcedure::WriteDone(bool stop) {
  state_.WriteStopped = stop;
  if (stop && engine_.LineLostInPause) {
    Log(kLineLostLog);
    throw SendLineFailure();
  }
  if (stop && engine_.LineWriteFailed) throw SendLineFailure();
  return stop;
}

bool TSendProcedure::WriteByte(uint8_t ch) { return WriteDone(engine_.WriteCommByte(ch)); }

// The phase is set once for all the bytes. Returns true at the first byte whose write stops; the
// group destructor then releases what was held.
bool TSendProcedure::WriteBytes(std::string_view bytes, int phaseNo) {
  state_.Phase = phaseNo;
  WriteGroup group(*this, true);
  for (char c : bytes)
    if (WriteByte(static_cast<uint8_t>(c))) return true;
  return group.release();
}

// Returns true when a write stops, when the operator asks for an abort after a byte, or when the
// per-character wait is cut short.
bool TSendProcedure::WriteData(std::string_view bytes, int phaseNo) {
  const int waitMs = engine_.TransferParams.WaitMs;
  // A pause after each character must follow the character onto the line.
  WriteGroup group(*this, waitMs <= 0);
  for (char c : bytes) {
    state_.Phase = phaseNo;
    if (WriteByte(static_cast<uint8_t>(c)) || state_.AbortRequested) return true;
    if (WaitAfterCharacter(waitMs)) return true;
  }
  return group.release();
}

// Returns false at once for a zero or negative wait. A stop reported by the line goes through
// WriteDone(true), so it is recorded and may throw like a stop during a write.
bool TSendProcedure::WaitAfterCharacter(int waitMs) {
  if (waitMs <= 0) return false;
  // The wait may be set to hours: the operator's stop, the NC's and a line that goes end it at once,
  // as they would end the send at its next character.
  bool lineStop = false;
  const bool ended = host_.sleepMsUnless(waitMs, [&] {
    if (state_.AbortRequested) return true;
    lineStop = engine_.StopWhileWaiting();
    return lineStop;
  });
  return lineStop ? WriteDone(true) : ended;
}

bool TSendProcedure::WriteLineEnd(int phaseNo) { return WriteBytes(LineEndBytes(Set().SendLineEnd), phaseNo); }

// Blanks serve as tape feed: a FeedLength of 3 in RunPass gives 60 blanks, held in one group.
bool TSendProcedure::WriteFeed(int blanks, int phaseNo) {
  state_.Phase = phaseNo;
  WriteGroup group(*this, true);
  for (int i = 0; i < blanks; ++i)
    if (WriteByte(' ')) return true;
  return group.release();
}

// Writes a leading "\n" unless the code is 1 or the option turns it off. The StartChar values
// write: 1 "%", 2 "%%", 3 "% *", 4 200 blanks, 5 a one-second pause, 6 blanks then "%", 7 a pause
// then "%". 0 and unknown values write nothing. Returns Stop at the first stopped write.
int TSendProcedure::SendStartChars(bool dnc) {
  const int off = dnc ? phase::DncOffset : 0;
  const TTransferParams& p = engine_.TransferParams;
  using send_result::GoOn;
  using send_result::Stop;
  if (p.Code != 1 && Options().NoStartLineEnd == "N")
    if (WriteBytes("\n", phase::StartLineFeed + off)) return Stop;

  state_.Phase = phase::StartCode + off;
  const int startCode = phase::StartCode + off;
  switch (p.StartChar) {
    case 1:
      if (WriteBytes("%", startCode)) return Stop;
      break;
    case 2:
      if (WriteBytes("%%", startCode)) return Stop;
      break;
    case 3:
      if (WriteBytes("% *", startCode)) return Stop;
      break;
    case 4:
      if (WriteFeed(200, startCode)) return Stop;
      break;
    case 5: host_.sleepMs(1000); break;
    case 6:
      if (WriteFeed(200, startCode) || WriteBytes("%", startCode)) return Stop;
      break;
    case 7:
      host_.sleepMs(1000);
      if (WriteBytes("%", startCode)) return Stop;
      break;
    default: break;
  }
  // Values 4, 5 and 8 end with the set's line end; 8 writes nothing else.
  if (p.StartChar == 4 || p.StartChar == 5 || p.StartChar == 8)
    if (WriteLineEnd(phase::StartCodeLineEnd + off)) return Stop;
  return GoOn;
}

// EndChar 0 writes a line end and "%", 2 a line end and "%%", 3 "%" and 4 "%%". 1 writes DC4
// (0x14), except at the punch speed, where it writes a line end and "%". Other values write
// nothing.
int TSendProcedure::SendEndChars(bool dnc) {
  const int off = dnc ? phase::DncOffset : 0;
  const TTransferParams& p = engine_.TransferParams;
  using send_result::GoOn;
  using send_result::Stop;
  switch (p.EndChar) {
    case 0:
      if (WriteLineEnd(phase::EndCodeLineEnd + off) || WriteBytes("%", phase::EndCodePercent + off)) return Stop;
      break;
    case 1:
      if (p.Speed == kTapePunch) {
        if (WriteLineEnd(phase::PunchEndLineEnd + off) || WriteBytes("%", phase::PunchEndPercent + off))
          return Stop;
      } else if (WriteBytes("\x14", phase::EndDc4 + off)) {
        return Stop;
      }
      break;
    case 2:
      if (WriteLineEnd(phase::EndCode2LineEnd + off) || WriteBytes("%%", phase::EndCodeDouble + off)) return Stop;
      break;
    case 3:
      if (WriteBytes("%", phase::EndCodePercent + off)) return Stop;
      break;
    case 4:
      if (WriteBytes("%%", phase::EndCodeDouble + off)) return Stop;
      break;
    default: break;
  }
  return GoOn;
}

// ---------------------------------------------------------------- the send

void TSendProcedure::SendData(const ProgramSkipList* excluded) {
  // Each Repeat result starts a new pass, which reopens the port. A SendRefusal shows its message
  // and ends through EndOnError, and any other exception through AbortSendOnCaught, from inside
  // the handler.
  for (;;) {
    PassEnd end;
    try {
      end = RunPass(excluded);
    } catch (const SendRefusal& e) {
      Refuse(e, false);
      return;
    } catch (...) {
      AbortSendOnCaught(false);
      return;
    }
    if (end == PassEnd::Stopped) {
      AbortSend(false);
      return;
    }
    if (end == PassEnd::SeriesStopped) {
      EndSeriesBetweenPasses(false);
      return;
    }
    if (end == PassEnd::Normal) return;
  }
}

// filter_ is built after PrepareSend because SingleByteCode needs the code mode chosen there. It
// comes before the text checks because CheckEiaText passes filter_ on. The checks and the name
// check run before WaitSendStart, so a refused text never asks the NC to start.
TSendProcedure::PassEnd TSendProcedure::RunPass(const ProgramSkipList* excluded) {
  const TOptionValues& o = Options();
  const bool metres = switchIsY(o.ShowMetres);

  ShowTransferView();
  state_.Kind = kind::Send;
  if (!engine_.OpenCommPort(kind::Send, Set(), o)) {
    state_.Phase = phase::SendPortFailed;
    Log("  通信設定不可で中止\n");
    return PassEnd::Stopped;
  }
  if (PrepareSend(false) != send_result::GoOn) return PassEnd::Stopped;
  filter_ = SendFilterSettings::From(Set(), o);
  filter_.SingleByteCode = state_.CodeMode.IsEia();
  const bool selectSend = switchIsY(o.SelectSend);
  CheckEiaText(excluded, selectSend);
  CheckCodePageText(excluded, selectSend);
  const int setNo = SetNo();
  const bool osp = setNo == 11 || setNo == 12;
  if (osp) {
    CheckOspName(host_.documentPath());
  }

  // One byte less than the editor reports. ShowRemaining adds it back, so the remaining text at
  // the start equals the editor's count.
  const int32_t total = ClampToInt32(host_.editorTextBytes() - 1);
  SendProgress.TotalBytes = total;
  host_.setTransferStatus(1, "残り " + RemainingSizeText(total, metres));

  SendProgress.LastSample = 0;
  if (WaitSendStart(false) != send_result::GoOn) return PassEnd::Stopped;

  const TTransferParams& p = engine_.TransferParams;
  const bool punchFeed = p.Speed == kTapePunch && p.FeedLength > 0;
  if (punchFeed) {
    if (WriteFeed(p.FeedLength * 20, phase::LeadFeed)) return PassEnd::Stopped;
    Log("  ﾌｨｰﾄﾞ出力\n");
  }

  SendProgress.SentBytes = 0;
  host_.setProgressRange(0, std::max<int32_t>(total, 0));
  host_.setProgressPosition(0);
  host_.startEstimateTimer();

  // Sets 11 and 12 send the file name in place of the start characters.
  if (osp) {
    if (!SendOspName()) return PassEnd::Stopped;
  } else if (SendStartChars(false) != send_result::GoOn) {
    return PassEnd::Stopped;
  }

  host_.selectEditorLine(0);
  host_.focusEditor();
  state_.StartTimeText = "開始 " + DateTimeText(host_.now()) + "\n";

  // Every line of the text, the last one too whatever its length.
  const int lines = TextLineCount();
  state_.SkipProgram = false;
  for (int line = 1; line <= lines; ++line)
    if (!SendLine(line, excluded, selectSend, punchFeed)) return PassEnd::Stopped;

  host_.stopEstimateTimer();
  host_.setTransferStatus(1, "残り " + RemainingSizeText(0, metres));

  if (SendEndChars(false) != send_result::GoOn) return PassEnd::Stopped;
  if (punchFeed && WriteFeed(p.FeedLength * 20, phase::TrailFeed)) return PassEnd::Stopped;
  if (p.Speed == kTapePunch && switchIsY(o.PunchEndSignal)) {
    host_.sleepMs(4000);
    if (WriteBytes("\x14", phase::PunchDc4)) return PassEnd::Stopped;
  }

  ShowTitleAfterTransfer();
  // The port stays open for four seconds after the last byte. In a repeat series an abort during
  // that pause ends the series after the port is closed.
  const bool stopped = PauseBetweenPasses(4000);
  engine_.CloseCommPort();

  host_.setTransferStatus(2, "送信完了");
  host_.setTransferStatus(1, "");
  host_.setProgressPosition(0);
  Log("  送信完了\n");

  // RepeatCount goes up before the next pass. ShowTransferView therefore keeps an abort asked for
  // during any later pass instead of clearing it.
  if (state_.RepeatMode) {
    if (stopped) return PassEnd::SeriesStopped;
    host_.selectEditorLine(0);
    host_.setEditStatus(5, "");
    Log("  ﾘﾋﾟｰﾄ送信準備完了\n");
    if (PauseBetweenPasses(3000)) return PassEnd::SeriesStopped;
    ++state_.RepeatCount;
    host_.setTransferStatus(6, RepeatCountText(state_.RepeatCount));
    return PassEnd::Repeat;
  }
  NormalEnd(kind::Send);
  return PassEnd::Normal;
}

// Writes "$", the name with the per-character wait but no write group, and a line end. Returns
// false at any stop.
bool TSendProcedure::SendOspName() {
  const TTransferParams& p = engine_.TransferParams;
  state_.OspFileName = OspFileName(host_.documentPath());
  const std::string nameUtf8 = cp932::toUtf8(state_.OspFileName);
  Log("  NC機にﾌｧｲﾙ名送信 ﾌｧｲﾙ名=" + nameUtf8 + "\n");
  if (WriteBytes("$", phase::OspDollar)) return false;
  host_.setTransferLabel("NC機にﾌｧｲﾙ名送信 ﾌｧｲﾙ名 => " + nameUtf8);
  state_.Phase = phase::OspName;
  for (char c : state_.OspFileName) {
    if (WriteByte(static_cast<uint8_t>(c)) || WaitAfterCharacter(p.WaitMs)) return false;
  }
  if (WriteLineEnd(phase::OspLineEnd)) return false;
  host_.sleepMs(5);
  return true;
}

// p is 1-based. A line that ends in "\n" has that byte cut before filtering and counts only its
// own size. One without it counts two more: "G01 X10\n" adds 8 bytes and "G01 X10" adds 9.
// Progress advances for skipped lines too.
bool TSendProcedure::SendLine(int p, const ProgramSkipList* excluded, bool selectSend, bool punchFeed) {
  const TTransferParams& params = engine_.TransferParams;
  PauseAtBreakpoint(p);
  state_.InComment = false;
  const std::string line = host_.editorLine(p - 1);
  const bool endsInLf = !line.empty() && line.back() == '\n';
  const int lineBreakBytes = endsInLf ? 0 : 2;
  const size_t tailCut = endsInLf ? 1 : 0;
  host_.selectEditorLine(p - 1);

  const bool header = IsSendHeaderLine(line);
  if (header) {
    if (punchFeed && WriteFeed(params.FeedLength * 20, phase::HeaderFeed)) return false;
    const std::string headerUtf8 = cp932::toUtf8(line);
    host_.setTransferLabel("送信中のﾌﾟﾛｸﾞﾗﾑ番号 => " + headerUtf8);
    if (state_.RecordSentHeaders) host_.addSentProgramItem(p, headerUtf8);
  }
  state_.SkipProgram = Skips(state_.SkipProgram, p, header, selectSend, excluded);

  bool stepWait = true;
  if (state_.SkipProgram) {
    host_.setTransferStatus(2, "＜＜ ｽﾙｰ ＞＞");
  } else {
    host_.setTransferStatus(2, "＜＜ 送信中 ＞＞");
    out_.clear();
    // A lone "%" gives false: no line end is written and the step wait below is left out.
    const bool whole = FilterSendLine(line, tailCut, filter_, out_, state_.InComment);
    if (WriteData(out_, phase::DataChar)) return false;
    if (whole) {
      if (WriteLineEnd(phase::DataLineEnd)) return false;
    } else {
      stepWait = false;
    }
  }

  host_.processMessages();
  if (stepWait && Options().StepSend && !WaitForStep(true)) return false;

  SendProgress.SentBytes += static_cast<int32_t>(line.size()) + lineBreakBytes;
  if (HasEndWord(line)) host_.sleepMs(5);
  ShowRemaining();
  return true;
}

// Only header lines change the state, and only under a selected send: a header starts skipping
// when the excluded list names its line. Every other line keeps the state of the line before it.
bool TSendProcedure::Skips(bool skipping, int p, bool header, bool selectSend, const ProgramSkipList* excluded) {
  if (!selectSend) return false;
  if (!header) return skipping;
  return excluded != nullptr && excluded->excludes(p);
}

// Example: three lines with a final break make the editor report four, the last empty, so this
// gives 3.
int TSendProcedure::TextLineCount() {
  // The empty line after a final line break is no line of its own.
  int lines = host_.editorLineCount();
  if (lines > 0 && host_.editorLine(lines - 1).empty()) --lines;
  return lines;
}

// Skipping is followed as SendLine follows it, so lines of excluded programs are not checked. An
// abort seen at a pump returns with the rest unchecked, and WaitSendStart then ends the pass.
void TSendProcedure::CheckEiaText(const ProgramSkipList* excluded, bool selectSend) {
  if (!state_.CodeMode.IsEia()) return;
  // The window is kept alive on a long text; an abort asked for meanwhile ends the start wait.
  constexpr int kLinesPerPump = 4096;
  const int lines = TextLineCount();
  bool skipping = false;
  for (int p = 1; p <= lines; ++p) {
    const std::string line = host_.editorLine(p - 1);
    skipping = Skips(skipping, p, IsSendHeaderLine(line), selectSend, excluded);
    if (!skipping) CheckEiaLine(p, line, filter_, false);
    if (p % kLinesPerPump == 0) {
      host_.processMessages();
      if (state_.AbortRequested) return;
    }
  }
}

void TSendProcedure::CheckCodePageText(const ProgramSkipList* excluded, bool selectSend) {
  if (state_.CodeMode.IsEia()) return;
  const int lines = TextLineCount();
  bool skipping = false;
  int followed = 0;  // lines whose skip state `skipping` has taken in
  for (int i = host_.nextLineLacking(0); i >= 0 && i < lines; i = host_.nextLineLacking(i + 1)) {
    if (selectSend) {
      for (; followed <= i; ++followed)
        skipping = Skips(skipping, followed + 1, IsSendHeaderLine(host_.editorLine(followed)), selectSend, excluded);
    }
    if (!skipping) throw LackingCharacter(i + 1, host_.editorLineLacks(i));
  }
}

// Logging and the dialog are each guarded, so the ending always runs; an unattended run is closed
// here as well.
void TSendProcedure::Refuse(const SendRefusal& e, bool dnc) {
  Guarded([&] { Log(e.LogText()); });
  Guarded([&] {
    const TWindowBounds b = host_.mainWindowBounds();
    prompts().show(Prompt::dialog(DialogType::Error, e.Message(), PromptButtons::Ok).at(b.Left + 50, b.Top + 50));
  });
  EndOnError(dnc, true);
}

// line is 1-based like the host's breakpoint. The dialog has only a Yes button, so the send always
// goes on after it.
void TSendProcedure::PauseAtBreakpoint(int line) {
  if (host_.breakpointLine() != line) return;
  const TWindowBounds b = host_.mainWindowBounds();
  LastAnswer = prompts().show(
      Prompt::dialog(DialogType::Warning, kBreakpointPause, PromptButtons::Yes).at(b.Left + 50, b.Top + 50));
}

// A pending step request wins over an abort seen in the same round. Returns false only on abort.
bool TSendProcedure::WaitForStep(bool recordPhase) {
  for (;;) {
    host_.processMessages();
    if (host_.takeStepRequest()) return true;
    if (recordPhase) state_.Phase = phase::StepWait;
    if (state_.AbortRequested) return false;
    host_.sleepMs(TCommEngine::kPollMs);
  }
}

// Example: a 100-byte text has a total of 99; after 40 bytes this shows 99 - 40 + 1 = 60. The bar
// position is kept within 0..total.
void TSendProcedure::ShowRemaining() {
  const int64_t total = SendProgress.TotalBytes;
  const int64_t sent = SendProgress.SentBytes;
  host_.setTransferStatus(1, "残り " + RemainingSizeText(total - sent + 1, switchIsY(Options().ShowMetres)) +
                                 RemainingTimeText(SendProgress.RemainingSeconds));
  host_.setProgressPosition(static_cast<int>(std::clamp<int64_t>(sent, 0, std::max<int64_t>(total, 0))));
}

void TSendProcedure::ShowTitleAfterTransfer() {
  // The send leaves the modified flag alone: unsaved edits keep their save question.
  const bool modified = host_.isDocumentModified();
  host_.setTitleMode(modified ? 4 : 1);
  host_.setEditStatus(4, modified ? "<変更>" : "");
}

// The close request is used up once. Power-off follows only a close, and only when the option is
// set and the shutdown privilege is granted.
void TSendProcedure::NormalEnd(int logKind) {
  if (!state_.LogText.empty()) SaveCommLog(state_.LogText, logKind);
  const bool close = state_.ConsumeCloseAfterTransfer();
  state_.EndedNormally = true;
  host_.transferEnded(true);
  host_.startFinishingTimer();
  if (close) {
    host_.closeProgram();
    if (switchIsY(Options().PowerOff) && Utility.EnableShutdownPrivilege()) host_.powerOff();
  }
}

// ---------------------------------------------------------------- endings

void TSendProcedure::AbortSend(bool dnc) {
  // The phase is read first because sending DC4 overwrites it, and the log must name where the
  // send stopped. DC4 goes out only when the line check is on and no write has already stopped or
  // failed.
  const int stoppedAt = state_.Phase;
  Guarded([&] {
    if (!switchIsY(Options().NoLineCheck) && !state_.WriteStopped && !engine_.LineWriteFailed) {
      state_.Phase = phase::SendAbortDc4 + (dnc ? phase::DncOffset : 0);
      state_.WriteStopped = true;  // stays so when the write itself fails
      state_.WriteStopped = engine_.WriteCommByte(ctl::DC4);
    }
  });
  Guarded([&] { Log("  送信中止　ｴﾗｰ番号 " + std::to_string(stoppedAt) + "\n"); });
  EndingCommon(dnc);
}

// Rethrows the exception being handled to learn its kind, so it must be called only from inside a
// catch handler; with none active, "throw;" calls std::terminate.
void TSendProcedure::AbortSendOnCaught(bool dnc) {
  bool lineFailed = false;
  try {
    throw;
  } catch (const SendLineFailure&) {
    lineFailed = true;
  } catch (...) {
  }
  // The line is gone: an unattended run ("END") must not stay open for good.
  EndOnError(dnc, lineFailed);
}

// The close flag is read before AbortSendOnError, whose EndingCommon uses the request up.
void TSendProcedure::EndOnError(bool dnc, bool closeUnattended) {
  const bool close = closeUnattended && state_.CloseAfterTransfer;
  AbortSendOnError(dnc);
  if (close) Guarded([&] { host_.closeProgram(); });
}

// Returns true only when an abort comes during the pause of a repeat series.
bool TSendProcedure::PauseBetweenPasses(int ms) {
  // Outside a repeat series there is nothing left to stop: the pass has sent all it had.
  if (!state_.RepeatMode) {
    host_.sleepMs(ms);
    return false;
  }
  return host_.sleepMsUnless(ms, [this] { return state_.AbortRequested; });
}

void TSendProcedure::EndSeriesBetweenPasses(bool dnc) {
  Guarded([&] { Log(dnc ? "  ﾘﾋﾟｰﾄDNC送信の合間に手動操作にて中止\n" : "  ﾘﾋﾟｰﾄ送信の合間に手動操作にて中止\n"); });
  EndingCommon(dnc);
}

void TSendProcedure::AbortSendOnError(bool dnc) {
  Guarded([&] { host_.setEditStatus(1, ""); });
  Guarded([&] { Log(dnc ? "  DNC送信中にｴﾗｰが発生した為中止\n" : "  送信中にｴﾗｰが発生した為中止\n"); });
  EndingCommon(dnc);
}

// Each step is guarded, so a failure in one still closes the port and ends the transfer. The
// progress bar is reset only for a plain send. The close request is used up without closing; only
// EndOnError acts on it.
void TSendProcedure::EndingCommon(bool dnc) {
  Guarded([&] {
    if (!state_.LogText.empty()) SaveCommLog(state_.LogText, dnc ? kind::Dnc : kind::Send);
  });
  if (!dnc) Guarded([&] { host_.setProgressPosition(0); });
  Guarded([&] { ShowTitleAfterTransfer(); });
  Guarded([&] { host_.stopEstimateTimer(); });
  Guarded([&] { engine_.CloseCommPort(); });
  Guarded([&] {
    host_.setTransferStatus(2, "送信中止");
    host_.setTransferStatus(1, "");
  });
  state_.EndedNormally = false;
  state_.ConsumeCloseAfterTransfer();
  Guarded([&] { host_.transferEnded(false); });
  Guarded([&] { host_.startFinishingTimer(); });
}
