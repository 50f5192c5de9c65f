// The transfer view, the preparation and the start wait of a send.
#include <gtest/gtest.h>

#include "send_test_support.h"

namespace {

// Reuses SendTest's engine, fake line and fake host. The start-wait tests call Prepare first so
// that the wait finds an open port and a prepared send.
class SendStart : public SendTest {
 protected:
  // The port set up and the send prepared, as the send does before its start wait.
  void Prepare(bool dnc = false) {
    state.Kind = kind::Send;
    ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
    ASSERT_EQ(send.PrepareSend(dnc), send_result::GoOn);
    // Only what the wait itself logs stays for the Log checks.
    state.LogText.clear();
  }
};

TEST_F(SendStart, TransferViewClearsTheStopStateAndHoldsTheScreenSaver) {
  state.AbortRequested = true;
  state.WriteStopped = true;
  host.label2 = "old";
  host.screenSaverActive = false;  // the user's own setting
  // Tries every mix of step mode and item count. The stop flags set above must be cleared on each
  // call. RecordSentHeaders is set only when the host shows no items.
  for (bool step : {false, true}) {
    for (int items : {0, 3}) {
      options.StepSend = step;
      host.itemCount = items;
      send.ShowTransferView();
      EXPECT_EQ(host.transferView, true);
      EXPECT_FALSE(state.AbortRequested);
      EXPECT_FALSE(state.WriteStopped);
      EXPECT_EQ(host.label2, "");
      EXPECT_EQ(state.RecordSentHeaders, items == 0);
      EXPECT_EQ(host.stepButton, step);
      EXPECT_TRUE(host.screenSaverHeld);
    }
  }
  // The screen saver was off before the view held it, so restoring it must leave it off.
  host.restoreScreenSaver();
  EXPECT_FALSE(host.screenSaverActive);  // given back as it was, not switched on
}

// Settings in (code, speed index, stop-bit index, start-signal choice) and what the status panels
// and log must show. Speed index 0 to 5 gives 1200 to 19200, and 6 gives the machine's own
// setting.
struct PrepareCase {
  int code, speed, stopBits, startSignal;
  TCodeMode mode;
  std::string panel3, log;
};

TEST_F(SendStart, PreparationShowsCodeSpeedStopBitsPortAndStartSetting) {
  const PrepareCase cases[] = {
      {0, 3, 1, 0, TCodeMode::IsoCode(), "ISO  : 9600, 2", "  送信ｺｰﾄﾞはISOｺｰﾄﾞ"},
      {1, 5, 0, 1, TCodeMode::EiaCode(), "EIA  :19200, 1", "  送信ｺｰﾄﾞはEIAｺｰﾄﾞ"},
      {2, 0, 0, 0, TCodeMode::Raw(), "ASCII: 1200, 1", "  送信ｺｰﾄﾞはASCIIｺｰﾄﾞ"},
      {3, 4, 1, 1, TCodeMode::Raw(), "任意:14400, 2", "  送信ｺｰﾄﾞは任意ｺｰﾄﾞ"},
      {0, 6, 1, 0, TCodeMode::IsoCode(), "ISO  : 機器, 2", "  送信ｺｰﾄﾞはISOｺｰﾄﾞ"},
      {0, 1, 1, 0, TCodeMode::IsoCode(), "ISO  : 2400, 2", "  送信ｺｰﾄﾞはISOｺｰﾄﾞ"},
      {0, 2, 1, 0, TCodeMode::IsoCode(), "ISO  : 4800, 2", "  送信ｺｰﾄﾞはISOｺｰﾄﾞ"},
  };
  host.docPath = "/data/o1.nc";
  for (const PrepareCase& c : cases) {
    set.SendCode = c.code;
    set.SendSpeed = c.speed;
    set.SendStopBits = c.stopBits;
    set.SendStartSignal = c.startSignal;
    // Leftovers from an earlier transfer: PrepareSend must reset the phase, the start time and the
    // estimate, and turn the context menu off.
    state.Phase = 1014;
    state.StartTimeText = "開始 old\n";
    SendProgress.RemainingSeconds = 77;
    host.contextMenu = true;
    ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
    state.LogText.clear();
    EXPECT_EQ(send.PrepareSend(false), send_result::GoOn);
    EXPECT_EQ(state.CodeMode, c.mode);
    EXPECT_EQ(host.panels[3], c.panel3);
    EXPECT_EQ(host.panels[4], "COM3");
    EXPECT_EQ(host.panels[5], c.startSignal == 0 ? "Y" : "N");
    EXPECT_EQ(host.panels[2], "送信待機中");
    EXPECT_EQ(host.panels[0], "");
    EXPECT_EQ(Log(), std::vector<std::string>{c.log});
    EXPECT_TRUE(state.SendPrepared);
    EXPECT_TRUE(state.Active);
    EXPECT_EQ(state.Phase, 0);
    EXPECT_EQ(state.TransferFile, "/data/o1.nc");
    EXPECT_EQ(state.StartTimeText, "");
    EXPECT_EQ(SendProgress.RemainingSeconds, 0);
    EXPECT_FALSE(host.contextMenu);
  }
  // The 1.5 stop-bit text (the port itself refuses that format here).
  engine.TransferParams.StopBits = 2;
  engine.TransferParams.Code = 0;
  engine.TransferParams.Speed = 3;
  // Only the panel text matters here, so the result is not checked.
  send.PrepareSend(false);
  EXPECT_EQ(host.panels[3], "ISO  : 9600, 1.5");
}

TEST_F(SendStart, DncPreparationRunsTheStartDialogStep) {
  // Both dialog answers are tried. PrepareSend returns the dialog's answer as is, the dialog is
  // asked exactly once, and the elapsed-time panel is filled only when the send goes on.
  for (int answer : {send_result::Stop, send_result::GoOn}) {
    int asked = 0;
    send.DncStartDialog = [&] {
      ++asked;
      return answer;
    };
    state.LogText.clear();
    host.panels[0] = "";
    ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
    EXPECT_EQ(send.PrepareSend(true), answer);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(host.panels[0], answer == send_result::GoOn ? "経過時間 00:00:00" : "");
  }
}

// ---------------------------------------------------------------- the NC's start signal

struct WaitCase {
  const char* name;
  int code;            // 0 ISO, 2 ASCII
  // The option text given to Dc3Is93, as "Y" or "N".
  bool dc3Is93;
  // Passed to IgnoreNcStop; "Y" lets the wait ignore the NC's stop bytes.
  std::string ignoreStop;
  // Bytes queued on the line before the wait starts.
  std::string incoming;
  int result;
  // The phase number expected after the wait.
  int phaseNo;
  bool dnc = false;
};

// Runs each WaitCase through the SendStart fixture.
class StartSignal : public SendStart, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(StartSignal, StartsOrStopsByTheByte) {
  const WaitCase& c = GetParam();
  // Start choice 0 waits for the NC's byte instead of asking the operator.
  set.SendStartSignal = 0;
  set.SendCode = c.code;
  options.Dc3Is93 = c.dc3Is93 ? "Y" : "N";
  options.IgnoreNcStop = c.ignoreStop;
  Prepare(c.dnc);
  line.queueIncoming(c.incoming);
  EXPECT_EQ(send.WaitSendStart(c.dnc), c.result);
  EXPECT_EQ(state.Phase, c.phaseNo);
  EXPECT_EQ(line.pendingIncoming(), 0u);  // the start byte itself is consumed
  // A start writes three log lines and the sending panel text. A stop writes only the waiting line
  // and leaves the panel at waiting.
  if (c.result == send_result::GoOn) {
    EXPECT_EQ(Log(), (std::vector<std::string>{"  NC機からの開始信号待ち", "  NC機より送信開始信号を受信",
                                               c.dnc ? "  DNC送信開始" : "  送信開始"}));
    EXPECT_EQ(host.panels[2], "＜＜ 送信中 ＞＞");
  } else {
    EXPECT_EQ(Log(), std::vector<std::string>{"  NC機からの開始信号待ち"});
    EXPECT_EQ(host.panels[2], "送信待機中");
  }
}

// A stop leaves phase 1003, or 3003 for DNC. A byte that neither starts nor stops also leaves
// 1003, and the phase keeps that value when a later byte starts the send.
const WaitCase kWaits[] = {
    {"dc1", 0, true, "N", "\x11", send_result::GoOn, 0},
    {"isoPercent", 0, true, "N", "\xA5", send_result::GoOn, 0},
    {"asciiPercent", 2, true, "N", "%", send_result::GoOn, 0},
    {"enq", 0, true, "N", "\x05", send_result::GoOn, 0},
    {"dc3Stops", 0, false, "N", "\x13", send_result::Stop, 1003},
    {"dc4Stops", 0, true, "N", "\x14", send_result::Stop, 1003},
    {"canStops", 0, true, "N", "\x18", send_result::Stop, 1003},
    {"dncDc4Stops", 0, true, "N", "\x14", send_result::Stop, 3003, true},
    {"dncDc1", 0, true, "N", "\x11", send_result::GoOn, 0, true},
    {"otherByteRecordsThePhase", 0, true, "N", "A\x11", send_result::GoOn, 1003},
    {"dc3IgnoredWithOption", 0, false, "Y", "\x13\x14\x18\x11", send_result::GoOn, 0},
    // The ISO DC3 0x93 is the pause byte here and comes back as 0x93: no stop.
    {"isoPauseByteIsNoStop", 0, true, "N", "\x93\x11", send_result::GoOn, 1003},
};

// Each case is named by its own name field.
INSTANTIATE_TEST_SUITE_P(Bytes, StartSignal, ::testing::ValuesIn(kWaits),
                         [](const ::testing::TestParamInfo<WaitCase>& i) { return std::string(i.param.name); });

// The abort is raised inside the host's message pump on its fifth call, so the wait must keep
// pumping messages while it polls the line. It ends with Stop and phase 1033, or 3033 for DNC.
TEST_F(SendStart, AbortRequestEndsTheWait) {
  for (bool dnc : {false, true}) {
    set.SendStartSignal = 0;
    Prepare(dnc);
    host.processMessagesCalls = 0;
    host.onProcessMessages = [&](int call) {
      if (call == 5) state.AbortRequested = true;
    };
    EXPECT_EQ(send.WaitSendStart(dnc), send_result::Stop);
    EXPECT_EQ(state.Phase, dnc ? 3033 : 1033);
    EXPECT_EQ(LastLog(), "  送信待機中に手動操作にて中止");
    // Cleared so that the next pass starts without a pending abort.
    state.AbortRequested = false;
  }
}

// The NC's side goes away during the wait (the adapter pulled): no start signal can come, so the
// wait ends as a line failure instead of waiting for ever.
TEST_F(SendStart, AVanishedNcEndsTheWait) {
  set.SendStartSignal = 0;
  Prepare();
  host.onProcessMessages = [&](int call) {
    // The hang-up comes on the 20th pump call, after the wait has begun. The wait reports it by
    // throwing, not by returning a result.
    if (call == 20) line.setHangUp(true);
  };
  EXPECT_THROW(send.WaitSendStart(false), SendLineFailure);
  EXPECT_EQ(LastLog(), "  NC機との回線が切断された為中止");
}

// The whole send: the error ending, and an unattended run ("END") closes.
TEST_F(SendStart, AVanishedNcEndsTheSendAndAnUnattendedRunCloses) {
  // Both CloseAfterTransfer settings are tried. The flag is cleared either way, and the program is
  // closed only when it was set.
  for (bool close : {false, true}) {
    SCOPED_TRACE(close);
    set.SendStartSignal = 0;
    SetText("O1\r\nM30");
    // Resets what the previous pass changed: the hang-up, the close count and the endings seen.
    line.setHangUp(false);
    host.closeProgramCalls = 0;
    host.endings.clear();
    state.CloseAfterTransfer = close;
    host.onProcessMessages = [&](int call) {
      if (call == 20) line.setHangUp(true);
    };
    host.processMessagesCalls = 0;
    Send();
    EXPECT_EQ(LastLog(), "  送信中にｴﾗｰが発生した為中止");
    const std::vector<std::string> log = Log();
    EXPECT_NE(std::find(log.begin(), log.end(), "  NC機との回線が切断された為中止"), log.end());
    EXPECT_FALSE(line.isOpen());
    EXPECT_FALSE(state.EndedNormally);
    // The host hears of exactly one ending, and it is not a normal one.
    EXPECT_EQ(host.endings, std::vector<bool>{false});
    EXPECT_FALSE(state.CloseAfterTransfer);
    EXPECT_EQ(host.closeProgramCalls, close ? 1 : 0);
  }
}

// The start byte arrives only at 500 ms on the fake clock. The wait must move the clock that far
// and sleep at least once per poll interval instead of spinning.
TEST_F(SendStart, WaitSleepsBetweenLooksAtTheLine) {
  set.SendStartSignal = 0;
  Prepare();
  line.queueIncomingAt(500, "\x11");
  EXPECT_EQ(send.WaitSendStart(false), send_result::GoOn);
  EXPECT_GE(host.clockMs, 500);
  EXPECT_GE(host.shortSleeps, 500 / TCommEngine::kPollMs);
}

// The hook refills the line each time it is drained, so the line never goes quiet. The abort at
// the 100th pump call must still end the wait.
TEST_F(SendStart, AnNcThatKeepsTalkingCannotHoldTheWait) {
  set.SendStartSignal = 0;
  options.IgnoreNcStop = "Y";
  Prepare();
  line.setPollHook([](FakeLine& l) {
    if (l.pendingIncoming() == 0) l.queueIncoming("AB");
  });
  host.onProcessMessages = [&](int call) {
    if (call == 100) state.AbortRequested = true;
  };
  EXPECT_EQ(send.WaitSendStart(false), send_result::Stop);
  EXPECT_EQ(state.Phase, 1033);
}

// The non-start byte is dropped because the NC's stop bytes are ignored. The modem status has DSR
// off, the same value the fixture's DSR drop uses, and the lamp must still turn red.
TEST_F(SendStart, DsrLampFollowsTheLineWhileBytesAreDropped) {
  set.SendStartSignal = 0;
  options.IgnoreNcStop = "Y";
  Prepare();
  line.setModem({true, false, true});
  line.queueIncoming("A\x11");
  EXPECT_EQ(send.WaitSendStart(false), send_result::GoOn);
  EXPECT_EQ(host.dsrLamp, LampColor::Red);
}

// ---------------------------------------------------------------- the operator's confirmation

TEST_F(SendStart, OnlyYesStartsAConfirmedSend) {
  // Only IDYES goes on. Every other answer, IDOK included, stops.
  struct Case {
    int answer, result;
  } cases[] = {
      {IDYES, send_result::GoOn},
      {IDNO, send_result::Stop},
      {IDCANCEL, send_result::Stop},  // Esc or the close box
      {IDOK, send_result::Stop},
  };
  for (bool dnc : {false, true}) {
    for (const Case& c : cases) {
      Prepare(dnc);
      std::vector<std::string> logAtQuestion;
      // Records the log at the moment the question is shown, so the check below proves that the
      // start line is logged before the operator is asked.
      prompts_.rule = [&](const Prompt&) {
        logAtQuestion = Log();
        return c.answer;
      };
      prompts_.shown.clear();
      host.panels[2] = "";
      EXPECT_EQ(send.WaitSendStart(dnc), c.result) << c.answer;
      EXPECT_EQ(LastAnswer, c.answer);
      // The phase is set before the question, whatever the answer.
      EXPECT_EQ(state.Phase, dnc ? 3004 : 1004);
      EXPECT_EQ(logAtQuestion, std::vector<std::string>{dnc ? "  DNC送信開始" : "  送信開始"});
      EXPECT_EQ(host.panels[2], c.result == send_result::GoOn ? "＜＜ 送信中 ＞＞" : "");
      ASSERT_EQ(prompts_.shown.size(), 1u);
      const Prompt& p = prompts_.shown[0];
      EXPECT_EQ(p.caption, "警告");
      EXPECT_EQ(p.text, "NC装置側の準備を行ってください｡\n準備が出来ましたら「はい(Y)」を\n押すと送信が開始します｡");
      EXPECT_EQ(p.buttons, PromptButtons::YesNo);
      EXPECT_TRUE(p.placed);
      // The prompt is placed 50 pixels right of and below the main window's top-left corner.
      EXPECT_EQ(p.left, host.mainBounds.Left + 50);
      EXPECT_EQ(p.top, host.mainBounds.Top + 50);
    }
  }
}

}  // namespace
