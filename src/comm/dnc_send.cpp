/*
 * Runs a DNC transfer as passes: SendDnc calls RunPass until a pass ends other than by repeating,
 * and turns each thrown refusal or error into one of the send procedure's endings. A pass opens
 * the port and runs the shared start steps. Lines then walks the editor text from the dialog's
 * start line, keeping the call stack in TDncState, and SendLine writes each line that is not a
 * control word.
 */
#include "comm/dnc_send.h"

#include <cstdio>

#include "comm/code_page_check.h"
#include "comm/dnc_words.h"
#include "comm/transfer_state.h"
#include "util/cp932.h"
#include "util/prompts.h"
#include "util/window_bounds.h"

namespace {

const char* const kDncMode = "<< DNC運転ﾓｰﾄﾞ >>";
const char* const kProgramLabel = "送信中のﾌﾟﾛｸﾞﾗﾑ番号 => ";

// Control lines that follow one another without a sent line (the returns of a sub that sends
// nothing, called with a large L) must not keep the operator from stopping the run: every so many
// of them the abort request is looked at.
constexpr int kControlStepsPerPump = 256;

}  // namespace

TDncSend::TDncSend(TSendProcedure& send, TDncState& dnc, TDncTargetSearch& search)
    : send_(send),
      engine_(send.engine()),
      host_(send.engine().host()),
      state_(send.engine().state()),
      dnc_(dnc),
      search_(search) {}

std::string TDncSend::ElapsedText(int64_t ms) {
  // Negative times show as zero, and hours are not wrapped: 65000 ms gives "0:01:05", and 93600000
  // ms gives "26:00:00".
  if (ms < 0) ms = 0;
  const int64_t s = ms / 1000;
  char buf[48];
  std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", static_cast<long long>(s / 3600),
                static_cast<long long>(s / 60 % 60), static_cast<long long>(s % 60));
  return buf;
}

std::string TDncSend::Elapsed() const { return ElapsedText(host_.monotonicMs() - startMs_); }

// label_ is kept as well as shown, so a call can store it in LevelLabel and its return can show it
// again.
void TDncSend::SetLabel(std::string text) {
  label_ = std::move(text);
  host_.setTransferLabel(label_);
}

void TDncSend::ShowLevel(std::optional<int> passes) {
  std::string text = std::string(kDncMode) + " ﾚﾍﾞﾙ" + std::to_string(dnc_.Level);
  if (passes) text += "[L=" + std::to_string(*passes) + "]";
  host_.setTransferStatus(1, text);
}

void TDncSend::SendDnc() {
  state_.DncDialogDone = false;
  send_.DncStartDialog = [this] { return StartStep(); };
  // Only PassEnd::Repeat goes round again; every other end leaves through one ending.
  for (;;) {
    PassEnd end;
    try {
      end = RunPass();
    } catch (const SendRefusal& e) {
      send_.Refuse(e, true);
      return;
    } catch (const nc_numbers::UnreadableNumber& e) {
      // A refusal like the others, and a run that cannot go on: an unattended one ends too.
      try {
        ReportUnreadable(e);
      } catch (...) {
      }
      send_.EndOnError(true, true);
      return;
    } catch (...) {
      send_.AbortSendOnCaught(true);
      return;
    }
    if (end == PassEnd::Stopped) {
      send_.AbortSend(true);
      return;
    }
    if (end == PassEnd::SeriesStopped) {
      send_.EndSeriesBetweenPasses(true);
      return;
    }
    if (end == PassEnd::Normal) return;
  }
}

int TDncSend::StartStep() {
  constexpr int off = phase::DncOffset;
  // After the dialog, DncDialogDone becomes RepeatMode, so later passes of a repeat series keep
  // the chosen start line without asking again.
  if (!state_.DncDialogDone) {
    dnc_.StartLine = 0;
    SavedMainBounds = host_.mainWindowBounds();
    const bool ok = ShowDncDialog && ShowDncDialog();
    if (!ok) {
      state_.Phase = phase::DncDialogOther + off;
      return send_result::Stop;
    }
    state_.Phase = phase::DncDialogStart + off;
    // StartLine stays 0 unless the dialog's start button wrote it, so a start line that was not
    // written, or one past the text, stops here.
    if (dnc_.StartLine < 1 || dnc_.StartLine > host_.editorLineCount()) return send_result::Stop;
    SetLabel(kProgramLabel + cp932::toUtf8(host_.editorLine(dnc_.StartLine - 1)));
    host_.selectEditorLine(dnc_.StartLine - 1);
    host_.focusEditor();
    host_.setEditorReadOnly(true);
    host_.processMessages();
    state_.DncDialogDone = state_.RepeatMode;
  }
  if (LockWindow) LockWindow();
  return send_result::GoOn;
}

TDncSend::PassEnd TDncSend::RunPass() {
  send_.ShowTransferView();
  label_.clear();
  dnc_.CallRest.clear();
  state_.Kind = kind::Send;
  if (!engine_.OpenCommPort(kind::Send, send_.Set(), send_.Options())) {
    state_.Phase = phase::DncPortFailed;
    send_.Log("  通信設定不可で中止\n");
    return PassEnd::Stopped;
  }
  if (send_.PrepareSend(true) != send_result::GoOn) return PassEnd::Stopped;
  filter_ = SendFilterSettings::From(send_.Set(), send_.Options());
  filter_.SingleByteCode = state_.CodeMode.IsEia();
  host_.setTransferStatus(1, kDncMode);

  if (send_.WaitSendStart(true) != send_result::GoOn) return PassEnd::Stopped;
  host_.stopEstimateTimer();
  // The clock starts after the start wait, so the elapsed time leaves out the wait before sending.
  startMs_ = host_.monotonicMs();
  if (send_.SendStartChars(true) != send_result::GoOn) return PassEnd::Stopped;

  dnc_.Level = 0;
  ShowLevel();
  state_.StartTimeText = "開始 " + DateTimeText(host_.now()) + "\n";

  const PassEnd end = Lines();
  if (end != PassEnd::Normal) return end;
  return EndPass();
}

TDncSend::PassEnd TDncSend::Lines() {
  lines_ = send_.TextLineCount();
  const bool m02AsM99 = send_.Options().DncM02AsM99 == "Y";

  // The editor is read-only from here on: GOTO targets are kept per program.
  TDncTargetSearch::TextHold hold(search_);

  int m = dnc_.StartLine;
  bool prologue = true;  // the line was reached by counting on (or is the start line)
  int controlSteps = 0;
  // Control steps without a sent line follow from the line and the call stack alone, so a GOTO
  // met again in the same state sends nothing for ever. The state at a GOTO is kept at every
  // power of two of GOTOs since the last sent line and compared with each later one.
  GotoWatch watch;
  while (m >= 1 && m <= lines_) {
    const std::string line = host_.editorLine(m - 1);
    if (prologue) Prologue(m, line);
    prologue = false;
    // Each sent line resets the counter, so messages are pumped and the abort request is checked
    // after every 256 control steps in a row without a sent line.
    if (++controlSteps == kControlStepsPerPump) {
      controlSteps = 0;
      host_.processMessages();
      if (state_.AbortRequested) return PassEnd::Stopped;
    }

    switch (DncControlWord(line, m02AsM99, dnc_.Level)) {
      case DncControl::Call: {
        // kDncLastCallingLevel is 8, so a call met at level 9 would make a tenth nested call and
        // is refused.
        if (dnc_.Level > kDncLastCallingLevel) {
          RefuseDeepCall();
          return PassEnd::Stopped;
        }
        std::string rest = DncCallRemainder(line, dnc_.CallRest);
        // callRestLine_ moves only when the remainder text changes, so SendLine's checks name the
        // line that the pending remainder was taken from.
        if (rest != dnc_.CallRest) callRestLine_ = m;
        dnc_.CallRest = std::move(rest);
        // ReturnLine and LevelLabel are stored under the caller's level, before the increment;
        // RepeatCount and SubStart below go under the called level, after it.
        dnc_.ReturnLine[dnc_.Level] = m + 1;
        dnc_.LevelLabel[dnc_.Level] = label_;
        ++dnc_.Level;
        ShowLevel();
        std::optional<int> passes;
        try {
          // An unreadable L count gets this line attached and is rethrown to SendDnc, which
          // reports it and ends the run.
          passes = DncRepeatCount(dnc_.CallRest);
        } catch (nc_numbers::UnreadableNumber& e) {
          e.line = m;
          throw;
        }
        if (passes) ShowLevel(passes);
        dnc_.RepeatCount[dnc_.Level] = passes.value_or(1);
        const int target = search_.FindDncTarget(m, TDncTargetSearch::kFromSend);
        state_.Phase = phase::DncCallFound;
        if (target == 0) return PassEnd::Stopped;
        // The body starts after the header line, and SubStart keeps that line so that each repeat
        // restarts there.
        m = target + 1;
        dnc_.SubStart[dnc_.Level] = m;
        SetLabel(kProgramLabel + cp932::toUtf8(host_.editorLine(target - 1)));
        if (m <= lines_) host_.selectEditorLine(m - 1);
        continue;
      }
      case DncControl::Goto: {
        // The state here is compared with the kept one before jumping; a match means the same GOTO
        // is reached again with the same stack and nothing was sent in between.
        if (watch.Repeats(ControlState(m))) {
          state_.Phase = phase::DncGotoFound;
          RefuseGotoLoop(m, line);
          return PassEnd::Stopped;
        }
        const int target = search_.FindDncTarget(m, TDncTargetSearch::kFromSend);
        state_.Phase = phase::DncGotoFound;
        if (target == 0) return PassEnd::Stopped;
        m = target;
        host_.selectEditorLine(m - 1);
        continue;
      }
      case DncControl::Return:
        if (dnc_.Level == 0) return PassEnd::Normal;
        // With L3, RepeatCount starts at 3: the first two M99s count down to 2 and 1 and jump back
        // to SubStart, and the third reaches 0 and returns to the caller.
        if (--dnc_.RepeatCount[dnc_.Level] > 0) {
          m = dnc_.SubStart[dnc_.Level];
          if (m <= lines_) host_.selectEditorLine(m - 1);
          ShowLevel(dnc_.RepeatCount[dnc_.Level]);
          continue;
        }
        ReturnToCaller(m);
        continue;
      case DncControl::OptionReturn:
        ReturnToCaller(m);
        continue;
      case DncControl::Send:
        break;
    }

    controlSteps = 0;
    watch = GotoWatch();
    if (!SendLine(m, line)) return PassEnd::Stopped;
    if (DncEndsRun(line)) return PassEnd::Normal;
    if (++m > lines_) return PassEnd::Normal;
    host_.setTransferStatus(0, "経過時間 " + Elapsed());
    // Only counting on sets prologue, so a line reached by a call, GOTO, repeat or return skips
    // Prologue, with its breakpoint pause and header label.
    prologue = true;
  }
  return PassEnd::Normal;
}

TDncSend::ControlSnapshot TDncSend::ControlState(int m) const {
  ControlSnapshot c;
  c.line = m;
  // ReturnLine is read for the caller levels 0 to Level - 1, and RepeatCount and SubStart for the
  // called levels 1 to Level, matching how Lines stores them.
  for (int i = 0; i < dnc_.Level; ++i) c.returnLines.push_back(dnc_.ReturnLine[static_cast<size_t>(i)]);
  for (int i = 1; i <= dnc_.Level; ++i) {
    c.passes.push_back(dnc_.RepeatCount[static_cast<size_t>(i)]);
    c.subStarts.push_back(dnc_.SubStart[static_cast<size_t>(i)]);
  }
  c.callRest = dnc_.CallRest;
  return c;
}

bool TDncSend::GotoWatch::Repeats(ControlSnapshot now) {
  // Snapshots are kept at GOTOs 1, 3, 7, 15 and so on, and each later GOTO is compared first. With
  // states A, B, A, the first A is kept, B misses, and the third GOTO matches A.
  if (kept && *kept == now) return true;
  if (++steps == power) {
    kept = std::move(now);
    power *= 2;
    steps = 0;
  }
  return false;
}

void TDncSend::RefuseGotoLoop(int m, const std::string& line) {
  const std::string named = std::to_string(m) + "行目 \"" + cp932::toUtf8(line) + "\"";
  send_.Log("  " + named + " から送信する行の無いﾙｰﾌﾟの為中止\n");
  prompts().show(Prompt::box("飛び先検索", named + " から送信する行が無いままﾙｰﾌﾟします｡\n送信を中止します｡",
                             PromptButtons::Ok, PromptIcon::Exclamation));
}

void TDncSend::ReportUnreadable(const nc_numbers::UnreadableNumber& e) {
  std::string named;
  if (e.line >= 1 && e.line <= host_.editorLineCount())
    named = std::to_string(e.line) + "行目 \"" + cp932::toUtf8(host_.editorLine(e.line - 1)) + "\" の";
  // The repeat count is read with its L (a number text never begins with one).
  const bool repeat = !e.text.empty() && e.text[0] == 'L';
  const std::string what = (repeat ? "繰返し回数 \"" : "番号 \"") + e.text + "\" が読めません";
  send_.Log("  " + named + what + "\n");
  prompts().show(Prompt::box("飛び先検索", named + what + "｡\n送信を中止します｡", PromptButtons::Ok,
                             PromptIcon::Exclamation));
}

void TDncSend::RefuseDeepCall() {
  state_.Phase = phase::DncCallFound;
  send_.Log("  ｻﾌﾞﾌﾟﾛｸﾞﾗﾑの呼出しが9重を超えた為中止\n");
  prompts().show(Prompt::box("ﾌﾟﾛｸﾞﾗﾑ検索", "ｻﾌﾞﾌﾟﾛｸﾞﾗﾑの呼出しが9重を超えました｡\n送信を中止します｡",
                             PromptButtons::Ok, PromptIcon::Exclamation));
}

void TDncSend::Prologue(int m, const std::string& line) {
  send_.PauseAtBreakpoint(m);
  // InComment is cleared at each line reached by counting on; a line reached by a jump keeps the
  // state that the previous sent line left.
  state_.InComment = false;
  host_.selectEditorLine(m - 1);
  if (IsSendHeaderLine(line)) {
    const std::string header = cp932::toUtf8(line);
    SetLabel(kProgramLabel + header);
    if (state_.RecordSentHeaders) host_.addSentProgramItem(m, header);
  }
}

void TDncSend::ReturnToCaller(int& m) {
  // The level drops first because ReturnLine and LevelLabel are kept under the caller's level.
  --dnc_.Level;
  ShowLevel();
  m = dnc_.ReturnLine[dnc_.Level];
  SetLabel(dnc_.LevelLabel[dnc_.Level]);
  if (m <= lines_) host_.selectEditorLine(m - 1);
}

// Returns false when a write fails or the step wait stops the run; a true result from WriteData or
// WriteLineEnd stops the send.
bool TDncSend::SendLine(int m, const std::string& line) {
  state_.SkipProgram = false;
  host_.setTransferStatus(2, "＜＜ 送信中 ＞＞");
  const bool endsInLf = !line.empty() && line.back() == '\n';
  const bool eia = state_.CodeMode.IsEia();
  // Both checks run before anything of the line is written, so a refused character leaves no
  // half-sent line.
  if (eia) CheckEiaLine(m, line, filter_, state_.InComment);
  else if (std::string lacking = host_.editorLineLacks(m - 1); !lacking.empty()) throw LackingCharacter(m, lacking);

  out_.clear();
  // A lone "%" is not sent at all: no remainder, no line end, no step wait.
  if (!FilterSendLine(line, endsInLf ? 1 : 0, filter_, out_, state_.InComment)) return true;
  const std::string_view sent = out_;
  if (dnc_.CallRest.empty()) {
    if (send_.WriteData(sent, phase::DncDataChar)) return false;
  } else {
    // The remainder goes in front of a comment that ends the line, where the NC still reads it.
    const std::size_t comment = DncCommentStart(sent);
    const std::size_t at = comment == std::string_view::npos ? sent.size() : comment;
    // Placed before a comment, the remainder is outside it; placed at the line's end, it takes the
    // comment state that the filtered line left.
    const bool restInComment = at < sent.size() ? false : state_.InComment;
    if (eia) CheckEiaRemainder(callRestLine_, dnc_.CallRest, filter_, restInComment);
    // The remainder is the call line's; a character of it that code page 932 lacks is refused here.
    else if (std::string lacking = host_.editorLineLacks(callRestLine_ - 1); !lacking.empty())
      throw LackingCharacter(callRestLine_, lacking);
    rest_.clear();
    FilterCallRemainder(dnc_.CallRest, filter_, restInComment, rest_);
    // The order on the wire is the line up to its comment, then the remainder, then the comment.
    // The remainder is then cleared, so only the first sent line after the call carries it.
    if (send_.WriteData(sent.substr(0, at), phase::DncDataChar)) return false;
    if (send_.WriteData(rest_, phase::DncCallRest)) return false;
    dnc_.CallRest.clear();
    if (at < sent.size() && send_.WriteData(sent.substr(at), phase::DncDataChar)) return false;
  }
  if (send_.WriteLineEnd(phase::DncLineEnd)) return false;
  host_.processMessages();
  return !send_.Options().StepSend || send_.WaitForStep(false);
}

TDncSend::PassEnd TDncSend::EndPass() {
  host_.stopEstimateTimer();
  host_.setTransferStatus(1, "");
  if (send_.SendEndChars(true) != send_result::GoOn) return PassEnd::Stopped;
  send_.ShowTitleAfterTransfer();
  const bool stopped = send_.PauseBetweenPasses(4000);
  engine_.CloseCommPort();
  host_.setTransferStatus(2, "送信完了");
  host_.setTransferStatus(1, "");
  send_.Log("  経過時間 " + Elapsed() + "\n");
  send_.Log("  DNC送信完了\n");

  // A repeat series reselects the start line, pauses again and returns Repeat, which makes SendDnc
  // run another pass; a stop in either pause ends the series between passes.
  if (state_.RepeatMode) {
    if (stopped) return PassEnd::SeriesStopped;
    host_.selectEditorLine(dnc_.StartLine - 1);
    host_.setEditStatus(5, "");
    send_.Log("  ﾘﾋﾟｰﾄDNC送信準備完了\n");
    if (send_.PauseBetweenPasses(3000)) return PassEnd::SeriesStopped;
    ++state_.RepeatCount;
    host_.setTransferStatus(6, RepeatCountText(state_.RepeatCount));
    return PassEnd::Repeat;
  }
  send_.NormalEnd(kind::Dnc);
  return PassEnd::Normal;
}
