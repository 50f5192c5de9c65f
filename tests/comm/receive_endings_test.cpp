// Endings of the receive: normal ends with their log lines and closing DC4, aborts, the modem lines,
// failed writes of the line and of the target, and what every ending leaves for the window.
#include "receive_test_support.h"
#include "util/utility.h"

namespace {

// The log of a plain receive, from the code line on (the port set-up's own lines come first).
TEST_F(ReceiveTest, NormalEndLogPanelsAndLogFile) {
  set.ReadCode = 0;
  ReceiveResult r = Receive(NcCode::Iso, "%\nO1234\nG00X0\n%\n");
  ASSERT_EQ(r.Ending, ReceiveEnding::Normal);

  std::vector<std::string> log = Log();
  auto from = std::find(log.begin(), log.end(), "  受信ｺｰﾄﾞは自動判別");
  ASSERT_NE(from, log.end());
  EXPECT_EQ(std::vector<std::string>(from, log.end()),
            (std::vector<std::string>{"  受信ｺｰﾄﾞは自動判別", "  NC機からの信号で開始する", "  受信ﾃﾞｰﾀ待ち",
                                      "  自動判別でISOｺｰﾄﾞを検出", "  開始文字(%OP:LNG$)を受信 開始文字%",
                                      "  ﾃﾞｰﾀ受信開始", "  NC機より完了（％）を受信した為終了", "  受信完了"}));
  EXPECT_EQ(log.front(), "  受信");
  EXPECT_TRUE(Logged("  COM4 ﾎﾟｰﾄｵｰﾌﾟﾝ"));
  EXPECT_EQ(ReceiveLogFile(), state.LogText);

  EXPECT_EQ(host.panels[2], "受信完了");
  EXPECT_EQ(host.panels[3], "自動 : 4800, 2");
  EXPECT_EQ(host.panels[4], "COM4");
  EXPECT_EQ(host.panels[5], "Y");
  EXPECT_EQ(host.progressMax, 1000);
  EXPECT_EQ(host.progressPosition, 0);
  EXPECT_EQ(state.Phase, phase::ReceiveEndDc4);
  EXPECT_EQ(line.written(), "\x14");
  EXPECT_FALSE(line.isOpen());
  EXPECT_TRUE(state.ReceivedPending);
  EXPECT_TRUE(state.EndedNormally);
  EXPECT_EQ(host.endings, std::vector<bool>{true});
  EXPECT_TRUE(state.Active);  // until the finishing timer
  EXPECT_EQ(state.Kind, kind::Receive);
  EXPECT_EQ(host.finishingTimerStarts, 1);
  EXPECT_EQ(view.newDocuments, 0);
  EXPECT_TRUE(host.screenSaverHeld);  // until the finishing timer gives it back
  EXPECT_FALSE(host.contextMenu);
  EXPECT_EQ(host.transferView, std::optional<bool>(true));
  EXPECT_EQ(view.scanStops, 1);
  EXPECT_EQ(host.focusCount, 1);
  // The closing DC4 waits 4 s before the port closes.
  EXPECT_NE(std::find(host.pauses.begin(), host.pauses.end(), 4000), host.pauses.end());
}

struct SettingTextCase {
  int code, speed, stopBits, startSignal;
  const char* codeLog;   // "" for the free code's line with the date only
  const char* panel3;
  const char* panel5;
  const char* signalLog;
};

TEST_F(ReceiveTest, CodeSpeedAndSignalTexts) {
  const SettingTextCase cases[] = {
      {1, 0, 0, 1, "  受信ｺｰﾄﾞはASCII", "ASCII: 1200, 1", "N", "  NC機からの信号は使用しない"},
      {2, 3, 1, 0, "  受信ｺｰﾄﾞはEIA", "EIA : 9600, 2", "Y", "  NC機からの信号で開始する"},
      {3, 5, 0, 0, "  受信ｺｰﾄﾞはISO", "ISO :19200, 1", "Y", "  NC機からの信号で開始する"},
      {4, 4, 0, 1, "", ":14400, 1", "N", "  NC機からの信号は使用しない"},
      {0, 6, 0, 0, "  受信ｺｰﾄﾞは自動判別", "自動 : 機器, 1", "Y", "  NC機からの信号で開始する"},
  };
  for (const SettingTextCase& c : cases) {
    SCOPED_TRACE(c.panel3);
    set.ReadCode = c.code;
    set.ReadSpeed = c.speed;
    set.ReadStopBits = c.stopBits;
    set.ReadStartSignal = c.startSignal;
    state.BeginLog(host.wallClock, "  受信\n");
    Receive(c.code == 1 ? NcCode::Raw : c.code == 2 ? NcCode::Eia : NcCode::Iso, "%\nO1\n%\n");
    EXPECT_EQ(host.panels[3], c.panel3);
    EXPECT_EQ(host.panels[5], c.panel5);
    std::vector<std::string> log = Log();
    auto signal = std::find(log.begin(), log.end(), c.signalLog);
    ASSERT_NE(signal, log.end());
    ASSERT_NE(signal, log.begin());
    EXPECT_EQ(*(signal - 1), c.codeLog);
    EXPECT_EQ(Target(), "O1\r\n");
  }
}

TEST_F(ReceiveTest, NoClosingDc4WithoutLineCheck) {
  options.NoLineCheck = "Y";
  ReceiveResult r = Receive(NcCode::Iso, "%\nO1\n%\n");
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_EQ(line.written(), "");
}

// The closing DC4 cannot be written: the data is complete, so the file stays and the end is normal.
TEST_F(ReceiveTest, ClosingDc4StoppedKeepsTheFile) {
  line.failWritesAfter(0);
  ReceiveResult r = Receive(NcCode::Iso, "%\nO1\nG1\n%\n");
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_TRUE(r.ClosingDc4Stopped);
  EXPECT_EQ(Target(), "O1\r\nG1\r\n");
  EXPECT_TRUE(state.ReceivedPending);
  EXPECT_TRUE(state.EndedNormally);
  EXPECT_EQ(host.endings, std::vector<bool>{true});
  EXPECT_TRUE(state.WriteStopped);
  EXPECT_EQ(state.Phase, phase::ReceiveEndDc4);
  EXPECT_TRUE(Logged("  終了ｺｰﾄﾞ(DC4)の送信を中止 受信ﾃﾞｰﾀは保存済み"));
  EXPECT_FALSE(Logged("  受信中止　ｴﾗｰ番号 2004"));
  EXPECT_EQ(ReceiveLogFile(), state.LogText);
  EXPECT_EQ(host.panels[2], "受信完了");
  EXPECT_EQ(line.calls().write, 1);
  EXPECT_FALSE(line.isOpen());
}

struct AbortCase {
  const char* name;
  std::string_view stream;  // ISO text the NC sends before the abort
  bool keep;                // KeepAbortedReceive
  ReceiveEnding ending;
  const char* stored;       // nullptr: the target is deleted
  int number;               // the step number logged by an abort ending
};

void PrintTo(const AbortCase& c, std::ostream* os) { *os << c.name; }

class ReceiveAbort : public ReceiveTest, public ::testing::WithParamInterface<AbortCase> {};

TEST_P(ReceiveAbort, OperatorAbort) {
  const AbortCase& c = GetParam();
  host.editPanels[4] = "before";
  options.KeepAbortedReceive = c.keep ? "Y" : "N";
  set.ReadPercent = 2;
  state.CloseAfterTransfer = true;
  // The abort button is pressed once everything sent has been read.
  onPump = [&](int) {
    if (host.clockMs >= 50) state.AbortRequested = true;
  };
  ReceiveResult r = Receive(NcCode::Iso, c.stream);
  EXPECT_EQ(r.Ending, c.ending);
  EXPECT_TRUE(Logged("  手動操作にて受信待機中に中止"));
  EXPECT_FALSE(line.isOpen());
  EXPECT_FALSE(state.CloseAfterTransfer);
  // A kept receive ends normally, and a normal end honours the close request.
  EXPECT_EQ(host.closeProgramCalls, c.stored ? 1 : 0);
  EXPECT_EQ(host.finishingTimerStarts, 1);
  EXPECT_EQ(host.endings, std::vector<bool>{c.stored != nullptr});
  if (c.stored) {
    EXPECT_EQ(r.Cause, ReceiveCause::OperatorKept);
    EXPECT_EQ(Target(), c.stored);
    EXPECT_TRUE(state.ReceivedPending);
    EXPECT_EQ(view.newDocuments, 0);
  } else {
    EXPECT_EQ(r.Cause, ReceiveCause::OperatorAbort);
    EXPECT_FALSE(TargetExists());
    EXPECT_TRUE(Logged("  受信中止　ｴﾗｰ番号 " + std::to_string(c.number)));
    EXPECT_EQ(line.written(), "\x14");
    EXPECT_EQ(state.Phase, phase::ReceiveAbortDc4);
    EXPECT_FALSE(state.ReceivedPending);
    EXPECT_FALSE(state.EndedNormally);
    EXPECT_EQ(view.newDocuments, 1);
    EXPECT_EQ(view.titleMode, 5);
    EXPECT_EQ(view.titleFile, "");
    EXPECT_EQ(view.titleOption, "N");
    EXPECT_EQ(host.editPanels[4], "");
    EXPECT_EQ(host.panels[2], "受信中止");
    EXPECT_TRUE(view.lines.empty());
  }
  EXPECT_EQ(ReceiveLogFile(), state.LogText);
}

const AbortCase kAbortCases[] = {
    {"BeforeTheStart", "", false, ReceiveEnding::Aborted, nullptr, 0},
    {"NoiseBeforeTheStart", "ABC", false, ReceiveEnding::Aborted, nullptr, 0},
    {"DuringTheData", "%\nO1\nG1\nG2", false, ReceiveEnding::Aborted, nullptr, 0},
    // Kept: no closing "%" and the unfinished line is lost.
    {"DuringTheDataKept", "%\nO1\nG1\nG2", true, ReceiveEnding::Normal, "%\r\nO1\r\nG1\r\n", 0},
    {"BeforeTheStartKept", "", true, ReceiveEnding::Aborted, nullptr, 0},
};

INSTANTIATE_TEST_SUITE_P(Aborts, ReceiveAbort, ::testing::ValuesIn(kAbortCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The logged number names the step that was in progress, not the abort's own DC4.
TEST_F(ReceiveTest, AbortAfterAPauseLogsItsStep) {
  std::string text = "%\n";
  while (text.size() < 700) text += "G1\n";
  onPump = [&](int) {
    if (!line.written().empty()) state.AbortRequested = true;
  };
  ReceiveResult r = Receive(NcCode::Iso, text);
  EXPECT_EQ(r.Ending, ReceiveEnding::Aborted);
  EXPECT_TRUE(Logged("  受信中止　ｴﾗｰ番号 2002"));
  EXPECT_EQ(line.written(), "\x93\x14");
}

// An NC that keeps sending bytes that are no characters (NUL, CR) does not lock out the abort button.
TEST_F(ReceiveTest, AbortWhileTheNcKeepsSendingFillBytes) {
  onPump = [&](int) {
    if (host.panels[2] == "＜＜ 受信中 ＞＞") state.AbortRequested = true;
  };
  std::string text = IsoBytes("%\nO1\n") + std::string(20000, '\0') + IsoBytes(std::string(20000, '\r'));
  ReceiveResult r = Receive(text);
  EXPECT_EQ(r.Ending, ReceiveEnding::Aborted);
  EXPECT_GT(line.pendingIncoming(), 30000u);
}

TEST_F(ReceiveTest, PortFailure) {
  line.setOpenFails(true);
  state.CloseAfterTransfer = true;
  ReceiveResult r = Receive(NcCode::Iso, "%\nO1\n%\n");
  EXPECT_EQ(r.Ending, ReceiveEnding::Aborted);
  EXPECT_EQ(r.Cause, ReceiveCause::PortFailed);
  EXPECT_TRUE(Logged("  通信設定不可で中止"));
  EXPECT_TRUE(Logged("  受信中止　ｴﾗｰ番号 2001"));
  EXPECT_FALSE(TargetExists());
  EXPECT_EQ(line.calls().write, 0);
  EXPECT_FALSE(state.CloseAfterTransfer);
  EXPECT_EQ(view.newDocuments, 1);
  EXPECT_EQ(host.finishingTimerStarts, 1);
  EXPECT_EQ(host.endings, std::vector<bool>{false});
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text, "COM4の通信ﾎﾟｰﾄが開きません｡!!");
}

// A DC3 or DC1 that cannot be written stops the receive without a further DC4.
TEST_F(ReceiveTest, PauseWriteStopped) {
  line.failWritesAfter(0);
  std::string text = "%\n";
  while (text.size() < 700) text += "G1\n";
  ReceiveResult r = Receive(NcCode::Iso, text);
  EXPECT_EQ(r.Ending, ReceiveEnding::Aborted);
  EXPECT_EQ(r.Cause, ReceiveCause::ControlWriteStopped);
  EXPECT_TRUE(state.WriteStopped);
  EXPECT_TRUE(Logged("  受信中止　ｴﾗｰ番号 2002"));
  EXPECT_EQ(line.calls().write, 1);
  EXPECT_FALSE(TargetExists());
  EXPECT_FALSE(line.isOpen());
}

TEST_F(ReceiveTest, ResumeWriteStopped) {
  std::string text = "%\n";
  while (text.size() < 700) text += "G1\n";
  line.failWritesAfter(1);  // the DC3 goes out, the DC1 does not
  ReceiveResult r = Receive(NcCode::Iso, text);
  EXPECT_EQ(r.Cause, ReceiveCause::ControlWriteStopped);
  EXPECT_TRUE(Logged("  受信中止　ｴﾗｰ番号 2003"));
  EXPECT_EQ(line.written(), "\x93");
}

TEST_F(ReceiveTest, DsrOffEndsKeepingTheData) {
  options.UseDsr = "Y";
  set.ReadPercent = 1;
  line.queueIncomingAt(1, IsoBytes("%\nO1\nG1\nG2"));
  line.setModemAt(20, {true, false, true});
  line.queueIncomingAt(30, IsoBytes("X5\n"));
  ReceiveResult r = procedure.ReceiveData(set, 1, options);
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_EQ(r.Cause, ReceiveCause::DsrOff);
  EXPECT_EQ(Target(), "O1\r\nG1\r\nG2\r\n%\r\n");
  EXPECT_TRUE(Logged("  NC機よりDSR信号OFFを受信した為中止"));
  EXPECT_TRUE(Logged("  ※DSR信号を併用処理を行う:Y→N"));
  EXPECT_TRUE(Logged("  受信ﾃﾞｰﾀの最後部に％を追加"));
  EXPECT_EQ(line.written(), "");  // no closing DC4 after a DSR end
  EXPECT_EQ(host.dsrLamp, LampColor::Red);
  EXPECT_TRUE(state.ReceivedPending);
}

// DSR drops while so much is waiting that a DC3 is due: the modem lines are looked at first, so the
// data is kept as at any DSR end.
TEST_F(ReceiveTest, DsrOffBeforeAPauseKeepsTheData) {
  options.UseDsr = "Y";
  line.queueIncomingAt(1, IsoBytes("%\nO1\nG1\n"));
  std::string more;
  while (more.size() < 700) more += "G2\n";
  line.setModemAt(20, {true, false, true});
  line.queueIncomingAt(20, IsoBytes(more));
  ReceiveResult r = procedure.ReceiveData(set, 1, options);
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_EQ(r.Cause, ReceiveCause::DsrOff);
  EXPECT_EQ(Target(), "O1\r\nG1\r\n\r\n");
  EXPECT_EQ(line.written(), "");
}

TEST_F(ReceiveTest, DsrOffIgnoredWithoutTheOption) {
  line.setModemAt(0, {true, false, true});
  ReceiveResult r = Receive(NcCode::Iso, "%\nO1\n%\n");
  EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
  EXPECT_EQ(host.dsrLamp, LampColor::Red);
  EXPECT_EQ(host.ctsLamp, " ●");
}

// Before the start, with the NC's start signal in use, bytes that arrive while CD is off are dropped.
TEST_F(ReceiveTest, CdOffDropsBytesBeforeTheStart) {
  for (const char* noLineCheck : {"N", "Y"}) {
    SCOPED_TRACE(noLineCheck);
    options.NoLineCheck = noLineCheck;
    state.TransferFile = dir + "/cd_" + noLineCheck + ".nc";
    const int64_t t = host.clockMs;
    line.setModemAt(t, {true, true, false});
    line.queueIncomingAt(t + 1, IsoBytes("%\nO9\n"));
    line.setModemAt(t + 20, {true, true, true});
    line.queueIncomingAt(t + 30, IsoBytes("%\nO1\n%\n"));
    ReceiveResult r = procedure.ReceiveData(set, 1, options);
    EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
    EXPECT_EQ(Target(), std::string(noLineCheck) == "N" ? "O1\r\n" : "O9\r\n");
  }
}

// Without readable modem lines a receive that waits for the NC's signal takes no byte; one that does
// not use the signal starts at once.
TEST_F(ReceiveTest, UnreadableModemLinesBeforeTheStart) {
  line.setModemReadable(false);
  onPump = [&](int) {
    if (host.clockMs >= 100) state.AbortRequested = true;
  };
  EXPECT_EQ(Receive(NcCode::Iso, "%\nO1\n%\n").Ending, ReceiveEnding::Aborted);

  set.ReadStartSignal = 1;
  onPump = nullptr;
  state.TransferFile = dir + "/nosignal.nc";
  ReceiveResult r = Receive(NcCode::Iso, "%\nO1\n%\n");
  EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
  EXPECT_EQ(Target(), "O1\r\n");
}

TEST_F(ReceiveTest, TargetThatCannotBeCreated) {
  state.TransferFile = dir + "/missing/folder/x.nc";
  state.CloseAfterTransfer = true;
  ReceiveResult r = Receive(NcCode::Iso, "%\nO1\n%\n");
  EXPECT_EQ(r.Ending, ReceiveEnding::Error);
  EXPECT_EQ(r.Cause, ReceiveCause::FileFailed);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].text.rfind("受信ﾌｧｲﾙを保存できません｡\n" + state.TransferFile, 0), 0u);
  EXPECT_TRUE(Logged("  受信中にｴﾗｰが発生した為に中止"));
  EXPECT_EQ(line.calls().open, 0);
  EXPECT_FALSE(state.CloseAfterTransfer);
  EXPECT_FALSE(state.ReceivedPending);
  EXPECT_FALSE(state.EndedNormally);
  EXPECT_EQ(host.endings, std::vector<bool>{false});
  EXPECT_EQ(view.newDocuments, 1);
  EXPECT_EQ(view.unsavedKeeps, 0);   // nothing came
  EXPECT_EQ(host.finishingTimerStarts, 1);
  EXPECT_EQ(host.panels[2], "受信中止");
}

// The target's folder disappears during the receive: storing the data at the end fails, which is
// an error ending with a message, never a success, and the port is closed without a DC4. The lines
// stay in the editor, unsaved.
TEST_F(ReceiveTest, FailedAppendIsAnError) {
  state.CloseAfterTransfer = true;
  std::filesystem::create_directory(dir + "/sub");
  state.TransferFile = dir + "/sub/received.nc";
  line.queueIncomingAt(1, IsoBytes("%\nO1\nG1\n"));
  line.queueIncomingAt(40, IsoBytes("G2\n%\n"));
  onPump = [&](int) {
    if (host.clockMs == 20) std::filesystem::remove_all(dir + "/sub");
  };
  ReceiveResult r = procedure.ReceiveData(set, 1, options);
  EXPECT_EQ(r.Ending, ReceiveEnding::Error);
  EXPECT_EQ(r.Cause, ReceiveCause::FileFailed);
  ASSERT_EQ(prompts_.shown.size(), 1u);
  EXPECT_EQ(prompts_.shown[0].caption, "エラー");
  EXPECT_TRUE(Logged("  受信中にｴﾗｰが発生した為に中止"));
  EXPECT_FALSE(Logged("  受信完了"));
  EXPECT_FALSE(line.isOpen());
  EXPECT_EQ(line.written(), "");
  EXPECT_FALSE(state.ReceivedPending);
  EXPECT_FALSE(state.CloseAfterTransfer);
  EXPECT_EQ(host.closeProgramCalls, 0);
  EXPECT_EQ(ReceiveLogFile(), state.LogText);
  EXPECT_EQ(view.unsavedText, "O1\r\nG1\r\nG2\r\n");
  EXPECT_NE(prompts_.shown[0].text.find("名前の無い新規文書"), std::string::npos) << prompts_.shown[0].text;
}

// An exception from the window is the error ending: the file keeps what was appended, no DC4.
TEST_F(ReceiveTest, ExceptionIsTheErrorEnding) {
  struct Boom {};
  int appended = 0;
  view.onClear = [&] {
    if (++appended == 2) throw Boom{};  // the first clear is the start's
  };
  std::string text = "%\n";
  for (int i = 0; i < 1200; ++i) text += "G1\n";
  text += "%\n";
  ReceiveResult r;
  EXPECT_NO_THROW(r = Receive(NcCode::Iso, text));
  EXPECT_EQ(r.Ending, ReceiveEnding::Error);
  EXPECT_EQ(r.Cause, ReceiveCause::Exception);
  EXPECT_TRUE(Logged("  受信中にｴﾗｰが発生した為に中止"));
  EXPECT_EQ(Target().size(), 1000u * 4);
  EXPECT_EQ(line.written(), "\x93");  // the pause, and no DC4 from the error ending
  EXPECT_FALSE(line.isOpen());
  EXPECT_EQ(host.endings, std::vector<bool>{false});
  EXPECT_EQ(view.newDocuments, 1);
}

TEST_F(ReceiveTest, CloseAfterTransferAtANormalEnd) {
  const int savedOsCode = OsCode;
  struct Case {
    const char* powerOff;
    int osCode;      // 40: the system can be asked to power off
    int powerOffs;
  } cases[] = {{"N", 40, 0}, {"Y", 40, 1}, {"Y", -1, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.powerOff) + " " + std::to_string(c.osCode));
    options.PowerOff = c.powerOff;
    OsCode = c.osCode;
    state.CloseAfterTransfer = true;
    host.closeProgramCalls = host.powerOffCalls = 0;
    ReceiveResult r = Receive(NcCode::Iso, "%\nO1\n%\n");
    EXPECT_TRUE(r.CloseRequested);
    EXPECT_FALSE(state.CloseAfterTransfer);
    EXPECT_EQ(host.closeProgramCalls, 1);
    EXPECT_EQ(host.powerOffCalls, c.powerOffs);
    EXPECT_EQ(Logged("  自動で電源断"), std::string(c.powerOff) == "Y");
  }
  OsCode = savedOsCode;
}

}  // namespace
