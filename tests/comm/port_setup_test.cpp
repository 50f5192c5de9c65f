/*
 * Tests how TCommEngine::OpenCommPort turns a TCommSetting and the options into line settings on a
 * FakeLine, checking the log lines it writes, the prompt it raises when it stops, and the state it
 * leaves behind. EngineTest supplies the engine, line, host, state, set, options and prompts_ that
 * the fixtures share. Many tests build a fresh FakeLine and TCommEngine for each case, so settings
 * left by one open cannot satisfy the next case's checks. Others reuse the fixture engine and
 * clear state.LogText first, so Log() holds only the latest open. The AutoSwitch fixture adds
 * automatic port switching, where the selection number is written raw to the line before the open
 * completes.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <stdexcept>

#include "comm/auto_select.h"
#include "engine_test_support.h"

namespace {

using Lines = std::vector<std::string>;

class PortSetup : public EngineTest {
 protected:
  // The baseline every test starts from. Per SpeedTable and the receive test, send speed index 3
  // gives 9600 and read speed index 5 gives 19200. Read stop bit index 1 logs two stop bits. Read
  // buffer index 3 picks 1024 and 3072 from the receive limit table.
  PortSetup() {
    options.Dc3Is93 = "Y";
    set.SendSpeed = 3;
    set.SendStopBits = 0;
    set.ReadSpeed = 5;
    set.ReadStopBits = 1;
    set.ReadBuffer = 3;
  }
  // Records a failure unless exactly one prompt was shown, but still returns a usable Prompt: the
  // last one, or a static default when none was shown. A missing prompt then fails the field
  // checks instead of reading past an empty vector.
  const Prompt& OnlyPrompt() {
    EXPECT_EQ(prompts_.shown.size(), 1u);
    static Prompt none;
    return prompts_.shown.empty() ? none : prompts_.shown.back();
  }
};

// SendBuffer 9 picks entry 9 of the send tables in BufferLimitTables, which gives an XON level of
// 5 and an XOFF level of 20, as checked below.
TEST_F(PortSetup, SendLogsEveryStepInOrderAndConfiguresTheLine) {
  state.SendPrepared = true;
  set.SendBuffer = 9;
  ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
  EXPECT_EQ(Log(), (Lines{"  COM3 ﾎﾟｰﾄｵｰﾌﾟﾝ", "  通信速度は 9600", "  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ無し", "  ｽﾄｯﾌﾟﾋﾞｯﾄ1",
                          "  通信ﾌﾟﾛﾄｺﾙ標準", "  一時停止ｺｰﾄﾞ0x93", "  開始ｺｰﾄﾞ0x11", "  通信設定完了",
                          "  通信ﾀｲﾑｱｳﾄ設定取得完了", "  通信ﾀｲﾑｱｳﾄ設定完了", "  通信回線初期化完了"}));
  // A successful open shows no prompt at all.
  EXPECT_TRUE(prompts_.shown.empty());
  // Opening a send clears SendPrepared.
  EXPECT_FALSE(state.SendPrepared);
  EXPECT_EQ(line.portName(), "COM3");
  const LineSettings s = line.settings();
  EXPECT_EQ(s.baudRate, 9600);
  EXPECT_EQ(s.dataBits, 8);
  EXPECT_EQ(s.parity, Parity::None);
  EXPECT_EQ(s.stopBits, StopBits::One);
  EXPECT_EQ(s.xoffChar, 0x93);
  EXPECT_EQ(s.xonChar, 0x11);
  EXPECT_EQ(s.xonLim, 5);
  EXPECT_EQ(s.xoffLim, 20);
  // On a send neither direction is held by XON/XOFF, and NUL bytes are stripped on input.
  EXPECT_FALSE(s.inX);
  EXPECT_FALSE(s.outX);
  EXPECT_FALSE(s.ctsFlow);
  EXPECT_TRUE(s.nullStrip);
  EXPECT_EQ(s.dtr, LineControl::Unchanged);
  EXPECT_EQ(s.rts, LineControl::Unchanged);
  EXPECT_EQ(s.readTimeoutMs, 3000);
  // Both queues are sized 1024, and the engine reports the same input size.
  EXPECT_EQ(line.inQueueSize(), 1024);
  EXPECT_EQ(line.outQueueSize(), 1024);
  EXPECT_EQ(engine.GetInQueueSize(), 1024u);
  // Exactly one purge. QueueCountsOfAPortThatIsNotOpenAreZero relies on it to drop bytes queued
  // before the open.
  EXPECT_EQ(line.calls().purge, 1);
  // With the fake line's default modem state, the DSR lamp is blue, the CTS mark is filled, and
  // ModemStatus is 0xB0. ModemLampsStayWhenTheLinesCannotBeRead shows the other colour.
  EXPECT_EQ(host.dsrLamp, LampColor::Blue);
  EXPECT_EQ(host.ctsLamp, " ●");
  EXPECT_EQ(engine.CommPort.ModemStatus, 0xB0u);
  EXPECT_EQ(engine.TransferParams.PortName, "COM3");
  EXPECT_EQ(engine.TransferParams.Speed, 3);
}

// A receive logs no protocol line, so every later log line sits one index earlier than on a send.
// It lets the driver pause the NC (inX) but never holds its own output. The read buffer index 3
// gives levels of 1024 and 3072. NULs pass through, and DTR and RTS are handshaken.
TEST_F(PortSetup, ReceiveHasNoProtocolLineAndTheDriverPausesTheNcOnly) {
  options.Dc3Is93 = "N";
  set.ReadCode = 3;   // ISO: the pause byte 0x13 is never data
  ASSERT_TRUE(engine.OpenCommPort(kind::Receive, set, options));
  // Read stop bit index 1 appears here as two stop bits.
  EXPECT_EQ(Log(), (Lines{"  COM4 ﾎﾟｰﾄｵｰﾌﾟﾝ", "  通信速度は 19200", "  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ無し", "  ｽﾄｯﾌﾟﾋﾞｯﾄ2",
                          "  一時停止ｺｰﾄﾞ0x13", "  開始ｺｰﾄﾞ0x11", "  通信設定完了", "  通信ﾀｲﾑｱｳﾄ設定取得完了",
                          "  通信ﾀｲﾑｱｳﾄ設定完了", "  通信回線初期化完了"}));
  const LineSettings s = line.settings();
  EXPECT_EQ(s.xoffChar, 0x13);
  EXPECT_EQ(s.xonLim, 1024);
  EXPECT_EQ(s.xoffLim, 3072);
  EXPECT_TRUE(s.inX);
  EXPECT_FALSE(s.outX);
  EXPECT_FALSE(s.ctsFlow);
  EXPECT_FALSE(s.nullStrip);
  EXPECT_EQ(s.dtr, LineControl::Handshake);
  EXPECT_EQ(s.rts, LineControl::Handshake);
  EXPECT_EQ(engine.TransferParams.PortName, "COM4");
}

// The driver never holds the program's output on the NC's XOFF, whatever the code: in EIA 0x13 is
// the digit "3" and 0x93 and 0x11 are damaged bytes; in ISO and ASCII one stray XOFF without its XON
// would hold the receive's own pause, resume and closing DC4 for good. The receive passes the NC's
// DC1 and DC3 over itself where they are no data.
TEST_F(PortSetup, TheDriverNeverHoldsTheProgramsOutputOnTheNcsXoff) {
  // Covers codes 0 to 4 on receive, with both pause settings and both free data lengths for code
  // 4, plus three sends.
  struct Case {
    int kind, code;
    const char* dc3Is93;
    int freeDataBits;   // free code: 0 = 7 bits, 1 = 8 bits
  } cases[] = {
      {kind::Receive, 0, "N", 1}, {kind::Receive, 2, "N", 1}, {kind::Receive, 4, "N", 1},
      {kind::Receive, 4, "N", 0}, {kind::Receive, 1, "N", 1}, {kind::Receive, 3, "N", 1},
      {kind::Receive, 0, "Y", 1}, {kind::Receive, 1, "Y", 1}, {kind::Receive, 2, "Y", 1},
      {kind::Receive, 3, "Y", 1}, {kind::Receive, 4, "Y", 0}, {kind::Receive, 4, "Y", 1},
      {kind::Send, 1, "N", 1},    {kind::Send, 0, "Y", 1},    {kind::Send, 3, "N", 0},
  };
  // A fresh line and engine per case, so settings from the previous case cannot make a check pass.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.kind) + " code " + std::to_string(c.code) + " " + c.dc3Is93);
    FakeLine fresh;
    TCommEngine e(fresh, host, state);
    options.Dc3Is93 = c.dc3Is93;
    // Both directions get the code and data bits, so a case holds whichever kind it opens.
    set.SendCode = set.ReadCode = c.code;
    set.SendDataBits = set.ReadDataBits = c.freeDataBits;
    ASSERT_TRUE(e.OpenCommPort(c.kind, set, options));
    const LineSettings s = fresh.settings();
    // Output is never held on XOFF, and input is paused only on a receive. The pause byte depends
    // only on Dc3Is93, never on the code.
    EXPECT_FALSE(s.outX);
    EXPECT_EQ(s.inX, c.kind == kind::Receive);
    EXPECT_EQ(s.xoffChar, std::string(c.dc3Is93) == "Y" ? 0x93 : 0x13);
  }
}

// A send strips NUL on input; a receive after it on the same line sees the NC's tape feed again.
TEST_F(PortSetup, AReceiveAfterASendSeesTheTapeFeed) {
  // The same engine and line are reused across the send and the receive. The receive must set
  // nullStrip back to false rather than keep what the send applied.
  ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
  EXPECT_TRUE(line.settings().nullStrip);
  engine.CloseCommPort();
  ASSERT_TRUE(engine.OpenCommPort(kind::Receive, set, options));
  EXPECT_FALSE(line.settings().nullStrip);
}

// With flow control 1, XON/XOFF is off both ways and CTS gates output with RTS handshaken. DTR is
// handshaken only on a receive and left unchanged on a send.
TEST_F(PortSetup, RtsCtsTakesOverTheFlowControl) {
  for (int k : {kind::Send, kind::Receive}) {
    FakeLine fresh;
    TCommEngine e(fresh, host, state);
    // Set in both directions so each pass of the loop uses it.
    set.SendFlowControl = set.ReadFlowControl = 1;
    ASSERT_TRUE(e.OpenCommPort(k, set, options));
    const LineSettings s = fresh.settings();
    EXPECT_FALSE(s.inX);
    EXPECT_FALSE(s.outX);
    EXPECT_TRUE(s.ctsFlow);
    EXPECT_EQ(s.rts, LineControl::Handshake);
    EXPECT_EQ(s.dtr, k == kind::Receive ? LineControl::Handshake : LineControl::Unchanged);
  }
}

// Speed indexes 0 to 6. Index 6 is a fixed 4800 with its own log text instead of the speed line.
TEST_F(PortSetup, SpeedTable) {
  struct Case {
    int index, baud;
    const char* log;
  } cases[] = {{0, 1200, "  通信速度は 1200"},   {1, 2400, "  通信速度は 2400"},
               {2, 4800, "  通信速度は 4800"},   {3, 9600, "  通信速度は 9600"},
               {4, 14400, "  通信速度は 14400"}, {5, 19200, "  通信速度は 19200"},
               {6, 4800, "  通信機器で固定4800"}};
  for (const Case& c : cases) {
    // Cleared so that Log().at(1), the line after the port-open line, belongs to this open.
    state.LogText.clear();
    set.SendSpeed = c.index;
    // The fixture engine is reopened without a close between passes.
    ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options)) << c.index;
    EXPECT_EQ(line.settings().baudRate, c.baud);
    EXPECT_EQ(Log().at(1), c.log);
  }
}

// Both 7 and -1 fall outside the speed table, and each stops the open with the speed prompt.
TEST_F(PortSetup, ASpeedOutsideTheTableStops) {
  for (int bad : {7, -1}) {
    // Cleared each pass so OnlyPrompt sees only this open's prompt.
    prompts_.shown.clear();
    state.LogText.clear();
    set.SendSpeed = bad;
    EXPECT_FALSE(engine.OpenCommPort(kind::Send, set, options));
    EXPECT_EQ(OnlyPrompt().caption, "TesvoV3");
    EXPECT_EQ(OnlyPrompt().text, "通信設定（速度）を確認してください!!");
    // The log stops right after the port-open line, so nothing of the line's format was set.
    EXPECT_EQ(Log(), (Lines{"  COM3 ﾎﾟｰﾄｵｰﾌﾟﾝ", "  通信速度設定不良の為中止"}));
    EXPECT_TRUE(line.isOpen());  // the caller's ending closes it
  }
}

// A kind of 1 picks the send fields; any other value picks the receive fields. The rows show that
// send code 3 and receive code 4 read the free fields: a data length of 0 gives 7 bits and any
// other value 8. Parity 0 gives none, 1 gives even, and anything else (the 9 row) gives odd. Send
// code 4 and receive code 5 write no format line and keep the port's own 7-bit odd format.
TEST_F(PortSetup, DataBitsAndParityByCode) {
  struct Case {
    int kind, code, dataLength, parity;
    int bits;
    Parity expected;
    const char* log;  // "" = no line: the port's own format stays
  } cases[] = {
      {1, 0, 0, 0, 8, Parity::None, "  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ無し"},
      {1, 1, 0, 0, 8, Parity::None, "  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ無し"},
      {1, 2, 1, 0, 7, Parity::Even, "  ﾃﾞｰﾀ長7　ﾊﾟﾘﾃｨ偶数"},
      {1, 3, 0, 0, 7, Parity::None, "  ﾃﾞｰﾀ長7　ﾊﾟﾘﾃｨ無し"},
      {1, 3, 1, 1, 8, Parity::Even, "  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ偶数"},
      {1, 3, 5, 9, 8, Parity::Odd, "  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ奇数"},
      {1, 4, 0, 0, 7, Parity::Odd, ""},
      {2, 0, 0, 0, 8, Parity::None, "  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ無し"},
      {2, 1, 1, 1, 7, Parity::Even, "  ﾃﾞｰﾀ長7　ﾊﾟﾘﾃｨ偶数"},
      {2, 2, 0, 0, 8, Parity::None, "  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ無し"},
      {2, 3, 0, 0, 8, Parity::None, "  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ無し"},
      {2, 4, 0, 2, 7, Parity::Odd, "  ﾃﾞｰﾀ長7　ﾊﾟﾘﾃｨ奇数"},
      {2, 5, 0, 0, 7, Parity::Odd, ""},
  };
  for (const Case& c : cases) {
    FakeLine fresh;  // the port's own format before the set-up: 7 bits, odd parity
    LineSettings own;
    own.dataBits = 7;
    own.parity = Parity::Odd;
    // Opened, configured and closed before the engine sees it, so the fake keeps 7 bits and odd
    // parity as the port's own format.
    fresh.open("COM1");
    fresh.applySettings(own);
    fresh.close();
    TCommEngine e(fresh, host, state);
    state.LogText.clear();
    // A copy per case, so one row's fields cannot carry over into the next.
    TCommSetting s = set;
    (c.kind == 1 ? s.SendCode : s.ReadCode) = c.code;
    (c.kind == 1 ? s.SendDataBits : s.ReadDataBits) = c.dataLength;
    (c.kind == 1 ? s.SendParity : s.ReadParity) = c.parity;
    // The other direction's free-format fields must not count.
    (c.kind == 1 ? s.ReadDataBits : s.SendDataBits) = 1 - (c.dataLength != 0);
    ASSERT_TRUE(e.OpenCommPort(c.kind, s, options)) << c.kind << "/" << c.code;
    EXPECT_EQ(fresh.settings().dataBits, c.bits) << c.kind << "/" << c.code;
    EXPECT_EQ(fresh.settings().parity, c.expected) << c.kind << "/" << c.code;
    const Lines log = Log();
    // In both directions the format line is third, after the port-open and speed lines.
    const std::string& third = log.at(2);
    if (*c.log) {
      EXPECT_EQ(third, c.log) << c.kind << "/" << c.code;
    } else {
      // Checks that no line at that position mentions the data length.
      EXPECT_EQ(third.find("ﾃﾞｰﾀ長"), std::string::npos) << c.kind << "/" << c.code;
    }
  }
}

// Index 0 gives one stop bit and index 1 gives two. Index 2 asks for one and a half, which the
// line cannot set. That value is still logged, then the open stops with the same prompt and log
// line as ApplyFailureStops.
TEST_F(PortSetup, StopBitsAndTheOneAndAHalfThatLinuxCannotSet) {
  struct Case {
    int index;
    StopBits bits;
    const char* log;
  } cases[] = {{0, StopBits::One, "  ｽﾄｯﾌﾟﾋﾞｯﾄ1"}, {1, StopBits::Two, "  ｽﾄｯﾌﾟﾋﾞｯﾄ2"}};
  for (const Case& c : cases) {
    state.LogText.clear();
    set.SendStopBits = c.index;
    ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
    EXPECT_EQ(line.settings().stopBits, c.bits);
    EXPECT_EQ(Log().at(3), c.log);
  }
  // Cleared so that log.at(3) is the stop-bit line of this open.
  state.LogText.clear();
  set.SendStopBits = 2;
  EXPECT_FALSE(engine.OpenCommPort(kind::Send, set, options));
  EXPECT_EQ(OnlyPrompt().text, "通信設定ｴﾗｰ!!");
  const Lines log = Log();
  EXPECT_EQ(log.at(3), "  ｽﾄｯﾌﾟﾋﾞｯﾄ1.5");
  EXPECT_EQ(log.back(), "  通信設定が不良の為中止");
}

// Speed index 6 with send code 2 first logs the code's own 7-bit even format and one stop bit. It
// then logs that the device fixes the format, and applies 8 bits, no parity and two stop bits.
TEST_F(PortSetup, TapeDeviceForcesEightBitsNoParityTwoStopBits) {
  set.SendSpeed = 6;
  set.SendCode = 2;
  ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
  const Lines log = Log();
  EXPECT_EQ(Lines(log.begin() + 1, log.begin() + 7),
            (Lines{"  通信機器で固定4800", "  ﾃﾞｰﾀ長7　ﾊﾟﾘﾃｨ偶数", "  ｽﾄｯﾌﾟﾋﾞｯﾄ1", "  通信機器選択の為以下に固定",
                   "  ﾃﾞｰﾀ長8　ﾊﾟﾘﾃｨ無し　ｽﾄｯﾌﾟﾋﾞｯﾄ2", "  通信ﾌﾟﾛﾄｺﾙ標準"}));
  EXPECT_EQ(line.settings().baudRate, 4800);
  EXPECT_EQ(line.settings().dataBits, 8);
  EXPECT_EQ(line.settings().parity, Parity::None);
  EXPECT_EQ(line.settings().stopBits, StopBits::Two);
}

// The send table has 20 entries and the receive table 7. Send indexes 20 and -1 and receive index
// 7 return false.
TEST_F(PortSetup, BufferLimitTables) {
  const int sendXon[] = {0, 0, 0, 0, 0, 0, 4, 4, 5, 5, 5, 10, 10, 20, 40, 60, 80, 100, 150, 200};
  const int sendXoff[] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 20, 30, 40, 50, 100, 150, 200, 250, 300, 400, 500};
  for (int i = 0; i < 20; ++i) {
    int on = -1, off = -1;
    ASSERT_TRUE(SendBufferLimits(i, on, off));
    EXPECT_EQ(on, sendXon[i]) << i;
    EXPECT_EQ(off, sendXoff[i]) << i;
  }
  const int recvXon[] = {128, 256, 512, 1024, 2048, 3072, 4096};
  const int recvXoff[] = {512, 1024, 2048, 3072, 4096, 5120, 6144};
  for (int i = 0; i < 7; ++i) {
    int on = -1, off = -1;
    ASSERT_TRUE(ReceiveBufferLimits(i, on, off));
    EXPECT_EQ(on, recvXon[i]) << i;
    EXPECT_EQ(off, recvXoff[i]) << i;
  }
  int on = -1, off = -1;
  EXPECT_FALSE(SendBufferLimits(20, on, off));
  EXPECT_FALSE(SendBufferLimits(-1, on, off));
  EXPECT_FALSE(ReceiveBufferLimits(7, on, off));
  // Still -1: the failing calls leave the output untouched.
  EXPECT_EQ(on, -1);

  // An index outside the table leaves the port's own levels.
  LineSettings own = line.settings();
  // 25 is outside the send table, so the open keeps the levels the port already had.
  set.SendBuffer = 25;
  ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
  EXPECT_EQ(line.settings().xonLim, own.xonLim);
  EXPECT_EQ(line.settings().xoffLim, own.xoffLim);
}

// The name "com1" is still tried; only the empty name and the unset marker skip the open call. A
// nonzero errno adds the system's error text on a second line of the prompt.
TEST_F(PortSetup, PortThatDoesNotOpen) {
  // A port is named by its path: any port that is set and does not open says so, with the reason.
  struct Case {
    const char* name;
    int error;
    bool tries;
    const char* message;
    const char* log;
  } cases[] = {
      {"COM9", 0, true, "COM9の通信ﾎﾟｰﾄが開きません｡!!", "  COM9　ﾎﾟｰﾄが開かず中止"},
      {"/dev/COM", ENOENT, true, "/dev/COMの通信ﾎﾟｰﾄが開きません｡!!\nNo such file or directory",
       "  /dev/COM　ﾎﾟｰﾄが開かず中止"},
      {"/dev/ttyUSB7", EACCES, true, "/dev/ttyUSB7の通信ﾎﾟｰﾄが開きません｡!!\nPermission denied",
       "  /dev/ttyUSB7　ﾎﾟｰﾄが開かず中止"},
      {"com1", ENOENT, true, "com1の通信ﾎﾟｰﾄが開きません｡!!\nNo such file or directory", "  com1　ﾎﾟｰﾄが開かず中止"},
      {"", 0, false, "通信ﾎﾟｰﾄが未設定です。!!", "  　通信ﾎﾟｰﾄが未設定の為中止"},
      {"設定ﾎﾟｰﾄ無し", 0, false, "通信ﾎﾟｰﾄが未設定です。!!", "  　通信ﾎﾟｰﾄが未設定の為中止"},
  };
  for (const Case& c : cases) {
    line.setOpenFails(true, c.error);
    prompts_.shown.clear();
    state.LogText.clear();
    // The open count before this case tells whether the engine tried to open at all.
    const long opensBefore = line.calls().open;
    set.SendPort = c.name;
    EXPECT_FALSE(engine.OpenCommPort(kind::Send, set, options)) << c.name;
    // One attempt for a named port, none when the port is unset.
    EXPECT_EQ(line.calls().open - opensBefore, c.tries ? 1 : 0) << c.name;
    EXPECT_EQ(OnlyPrompt().caption, "TesvoV3");
    EXPECT_EQ(OnlyPrompt().buttons, PromptButtons::Ok);
    EXPECT_EQ(OnlyPrompt().text, c.message);
    // Exactly one log line: nothing before the failed open is logged.
    EXPECT_EQ(Log(), Lines{c.log});
  }
}

// A purge that fails stops the open with the line-initialisation prompt.
TEST_F(PortSetup, PurgeFailureStops) {
  line.setPurgeFails(true);
  EXPECT_FALSE(engine.OpenCommPort(kind::Receive, set, options));
  EXPECT_EQ(OnlyPrompt().text, "回線初期化ｴﾗｰ!!");
  EXPECT_EQ(Log().back(), "  通信回線初期化ｴﾗｰの為中止");
}

// A settings apply that fails stops the open with the settings prompt.
TEST_F(PortSetup, ApplyFailureStops) {
  line.setApplyFails(true);
  EXPECT_FALSE(engine.OpenCommPort(kind::Send, set, options));
  EXPECT_EQ(OnlyPrompt().text, "通信設定ｴﾗｰ!!");
  EXPECT_EQ(Log().back(), "  通信設定が不良の為中止");
}

// An exception thrown from the line in the middle of the set-up is caught by OpenCommPort. It is
// reported as the general communication error, not passed to the caller.
TEST_F(PortSetup, AnExceptionOnTheWayIsAnOtherError) {
  struct ThrowingLine : FakeLine {
    bool purge() override { throw std::runtime_error("device gone"); }
  } throwing;
  TCommEngine e(throwing, host, state);
  EXPECT_FALSE(e.OpenCommPort(kind::Send, set, options));
  EXPECT_EQ(OnlyPrompt().text, "通信ｴﾗｰ!!");
  EXPECT_EQ(Log().back(), "  通信ｴﾗｰ（その他）の為中止");
}

// With DtrAlwaysOn, DTR and RTS are both high once the open returns. A log line is inserted at
// index 7, pushing the settings-done line from 7 to 8.
TEST_F(PortSetup, DtrAlwaysOnRaisesBothLinesAtOnce) {
  options.DtrAlwaysOn = "Y";
  ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
  EXPECT_TRUE(line.dtr());
  EXPECT_TRUE(line.rts());
  const Lines log = Log();
  EXPECT_EQ(log.at(7), "  DTR信号を常にONに設定");
  EXPECT_EQ(log.at(8), "  通信設定完了");
}

// An unreadable modem leaves both lamps untouched. After the fake is set to {false, false, true},
// the DSR lamp turns red and the CTS mark is hollow.
TEST_F(PortSetup, ModemLampsStayWhenTheLinesCannotBeRead) {
  line.setModemReadable(false);
  ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
  EXPECT_FALSE(host.dsrLamp.has_value());
  EXPECT_EQ(host.ctsLamp, "");
  line.setModemReadable(true);
  line.setModem({false, false, true});
  ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
  EXPECT_EQ(host.dsrLamp, LampColor::Red);
  EXPECT_EQ(host.ctsLamp, " ○");
}

// A closed port reports zero counts even with bytes queued in the fake. Only bytes queued after
// the open's purge are counted. After the close, the count is zero again, but the input size keeps
// the 1024 of the last open.
TEST_F(PortSetup, QueueCountsOfAPortThatIsNotOpenAreZero) {
  line.queueIncoming("abc");
  EXPECT_EQ(engine.GetInQueueCount(), 0u);
  EXPECT_EQ(engine.GetOutQueueCount(), 0);
  EXPECT_EQ(engine.GetInQueueSize(), 0u);
  ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
  line.queueIncoming("abc");  // after the purge
  EXPECT_EQ(engine.GetInQueueCount(), 3u);
  engine.CloseCommPort();
  EXPECT_FALSE(line.isOpen());
  EXPECT_EQ(engine.GetInQueueCount(), 0u);
  EXPECT_EQ(engine.GetInQueueSize(), 1024u);
}

// ---------------------------------------------------------------- automatic port switch

class AutoSwitch : public PortSetup {
 protected:
  // AutoSelectNumber and SavedMainBounds are globals, so they are reset for each test.
  AutoSwitch() {
    options.AutoPortSwitch = "Y";
    AutoSelectNumber.clear();
    SavedMainBounds = {};
  }
};

// The digits go out as they are, and the dash is never written. The rows show one 3000 ms pause
// for a number without a dash and two for one with a dash, even for "-" alone.
TEST_F(AutoSwitch, WritesTheNumberRawWithPauses) {
  struct Case {
    const char* number;
    const char* bytes;
    std::vector<int> pauses;
  } cases[] = {
      {"1-2", "12", {3000, 3000}},
      {"12", "12", {3000}},
      {"-", "", {3000, 3000}},
      {"0-5", "05", {3000, 3000}},
  };
  for (const Case& c : cases) {
    host.pauses.clear();
    host.autoSelectAnswers = {std::string(c.number)};
    state.LogText.clear();
    state.CodeMode = TCodeMode::IsoCode();  // "1" would go out as 0xB1 in ISO
    line.setModem({false, false, false});   // and no line check applies to the raw bytes
    ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options)) << c.number;
    // Restored at once so the next pass starts from the same modem state.
    line.setModem({true, true, true});
    EXPECT_EQ(line.written(), c.bytes) << c.number;
    EXPECT_EQ(host.pauses, c.pauses) << c.number;
    // The raw mode is off again once the number is written.
    EXPECT_FALSE(state.RawOnce);
    EXPECT_EQ(AutoSelectNumber, c.number);
    EXPECT_EQ(Log().back(), "  通信回線初期化完了");
    line.clearWritten();
  }
  EXPECT_TRUE(prompts_.shown.empty());
}

// Auto switching sets DTR and RTS to On rather than handshaking them, and saves the host's main
// bounds. The values {10, 20, 300, 400} show the order Top, Left, Height, Width, matching the
// centring checks in auto_form_test.
TEST_F(AutoSwitch, KeepsDtrAndRtsOnAndSavesTheWindowBounds) {
  host.autoSelectAnswers = {std::string("3")};
  host.mainBounds = {10, 20, 300, 400};
  ASSERT_TRUE(engine.OpenCommPort(kind::Receive, set, options));
  EXPECT_EQ(line.settings().dtr, LineControl::On);
  EXPECT_EQ(line.settings().rts, LineControl::On);
  EXPECT_EQ(SavedMainBounds.Top, 10);
  EXPECT_EQ(SavedMainBounds.Width, 400);
  const Lines log = Log();
  // Receive indexes, one lower than on a send because a receive has no protocol line.
  EXPECT_EQ(log.at(6), "  ﾎﾟｰﾄ自動選択の為､DTR､RTSを常にＯＮに設定");
  EXPECT_EQ(log.at(7), "  通信設定完了");
}

// Both a cancel (nullopt) and an empty answer stop the open before anything is written. The error
// prompt is placed at left 250 and top 150 for main bounds {100, 200, 600, 400}. The prompt's
// answer is stored in LastAnswer.
TEST_F(AutoSwitch, CancelOrAnEmptyNumberStops) {
  std::optional<std::string> answers[] = {std::nullopt, std::string()};
  for (const auto& a : answers) {
    prompts_.shown.clear();
    state.LogText.clear();
    // A prior number, so the check below shows which answer clears it.
    AutoSelectNumber = "4";
    host.autoSelectAnswers = {a};
    host.mainBounds = {100, 200, 600, 400};
    prompts_.answer = IDOK;
    LastAnswer = 0;
    EXPECT_FALSE(engine.OpenCommPort(kind::Send, set, options));
    const Prompt& p = OnlyPrompt();
    EXPECT_EQ(p.caption, "エラー");
    EXPECT_EQ(p.text, "自動選択番号の入力が間違っています｡\n通信を一旦中止します｡");
    EXPECT_TRUE(p.placed);
    EXPECT_EQ(p.left, 250);
    EXPECT_EQ(p.top, 150);
    EXPECT_EQ(LastAnswer, IDOK);
    EXPECT_EQ(Log().back(), "  自動選択番号の入力不良の為中止");
    EXPECT_EQ(line.written(), "");
    EXPECT_EQ(AutoSelectNumber, a ? "" : "4");  // a cancel keeps the last number
  }
  // The next byte (an ending's DC4) is converted normally.
  state.CodeMode = TCodeMode::IsoCode();
  // The kind is set by hand so WriteCommByte takes the send path outside an open. In ISO, 'C' is
  // written as 0xC3, showing that the stopped open left no raw mode behind.
  state.Kind = kind::Send;
  EXPECT_FALSE(engine.WriteCommByte('C'));
  EXPECT_EQ(line.written(), "\xC3");
}

// The second byte of "1-2" fails to write. Only "1" reaches the line, the open reports the general
// error, and the raw mode is cleared on this path too.
TEST_F(AutoSwitch, ALineThatFailsDuringTheNumberIsAnOtherError) {
  host.autoSelectAnswers = {std::string("1-2")};
  line.failWritesAfter(1);
  EXPECT_FALSE(engine.OpenCommPort(kind::Send, set, options));
  EXPECT_EQ(OnlyPrompt().text, "通信ｴﾗｰ!!");
  EXPECT_EQ(Log().back(), "  通信ｴﾗｰ（その他）の為中止");
  EXPECT_EQ(line.written(), "1");
  EXPECT_FALSE(state.RawOnce);
}

}  // namespace
