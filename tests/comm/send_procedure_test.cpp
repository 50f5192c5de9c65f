// Whole sends on the fake line: the lines and their display, the NC's pause and cancel, the
// breakpoint, step and repeat modes, the selection send, and every ending.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>

#include "comm/split_selection.h"
#include "send_test_support.h"
#include "util/utility.h"

namespace {

class SendRun : public SendTest {
 protected:
  std::string SendLog() const { return ReadFile(home.dir + "/TesvoV3_S.log"); }
  // The state every ending leaves behind.
  void ExpectEnded(bool normally) {
    EXPECT_FALSE(line.isOpen());
    EXPECT_EQ(state.EndedNormally, normally);
    EXPECT_EQ(host.endings, std::vector<bool>{normally});
    EXPECT_EQ(host.finishingTimerStarts, 1);
    EXPECT_FALSE(host.estimateTimer);
    EXPECT_FALSE(state.CloseAfterTransfer);
    EXPECT_EQ(host.panels[2], normally ? "送信完了" : "送信中止");
    EXPECT_EQ(host.panels[1], "");
    EXPECT_EQ(host.progressPosition, 0);
    EXPECT_EQ(SendLog(), state.LogText);
  }
};

// ---------------------------------------------------------------- normal end

TEST_F(SendRun, NormalSendLogsDisplaysAndEnds) {
  SetText("O1000\r\nG00X0");
  Send();
  EXPECT_EQ(line.written(), "O1000\nG00X0\n");
  EXPECT_EQ(LogFrom("  送信ｺｰﾄﾞはASCIIｺｰﾄﾞ"),
            (std::vector<std::string>{"  送信ｺｰﾄﾞはASCIIｺｰﾄﾞ", "  送信開始", "  送信完了"}));
  ExpectEnded(true);
  EXPECT_EQ(host.estimateTimerStarts, 1);
  EXPECT_EQ(state.StartTimeText, "開始 2026/12/14 9:05:07\n");
  EXPECT_EQ(host.titleMode, 1);
  EXPECT_EQ(host.editPanels[4], "");
  EXPECT_EQ(host.label2, "送信中のﾌﾟﾛｸﾞﾗﾑ番号 => O1000");
  EXPECT_EQ(host.closeProgramCalls, 0);
  // 4 s before the port closes.
  EXPECT_EQ(host.pauses, std::vector<int>{4000});
}

// The port-switch dialog comes before the port is set up: meanwhile the line and port panels show
// nothing of the last transfer, and the coming transfer's once its port is open.
TEST_F(SendRun, ThePortSwitchDialogSeesNoPanelsOfTheLastTransfer) {
  SetText("O1000\r\nG00X0");
  options.AutoPortSwitch = "Y";
  host.autoSelectAnswers = {std::string("1")};
  host.panels[3] = "EIA  : 1200, 2";
  host.panels[4] = "/dev/ttyS9";
  std::array<std::string, 7> seen;
  host.onAskAutoSelectNumber = [&] { seen = host.panels; };
  Send();
  EXPECT_EQ(host.autoSelectAsked, 1);
  EXPECT_EQ(seen[3], "");
  EXPECT_EQ(seen[4], "");
  EXPECT_EQ(host.panels[3], "ASCII: 4800, 2");
  EXPECT_EQ(host.panels[4], engine.TransferParams.PortName);
  ExpectEnded(true);
}

TEST_F(SendRun, SendKeepsTheDocumentsModifiedState) {
  host.modified = true;
  SetText("G1");
  Send();
  EXPECT_EQ(host.titleMode, 4);
  EXPECT_EQ(host.editPanels[4], "<変更>");
  // The same after an abort.
  prompts_.answer = IDNO;
  host.titleMode = 0;
  Send();
  EXPECT_EQ(host.titleMode, 4);
  EXPECT_EQ(host.editPanels[4], "<変更>");
}

TEST_F(SendRun, EveryLineIsSentTheLastOneWhateverItsLength) {
  struct Case {
    std::string text, sent;
  } cases[] = {
      {"G1\r\nX", "G1\nX\n"},
      {"G1\r\nXY", "G1\nXY\n"},
      {"G1\r\n", "G1\n"},
      {"G1\r\n\r\nG2", "G1\n\nG2\n"},
      {"X", "X\n"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SetText(c.text);
    line.clearWritten();
    Send();
    EXPECT_EQ(line.written(), c.sent) << c.text;
    EXPECT_TRUE(state.EndedNormally);
  }
}

TEST_F(SendRun, RemainingSizeAndProgressPerLineNeverBelowZero) {
  SetText("AB\r\nCD\r\nEF");  // 10 bytes with the line breaks: 9 counted
  SendProgress.RemainingSeconds = 7;
  host.onProcessMessages = [&](int) { SendProgress.RemainingSeconds = 7; };
  Send();
  EXPECT_EQ(SendProgress.TotalBytes, 9);
  EXPECT_EQ(SendProgress.SentBytes, 12);
  EXPECT_EQ(Panel(1), (std::vector<std::string>{"残り 9ﾊﾞｲﾄ", "残り 6ﾊﾞｲﾄ(約 7秒)", "残り 2ﾊﾞｲﾄ(約 7秒)",
                                                "残り 0ﾊﾞｲﾄ(約 7秒)", "残り 0ﾊﾞｲﾄ", ""}));
  EXPECT_EQ(host.progressMax, 9);
  EXPECT_EQ(host.progressPosition, 0);
}

TEST_F(SendRun, RemainingSizeInMetres) {
  options.ShowMetres = "Y";
  SetText(std::string(999, 'X') + "\r\nG1");  // 1,002 counted bytes
  Send();
  EXPECT_EQ(Panel(1), (std::vector<std::string>{"残り 2.55ﾒｰﾄﾙ", "残り 0.01ﾒｰﾄﾙ(約 0秒)", "残り 0.00ﾒｰﾄﾙ(約 0秒)",
                                                "残り 0.00ﾒｰﾄﾙ", ""}));
}

TEST_F(SendRun, HeadersOfAnEmptyIndexAreAddedAsTheyAreSent) {
  SetText("O1000\r\nG1\r\n:2000\r\nL3\r\nO");
  Send();
  EXPECT_EQ(host.sentItems, (std::vector<std::pair<int, std::string>>{
                                {1, "O1000"}, {3, ":2000"}, {4, "L3"}, {5, "O"}}));
  EXPECT_EQ(host.label2, "送信中のﾌﾟﾛｸﾞﾗﾑ番号 => O");
  host.sentItems.clear();
  host.itemCount = 2;
  Send();
  EXPECT_TRUE(host.sentItems.empty());
}

TEST_F(SendRun, ProgramEndWordsPauseBriefly) {
  SetText("G1\r\nM30\r\nG2M2\r\nM99\r\nM02\r\nG3");
  Send();
  EXPECT_EQ(host.shortSleeps, 4);
}

TEST_F(SendRun, CloseAfterTransferClosesAndMayPowerOff) {
  struct Case {
    const char* powerOff;
    int osCode;
    int powerOffs;
  } cases[] = {{"N", 40, 0}, {"Y", 40, 1}, {"Y", -1, 0}};
  const int savedOsCode = OsCode;
  for (const Case& c : cases) {
    options.PowerOff = c.powerOff;
    OsCode = c.osCode;
    host.closeProgramCalls = host.powerOffCalls = 0;
    state.CloseAfterTransfer = true;
    SetText("G1");
    Send();
    EXPECT_EQ(host.closeProgramCalls, 1);
    EXPECT_EQ(host.powerOffCalls, c.powerOffs);
    EXPECT_FALSE(state.CloseAfterTransfer);
  }
  OsCode = savedOsCode;
}

TEST_F(SendRun, AbortedSendDropsTheCloseRequest) {
  state.CloseAfterTransfer = true;
  prompts_.answer = IDNO;
  SetText("G1");
  Send();
  EXPECT_EQ(host.closeProgramCalls, 0);
  EXPECT_FALSE(state.CloseAfterTransfer);
  // The next send that ends normally does not close the program.
  prompts_.answer = IDYES;
  Send();
  EXPECT_EQ(host.closeProgramCalls, 0);
}

// ---------------------------------------------------------------- the NC during the send

TEST_F(SendRun, PauseAndResumeFromTheNc) {
  SetText("G1X2\r\nG3");
  line.queueIncomingAfterWritten(2, "A\x13");
  line.queueIncomingAt(2000, "B\x11");
  Send();
  EXPECT_EQ(line.written(), "G1X2\nG3\n");
  EXPECT_GE(host.clockMs, 2000);
  EXPECT_TRUE(state.EndedNormally);
}

TEST_F(SendRun, CancelDuringAPauseStopsWithoutDc4) {
  SetText("G1X2\r\nG3");
  line.queueIncomingAfterWritten(2, "\x13");
  line.queueIncomingAt(100, "\x18");
  Send();
  EXPECT_EQ(line.written(), "G1");
  EXPECT_EQ(LastLog(), AbortLine(1014));
  ExpectEnded(false);
}

// The NC's CAN without a pause before it: the NC has cancelled and takes nothing more, so the send
// stops as at a CAN in a pause, with no byte after it, also in a later pass of a repeat series.
class CancelOutsideAPause : public SendRun, public ::testing::WithParamInterface<bool> {};

TEST_P(CancelOutsideAPause, StopsWithoutDc4) {
  const bool repeat = GetParam();
  state.RepeatMode = repeat;
  state.RepeatCount = 1;
  state.CloseAfterTransfer = true;
  // A series that the CAN did not stop would end at the third start question.
  int asked = 0;
  prompts_.rule = [&](const Prompt&) { return ++asked < 3 ? IDYES : IDNO; };
  SetText("G1X2\r\nG3");
  line.queueIncomingAfterWritten(repeat ? 10 : 2, "\x18");
  Send();
  EXPECT_EQ(line.written(), repeat ? "G1X2\nG3\nG1" : "G1");
  EXPECT_EQ(LastLog(), AbortLine(1014));
  const std::vector<std::string> log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "  送信完了"), repeat ? 1 : 0);
  EXPECT_EQ(host.closeProgramCalls, 0);
  ExpectEnded(false);
}

INSTANTIATE_TEST_SUITE_P(PlainOrRepeat, CancelOutsideAPause, ::testing::Bool());

// On a line that reports no output queue (a pseudo-terminal) the bytes and the log are the same,
// but each write group (start code, a line's data, its line end, end code) is one write.
TEST_F(SendRun, WithoutAnOutputQueueEachWriteGroupIsOneWrite) {
  line.setReportsOutputQueue(false);
  set.SendStartChar = 1;
  set.SendEndChar = 0;
  set.SendLineEnd = 1;
  SetText("O1000\r\nG00X0Y0\r\nM30");
  Send();
  EXPECT_EQ(line.written(), "%O1000\r\nG00X0Y0\r\nM30\r\n\r\n%");
  EXPECT_EQ(line.calls().write, 9);
  EXPECT_EQ(LogFrom("  送信開始"), (std::vector<std::string>{"  送信開始", "  送信完了"}));
  ExpectEnded(true);
}

// A pause that comes while a group is held keeps it off the line; a CAN then stops the send in
// that group's phase, without the closing DC4.
TEST_F(SendRun, WithoutAnOutputQueueACancelDuringAPauseDropsTheHeldGroup) {
  line.setReportsOutputQueue(false);
  SetText("G1X2\r\nG3");
  line.queueIncomingAfterWritten(2, "\x13");
  line.queueIncomingAt(100, "\x18");
  Send();
  EXPECT_EQ(line.written(), "G1X2");
  EXPECT_EQ(LastLog(), AbortLine(1016));
  ExpectEnded(false);
}

// ---------------------------------------------------------------- abort endings

TEST_F(SendRun, AbortButtonAfterADataCharacterSendsTheClosingDc4) {
  SetText("G1\r\nG2");
  host.onProcessMessages = [&](int) { state.AbortRequested = true; };
  Send();
  EXPECT_EQ(line.written(), "G1\nG\x14");
  EXPECT_EQ(LastLog(), AbortLine(1014));
  EXPECT_EQ(state.Phase, 1025);
  ExpectEnded(false);
}

TEST_F(SendRun, AbortDuringALineEndsDrainLeavesNoDc4) {
  SetText("G1\r\nG2");
  line.setDrainPolls(1);
  host.onProcessMessages = [&](int) {
    if (!line.written().empty() && line.written().back() == '\n') state.AbortRequested = true;
  };
  Send();
  EXPECT_EQ(line.written(), "G1\n");
  EXPECT_EQ(LastLog(), AbortLine(1016));
  ExpectEnded(false);
}

TEST_F(SendRun, NoLineCheckSendsNoClosingDc4) {
  options.NoLineCheck = "Y";
  SetText("G1\r\nG2");
  host.onProcessMessages = [&](int) { state.AbortRequested = true; };
  Send();
  EXPECT_EQ(line.written(), "G1\nG");
  EXPECT_EQ(LastLog(), AbortLine(1014));
}

TEST_F(SendRun, StopCodeDuringTheStartWait) {
  set.SendStartSignal = 0;
  set.SendCode = 0;
  line.queueIncomingAt(1, "\x14");  // after the port's purge
  SetText("G1");
  Send();
  // The closing DC4 goes out (ISO: 0x14 has even parity); the log names the start wait's step.
  EXPECT_EQ(line.written(), "\x14");
  EXPECT_EQ(LastLog(), AbortLine(1003));
  ExpectEnded(false);
}

TEST_F(SendRun, OperatorSaysNoAtTheStart) {
  prompts_.answer = IDNO;
  SetText("G1");
  Send();
  EXPECT_EQ(line.written(), "\x14");
  EXPECT_EQ(LastLog(), AbortLine(1004));
  ExpectEnded(false);
  EXPECT_TRUE(state.SendPrepared);
}

TEST_F(SendRun, FailedPortSetUp) {
  set.SendPort = "COM9";
  line.setOpenFails(true);
  SetText("G1");
  Send();
  EXPECT_EQ(line.written(), "");
  EXPECT_EQ(LogFrom("  通信設定不可で中止"), (std::vector<std::string>{"  通信設定不可で中止", AbortLine(1020)}));
  ExpectEnded(false);
  EXPECT_FALSE(state.SendPrepared);
}

TEST_F(SendRun, StopWhileWritingTheStartOrEndCode) {
  struct Case {
    int startChar, endChar;
    uint64_t after;  // bytes written before the CD line drops
    int phaseNo;
  } cases[] = {
      {1, 5, 0, 1010},
      {3, 5, 2, 1010},
      {0, 5, 1, 1014},
      {0, 5, 2, 1016},
      {0, 0, 4, 1013},
      {0, 0, 5, 1013},
      {0, 0, 6, 1015},
      {0, 1, 4, 1022},
      {0, 2, 5, 1023},
      {0, 2, 7, 1024},
  };
  for (const Case& c : cases) {
    set.SendStartSignal = 0;  // the CD check applies
    set.SendStartChar = c.startChar;
    set.SendEndChar = c.endChar;
    set.SendLineEnd = 1;
    line.clearWritten();
    SetText("G1");
    // Writes count across runs: the drop comes after this run's bytes.
    line.setModem({true, true, true});
    line.setModemAfterWritten(line.writtenTotal() + c.after, {true, true, false});
    line.queueIncomingAt(host.clockMs + 1, "\x11");
    Send();
    EXPECT_EQ(line.written().size(), c.after) << c.phaseNo;
    EXPECT_EQ(LastLog(), AbortLine(c.phaseNo));
    line.setModem({true, true, true});
  }
}

// ---------------------------------------------------------------- error endings

TEST_F(SendRun, LineThatFailsEndsWithTheErrorEnding) {
  struct Case {
    const char* name;
    int startChar;
    uint64_t after;
  } cases[] = {{"startCode", 1, 0}, {"data", 0, 1}, {"lineEnd", 0, 3}, {"endCode", 0, 7}};
  for (const Case& c : cases) {
    FakeLine failing;
    FakeTransferHost h;
    TTransferState s;
    TCommEngine e(failing, h, s);
    TSendProcedure p(e);
    set.SendStartChar = c.startChar;
    set.SendEndChar = 0;
    p.UseSettings(&options, &set, 1);
    h.lines = {"G1X", "G2"};
    h.modified = false;
    failing.failWritesAfter(c.after);
    s.BeginLog(h.now(), "  送信\n");
    p.SendData();
    const std::vector<std::string> log = LogTexts(s.LogText, h.wallClock);
    EXPECT_EQ(log.back(), "  送信中にｴﾗｰが発生した為中止") << c.name;
    EXPECT_EQ(std::count(log.begin(), log.end(), "  送信完了"), 0) << c.name;
    EXPECT_FALSE(s.EndedNormally) << c.name;
    EXPECT_EQ(h.endings, std::vector<bool>{false}) << c.name;
    EXPECT_EQ(h.panels[2], "送信中止") << c.name;
    EXPECT_EQ(h.finishingTimerStarts, 1) << c.name;
    EXPECT_FALSE(failing.isOpen()) << c.name;
    EXPECT_EQ(failing.written().size(), c.after) << c.name;  // no DC4 on a dead line
  }
}

// A host whose editor fails while the send reads it.
class BrokenEditorHost : public FakeTransferHost {
 public:
  int64_t editorTextBytes() override { return 10; }
  std::string editorLine(int index) override {
    if (index == 1) throw std::runtime_error("editor");
    return FakeTransferHost::editorLine(index);
  }
  void setTitleMode(int) override { throw std::runtime_error("title"); }
};

TEST_F(SendRun, ExceptionInsideAPassTakesTheErrorEndingWhichNeverThrows) {
  for (bool dnc : {false, true}) {
    FakeLine l;
    BrokenEditorHost h;
    TTransferState s;
    TCommEngine e(l, h, s);
    TSendProcedure p(e);
    p.UseSettings(&options, &set, 1);
    h.lines = {"G1", "G2", "G3"};
    s.CloseAfterTransfer = true;
    s.BeginLog(h.now(), "  送信\n");
    if (!dnc) {
      EXPECT_NO_THROW(p.SendData());
    } else {
      ASSERT_TRUE(e.OpenCommPort(kind::Send, set, options));
      EXPECT_NO_THROW(p.AbortSendOnError(true));
    }
    EXPECT_EQ(LogTexts(s.LogText, h.wallClock).back(),
              dnc ? "  DNC送信中にｴﾗｰが発生した為中止" : "  送信中にｴﾗｰが発生した為中止");
    EXPECT_FALSE(l.isOpen());
    EXPECT_EQ(h.finishingTimerStarts, 1);
    EXPECT_EQ(h.endings, std::vector<bool>{false});
    EXPECT_FALSE(s.CloseAfterTransfer);
    EXPECT_EQ(h.panels[2], "送信中止");
    EXPECT_EQ(l.written(), dnc ? "" : "G1\n");  // no DC4
    EXPECT_EQ(ReadFile(home.dir + (dnc ? "/TesvoV3_D.log" : "/TesvoV3_S.log")), s.LogText);
  }
}

TEST_F(SendRun, DncAbortEndingWritesItsOwnLogAndPhase) {
  std::ofstream(home.dir + "/TesvoV3_S.log") << "earlier";
  ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
  state.Phase = 3010;
  send.AbortSend(true);
  EXPECT_EQ(LastLog(), AbortLine(3010));
  EXPECT_EQ(state.Phase, 3025);
  EXPECT_EQ(line.written(), "\x14");
  EXPECT_EQ(ReadFile(home.dir + "/TesvoV3_D.log"), state.LogText);
  EXPECT_EQ(SendLog(), "earlier");
}

// ---------------------------------------------------------------- breakpoint, step, repeat

TEST_F(SendRun, BreakpointPausesBeforeItsLine) {
  SetText("L1\r\nL2\r\nL3\r\nL4");
  host.breakpoint = 3;
  std::string sentAtPrompt;
  prompts_.rule = [&](const Prompt& p) {
    if (p.buttons == PromptButtons::Yes) sentAtPrompt = line.written();
    return IDYES;
  };
  Send();
  EXPECT_EQ(sentAtPrompt, "L1\nL2\n");
  EXPECT_EQ(line.written(), "L1\nL2\nL3\nL4\n");
  ASSERT_EQ(prompts_.shown.size(), 2u);
  const Prompt& p = prompts_.shown[1];
  EXPECT_EQ(p.caption, "警告");
  EXPECT_EQ(p.text, "ﾌﾞﾚｰｸﾎﾟｲﾝﾄで一時停止中です\n[はい]で再開します\n");
  EXPECT_EQ(p.left, host.mainBounds.Left + 50);
  EXPECT_EQ(p.top, host.mainBounds.Top + 50);
  EXPECT_EQ(LastAnswer, IDYES);
}

TEST_F(SendRun, StepModeWaitsAfterEveryLineButTheLonePercent) {
  options.StepSend = true;
  SetText("%\r\nG1\r\nG2");
  std::vector<std::string> sentAtStep;
  std::string lastGiven;
  host.onProcessMessages = [&](int call) {
    if (call > 100000) state.AbortRequested = true;  // a wait that was not due
    if (host.pendingSteps == 0 && line.written() != lastGiven) {
      host.pendingSteps = 1;
      lastGiven = line.written();
      sentAtStep.push_back(lastGiven);
    }
  };
  Send();
  EXPECT_EQ(line.written(), "G1\nG2\n");
  // One wait per sent line; the "%" line did not wait.
  EXPECT_EQ(sentAtStep, (std::vector<std::string>{"G1\n", "G1\nG2\n"}));
  EXPECT_TRUE(state.EndedNormally);
}

TEST_F(SendRun, AbortDuringTheStepWait) {
  options.StepSend = true;
  SetText("G1\r\nG2");
  host.onProcessMessages = [&](int call) {
    if (call == 30) state.AbortRequested = true;
  };
  Send();
  EXPECT_EQ(line.written(), "G1\n\x14");
  EXPECT_EQ(LastLog(), AbortLine(1032));
  EXPECT_GT(host.shortSleeps, 10);  // the wait sleeps between its looks
}

// The set's wait after each character may be set to hours: a stop asked for during it (the abort
// button, ESC, F3 or the window's close) ends the send then, as between two characters, after the
// data's characters and after those of the OSP file name alike.
TEST_F(SendRun, AStopEndsTheWaitAfterACharacter) {
  struct Case {
    int setNo, waitMs;
    std::string written;
    int phaseNo;
  } cases[] = {
      {1, 15000, "G\x14", phase::DataChar},
      {1, std::numeric_limits<int>::max(), "G\x14", phase::DataChar},
      {11, std::numeric_limits<int>::max(), "$A\x14", phase::OspName},
  };
  host.slicedStopWaits = true;
  host.docPath = "/d/A.MIN";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.setNo) + " " + std::to_string(c.waitMs));
    UseSetNo(c.setNo);
    set.SendWaitMs = c.waitMs;
    line.clearWritten();
    host.clockMs = 0;
    host.endings.clear();
    host.finishingTimerStarts = 0;
    state.AbortRequested = false;
    host.onProcessMessages = [&](int) {
      if (host.clockMs >= 2000) state.AbortRequested = true;
    };
    SetText("G1");
    Send();
    host.onProcessMessages = nullptr;
    EXPECT_EQ(line.written(), c.written);
    EXPECT_LT(host.clockMs, 2200);   // not the whole wait
    EXPECT_EQ(LastLog(), AbortLine(c.phaseNo));
    ExpectEnded(false);
  }
}

// The NC's CAN during that wait stops the send as soon as it comes, as a CAN between two characters
// does: no closing DC4, not completed; where the NC's stop codes are to be ignored the wait runs out
// and the send goes on. A line that goes meanwhile ends the send as a lost line.
TEST_F(SendRun, TheNcOrTheLineEndsTheWaitAfterACharacter) {
  struct Case {
    int setNo, waitMs;
    const char* ignoreStop;
    bool loseLine;
    std::string written;
    int64_t clockBelow;
  } cases[] = {
      {1, 30000, "N", false, "G", 1200},
      {1, std::numeric_limits<int>::max(), "N", false, "G", 1200},
      {11, std::numeric_limits<int>::max(), "N", false, "$A", 1200},
      {1, 30000, "Y", false, "G1\n", 100000},
      {1, std::numeric_limits<int>::max(), "N", true, "G", 1200},
  };
  host.slicedStopWaits = true;
  host.docPath = "/d/A.MIN";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.setNo) + " " + std::to_string(c.waitMs) + c.ignoreStop + (c.loseLine ? " lost" : ""));
    UseSetNo(c.setNo);
    set.SendWaitMs = c.waitMs;
    options.IgnoreNcStop = c.ignoreStop;
    line.clearWritten();
    host.clockMs = 0;
    host.endings.clear();
    host.finishingTimerStarts = 0;
    host.closeProgramCalls = 0;
    state.CloseAfterTransfer = c.loseLine;
    state.AbortRequested = false;
    if (c.loseLine) {
      host.onProcessMessages = [&](int) {
        if (host.clockMs >= 1000) line.setHangUp(true);
      };
    } else {
      line.queueIncomingAt(1000, "\x18");
    }
    SetText("G1");
    Send();
    host.onProcessMessages = nullptr;
    line.setHangUp(false);
    EXPECT_EQ(line.written(), c.written);
    EXPECT_LT(host.clockMs, c.clockBelow);
    if (c.loseLine) {
      EXPECT_EQ(LastLogs(2), (std::vector<std::string>{"  NC機との回線が切断された為中止", "  送信中にｴﾗｰが発生した為中止"}));
      EXPECT_EQ(host.closeProgramCalls, 1);
      ExpectEnded(false);
    } else if (std::string(c.ignoreStop) == "N") {
      EXPECT_EQ(LastLog(), AbortLine(c.setNo == 11 ? phase::OspName : phase::DataChar));
      ExpectEnded(false);
    } else {
      EXPECT_GE(host.clockMs, 60000);   // both waits ran out
      ExpectEnded(true);
    }
  }
}

TEST_F(SendRun, RepeatRunsPassesUntilOneStops) {
  state.RepeatMode = true;
  state.RepeatCount = 1;
  int asked = 0;
  prompts_.rule = [&](const Prompt&) { return ++asked < 3 ? IDYES : IDNO; };
  SetText("G1");
  Send();
  EXPECT_EQ(line.written(), "G1\nG1\n\x14");
  EXPECT_EQ(state.RepeatCount, 3);
  EXPECT_EQ(host.panels[6], "送信:003");
  const std::vector<std::string> log = Log();
  EXPECT_EQ(std::count(log.begin(), log.end(), "  送信完了"), 2);
  EXPECT_EQ(std::count(log.begin(), log.end(), "  ﾘﾋﾟｰﾄ送信準備完了"), 2);
  EXPECT_EQ(log.back(), AbortLine(1004));
  EXPECT_EQ(SendLog(), state.LogText);
  EXPECT_EQ(host.finishingTimerStarts, 1);
  EXPECT_EQ(host.pauses, (std::vector<int>{4000, 3000, 4000, 3000}));
}

// The abort button pressed in the pause before the port closes, or in the pause before the next
// pass: the series ends there at once, without opening the port again, asking to start or sending
// a DC4 after the pass that has ended whole.
TEST_F(SendRun, AnAbortBetweenRepeatPassesEndsTheSeries) {
  for (int pause : {4000, 3000}) {
    SCOPED_TRACE(pause);
    FakeLine fresh;
    fresh.setClock([this] { return host.clockMs; });
    TTransferState st;
    TCommEngine e(fresh, host, st);
    TSendProcedure s(e);
    s.UseSettings(&options, &set, setNo);
    st.RepeatMode = true;
    st.RepeatCount = 1;
    prompts_.shown.clear();
    host.pauses.clear();
    host.finishingTimerStarts = 0;
    SetText("G1");
    host.onProcessMessages = [&](int) {
      if (!host.pauses.empty() && host.pauses.back() == pause) st.AbortRequested = true;
    };
    st.BeginLog(host.now(), "  送信\n");
    s.SendData();
    host.onProcessMessages = nullptr;
    EXPECT_EQ(prompts_.shown.size(), 1u);  // only the first pass asked to start
    EXPECT_EQ(fresh.written(), "G1\n");    // no second pass, no DC4
    EXPECT_EQ(fresh.calls().open, 1);
    EXPECT_FALSE(fresh.isOpen());
    EXPECT_EQ(host.pauses, pause == 4000 ? std::vector<int>{4000} : (std::vector<int>{4000, 3000}));
    EXPECT_FALSE(st.EndedNormally);
    EXPECT_EQ(st.RepeatCount, 1);
    EXPECT_EQ(host.finishingTimerStarts, 1);
    EXPECT_EQ(host.panels[2], "送信中止");
    const std::vector<std::string> log = LogTexts(st.LogText, host.wallClock);
    EXPECT_EQ(std::count(log.begin(), log.end(), "  送信完了"), 1);
    EXPECT_EQ(log.back(), "  ﾘﾋﾟｰﾄ送信の合間に手動操作にて中止");
  }
}

// A request left over from an earlier transfer does not stop the next series.
TEST_F(SendRun, ARepeatSeriesStartsWithAClearAbortRequest) {
  state.RepeatMode = true;
  state.RepeatCount = 1;
  state.AbortRequested = true;
  int asked = 0;
  prompts_.rule = [&](const Prompt&) { return ++asked < 2 ? IDYES : IDNO; };
  SetText("G1");
  Send();
  EXPECT_EQ(line.written(), "G1\n\x14");
  EXPECT_EQ(asked, 2);
}

// ---------------------------------------------------------------- selection send

TEST_F(SendRun, SelectionSendSkipsTheUnmarkedPrograms) {
  options.SelectSend = "Y";
  SetText("G0\r\nO1000\r\nG1\r\nO2000\r\nG2\r\nO3000\r\nG3");
  ProgramSkipList excluded;
  excluded.add(4, "O2000");
  Send(&excluded);
  EXPECT_EQ(line.written(), "G0\nO1000\nG1\nO3000\nG3\n");
  EXPECT_EQ(Panel(2), (std::vector<std::string>{"送信待機中", "＜＜ 送信中 ＞＞", "＜＜ 送信中 ＞＞",
                                                "＜＜ 送信中 ＞＞", "＜＜ 送信中 ＞＞", "＜＜ ｽﾙｰ ＞＞",
                                                "＜＜ ｽﾙｰ ＞＞", "＜＜ 送信中 ＞＞", "＜＜ 送信中 ＞＞", "送信完了"}));
}

TEST_F(SendRun, SelectionSendIdentifiesProgramsByTheirLine) {
  options.SelectSend = "Y";
  // Two programs with the same header; the second one's header lies beyond line 99,999.
  std::vector<std::string> lines = {"O1000", "G1"};
  while (lines.size() < 123455) lines.push_back("X");
  lines.push_back("O1000");  // line 123456
  lines.push_back("G2");
  host.lines = lines;
  line.setRecordWrites(false);
  ProgramSkipList excluded;
  excluded.add(123456, "O1000");
  uint64_t before = 0;
  Send(&excluded);
  before = line.writtenTotal();
  EXPECT_EQ(before, 6u + 3u + 2u * (123455 - 2));  // "O1000\n", "G1\n" and the "X" lines
  EXPECT_TRUE(state.EndedNormally);
}

TEST_F(SendRun, SelectionSkipStateStartsClearAtEveryPass) {
  options.SelectSend = "Y";
  state.RepeatMode = true;
  state.RepeatCount = 1;
  int asked = 0;
  prompts_.rule = [&](const Prompt&) { return ++asked < 3 ? IDYES : IDNO; };
  SetText("G0\r\nO1\r\nG1");
  ProgramSkipList excluded;
  excluded.add(2, "O1");
  Send(&excluded);
  EXPECT_EQ(line.written(), "G0\nG0\n\x14");
}

TEST_F(SendRun, SkippedLinesWaitForTheStepKeyToo) {
  options.SelectSend = "Y";
  options.StepSend = true;
  SetText("O1\r\nG1\r\nO2\r\nG2");
  ProgramSkipList excluded;
  excluded.add(1, "O1");
  int given = 0;
  host.onProcessMessages = [&](int) {
    if (host.pendingSteps == 0) {
      ++given;
      host.pendingSteps = 1;
    }
  };
  Send(&excluded);
  EXPECT_EQ(line.written(), "O2\nG2\n");
  EXPECT_EQ(given - host.pendingSteps, 4);  // one step taken per line
}

TEST_F(SendRun, WithoutTheSelectionOptionNothingIsSkipped) {
  SetText("O1\r\nG1");
  ProgramSkipList excluded;
  excluded.add(1, "O1");
  Send(&excluded);
  EXPECT_EQ(line.written(), "O1\nG1\n");
}

// The NC's side goes away while it holds the send paused (an adapter pulled): no DC1 can come any
// more, so the send ends as on a lost line instead of waiting for good, and an unattended run ends.
class LineLostInAPause : public SendRun, public ::testing::WithParamInterface<bool> {};

TEST_P(LineLostInAPause, EndsTheSend) {
  SetText("G1X2\r\nG3");
  LoseTheLineInAPause(2, GetParam());
  state.CloseAfterTransfer = true;
  Send();
  EXPECT_EQ(line.written(), "G1");
  EXPECT_EQ(LastLogs(2), (std::vector<std::string>{"  NC機との回線が切断された為中止", "  送信中にｴﾗｰが発生した為中止"}));
  EXPECT_EQ(host.closeProgramCalls, 1);
  ExpectEnded(false);
}

INSTANTIATE_TEST_SUITE_P(HangUpOrFailedRead, LineLostInAPause, ::testing::Bool());

// A modem line that goes off while the NC holds the send paused (the NC switched off, the cable
// pulled) ends the send as it does outside a pause, without the operator's abort.
class ModemLineOffInAPause : public SendRun, public ::testing::WithParamInterface<bool> {};

TEST_P(ModemLineOffInAPause, EndsTheSend) {
  const bool cd = GetParam();
  SetText("G1X2\r\nG3");
  DropAModemLineInAPause(2, cd);
  Send();
  EXPECT_EQ(line.written(), "G1");
  std::vector<std::string> expected = ModemDropLog(cd);
  expected.push_back(AbortLine(1014));
  EXPECT_EQ(LastLogs(3), expected);
  EXPECT_FALSE(state.AbortRequested);
  ExpectPauseSleptBriefly();
  ExpectEnded(false);
}

INSTANTIATE_TEST_SUITE_P(DsrOrCd, ModemLineOffInAPause, ::testing::Bool());

// ---------------------------------------------------------------- the never-sent text

// A never-sent text with a character that code page 932 lacks (the wave dash that Japanese input
// methods type, an accented letter) matches nothing: the program goes out as with no such text,
// never with the "?" it would turn into blanked. A "?" typed as the text blanks every "?".
TEST_F(SendRun, ASkipTextMatchesOnlyWhatTheProgramCanHold) {
  const std::string program = "O1000(A?B)\nG01X10.\nM30\n";
  const struct {
    const char* skip;
    std::string sent;
  } cases[] = {
      {"〜", program}, {"é", program}, {"É", program}, {"A〜", program}, {"", program},
      {"?", "O1000(A B)\nG01X10.\nM30\n"},
  };
  SetText("O1000(A?B)\r\nG01X10.\r\nM30");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.skip);
    set.SendSkipText = c.skip;
    line.clearWritten();
    Send();
    EXPECT_EQ(line.written(), c.sent);
    EXPECT_TRUE(state.EndedNormally);
  }
}

// ---------------------------------------------------------------- characters that EIA cannot write

// An EIA send looks through the whole text before anything goes out: a character outside a
// comment that EIA has no code for would change the program on the wire. Nothing at all is
// written (no start code, no DC4), the log and the message name the line and the character, and
// an unattended run ends.
TEST_F(SendRun, AnEiaSendRefusesATextWithACharacterThatEiaCannotWrite) {
  struct Case {
    const char* text;
    const char* ch;
    int line;
  } cases[] = {
      {"O1\r\nG65P9010A#1\r\nM30", "#", 2},
      {"O1\r\ng01 x10.\r\nM30", "g", 2},
      {"O1\r\nX1(工具)\r\nM30\r\nY2工", "工", 4},
  };
  set.SendCode = 1;
  set.SendStartChar = 1;
  set.SendEndChar = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    SetText(cp932::toCp932(c.text));
    line.clearWritten();
    prompts_.shown.clear();
    host.endings.clear();
    host.finishingTimerStarts = 0;
    host.closeProgramCalls = 0;
    state.CloseAfterTransfer = true;
    Send();
    EXPECT_EQ(line.written(), "");
    const std::string named = std::string("｢") + c.ch + "｣(" + std::to_string(c.line) + "行目)";
    EXPECT_EQ(LastLogs(2), (std::vector<std::string>{"  EIAｺｰﾄﾞにない文字" + named + "の為送信中止",
                                                     "  送信中にｴﾗｰが発生した為中止"}));
    ASSERT_EQ(prompts_.shown.size(), 1u);  // not even the start is asked for
    EXPECT_EQ(prompts_.shown[0].text,
              std::string("EIAｺｰﾄﾞで送信できない文字｢") + c.ch + "｣があります｡(" + std::to_string(c.line) +
                  "行目)\n送信を中止します｡");
    EXPECT_EQ(host.closeProgramCalls, 1);
    ExpectEnded(false);
  }
}

// A character of the program that code page 932 lacks (a wave dash from an input method) would reach
// the NC as "?": an ISO or ASCII send stops before anything goes out and names the line and the
// character; a program that the selection send leaves out is not looked at, and EIA leaves such a
// character out of a comment as any other that it cannot write.
TEST_F(SendRun, ASendRefusesACharacterThatCodePage932Lacks) {
  struct Case {
    int code;
    bool selectSecond;  // the selection send leaves out O2, which holds the character
    std::string wire;   // empty: refused
  } cases[] = {{0, false, ""}, {2, false, ""}, {2, true, "O1\nG1\n"}, {1, false, "O1\nG1\nO2(AB)\n"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.code) + (c.selectSecond ? " selection" : ""));
    set.SendCode = c.code;
    options.SelectSend = c.selectSecond ? "Y" : "N";
    SetText("O1\r\nG1\r\nO2(A?B)");
    host.lacking = {{2, "〜"}};
    ProgramSkipList excluded;
    excluded.add(3, "O2(A?B)");
    line.clearWritten();
    prompts_.shown.clear();
    host.endings.clear();
    host.finishingTimerStarts = 0;
    host.closeProgramCalls = 0;
    state.CloseAfterTransfer = c.wire.empty();
    Send(c.selectSecond ? &excluded : nullptr);
    host.lacking.clear();
    if (!c.wire.empty()) {
      EXPECT_EQ(line.written(), c.code == 1 ? EiaBytes(c.wire) : c.wire);
      ExpectEnded(true);
      continue;
    }
    EXPECT_EQ(line.written(), "");
    EXPECT_EQ(LastLogs(2), (std::vector<std::string>{"  Shift-JISで表せない文字｢U+301C｣(3行目)の為送信中止",
                                                     "  送信中にｴﾗｰが発生した為中止"}));
    ASSERT_EQ(prompts_.shown.size(), 1u);  // not even the start is asked for
    EXPECT_EQ(prompts_.shown[0].text, "Shift-JISで表せない文字｢〜｣があります｡(3行目)\n送信を中止します｡");
    EXPECT_EQ(host.closeProgramCalls, 1);
    ExpectEnded(false);
  }
}

// What EIA cannot write inside a comment is left out (a double-byte character whole), a TAB goes
// nowhere, and a program that the selection send leaves out is not looked at.
TEST_F(SendRun, AnEiaSendSendsCommentsTabsAndWhatItSends) {
  set.SendCode = 1;
  options.SelectSend = "Y";
  SetText(cp932::toCp932("O1(工具 #1)\r\nX1\tY2\r\nO2\r\nX#1\r\nO3\r\nM30"));
  ProgramSkipList excluded;
  excluded.add(3, "O2");
  Send(&excluded);
  EXPECT_EQ(line.written(), EiaBytes("O1( 1)\nX1Y2\nO3\nM30\n"));
  ExpectEnded(true);
}

}  // namespace
