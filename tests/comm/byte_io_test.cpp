#include <gtest/gtest.h>

#include "engine_test_support.h"

namespace {

using Lines = std::vector<std::string>;
const std::string kDc1 = "\x11";
const std::string kCan = "\x18";

class ByteReader : public EngineTest {
 protected:
  void Open(bool dc3Is93, TCodeMode mode) {
    options.Dc3Is93 = dc3Is93 ? "Y" : "N";
    state.Kind = kind::Receive;
    ASSERT_TRUE(engine.OpenCommPort(kind::Receive, set, options));
    state.CodeMode = mode;
  }
  uint8_t Read(uint8_t b) {
    line.queueIncoming(std::string(1, static_cast<char>(b)));
    return engine.ReadCommByte();
  }
};

TEST_F(ByteReader, ControlBytesComeBackUnchangedAndDetectNothing) {
  for (bool dc3Is93 : {false, true}) {
    Open(dc3Is93, TCodeMode::None());
    const uint8_t pause = dc3Is93 ? 0x93 : 0x13;
    for (uint8_t b : {uint8_t(0x11), uint8_t(0x05), pause, uint8_t(0x00), uint8_t(0x12), uint8_t(0x14),
                      uint8_t(0x18)}) {
      EXPECT_EQ(Read(b), b) << int(b);
      EXPECT_TRUE(state.CodeMode.IsNone()) << int(b);
    }
  }
}

TEST_F(ByteReader, TheFirstDecodedByteFixesTheCode) {
  Open(true, TCodeMode::None());
  EXPECT_EQ(Read(0xA5), '%');
  EXPECT_EQ(state.CodeMode, TCodeMode::IsoCode());
  EXPECT_EQ(Read(0x0B), 0x0B);  // still ISO
  state.CodeMode = TCodeMode::None();
  EXPECT_EQ(Read(0x0B), '%');
  EXPECT_EQ(state.CodeMode, TCodeMode::EiaCode());
  EXPECT_EQ(Read(0x01), '1');
  EXPECT_EQ(Read(0xA5), 0);  // not in the EIA table
  EXPECT_EQ(Read(0x10), ' ');
  EXPECT_EQ(Read(0x80), '\n');
}

TEST_F(ByteReader, DecodingByCode) {
  struct Case {
    bool dc3Is93;
    TCodeMode mode;
    uint8_t in, out;
  } cases[] = {
      {false, TCodeMode::EiaCode(), 0x13, 0x13},  // the pause code, not "3"
      {true, TCodeMode::EiaCode(), 0x13, '3'},
      {false, TCodeMode::IsoCode(), 0x93, 0x13},  // an ISO DC3 decodes to 0x13
      {true, TCodeMode::IsoCode(), 0x93, 0x93},
      {true, TCodeMode::IsoCode(), 0xC3, 'C'},
      {true, TCodeMode::Raw(), 0xB1, 0xB1},
      {true, TCodeMode::Raw(), 'a', 'a'},
  };
  for (const Case& c : cases) {
    Open(c.dc3Is93, c.mode);
    EXPECT_EQ(Read(c.in), c.out) << int(c.in);
    EXPECT_EQ(state.CodeMode, c.mode);
  }
}

// An EIA byte with an even number of one bits is damaged; the bytes handled before decoding keep
// their meaning, and ISO and raw bytes are taken as they come.
TEST_F(ByteReader, AnEiaByteWithoutItsParityIsDamaged) {
  struct Case {
    TCodeMode mode;
    uint8_t in, out;
    bool damaged;
  } cases[] = {
      {TCodeMode::EiaCode(), 0x87, 0, true},   {TCodeMode::EiaCode(), 0x03, 0, true},
      {TCodeMode::EiaCode(), 0x3E, 0, false},  {TCodeMode::EiaCode(), 0x7F, 0, false},
      {TCodeMode::EiaCode(), 0x02, '2', false}, {TCodeMode::EiaCode(), 0x00, 0, false},
      {TCodeMode::EiaCode(), 0x11, 0x11, false}, {TCodeMode::EiaCode(), 0x93, 0x93, false},
      {TCodeMode::EiaCode(), 0x18, 0x18, false}, {TCodeMode::EiaCode(), 0x05, 0x05, false},
      {TCodeMode::IsoCode(), 0x43, 'C', false}, {TCodeMode::Raw(), 0x87, 0x87, false},
  };
  for (const Case& c : cases) {
    Open(true, c.mode);
    EXPECT_EQ(Read(c.in), c.out) << int(c.in);
    EXPECT_EQ(engine.LastByteDamaged(), c.damaged) << int(c.in);
  }
  // Once a byte has found EIA, the next one without its parity is damaged; a good read clears it.
  Open(true, TCodeMode::None());
  EXPECT_EQ(Read(0x0B), '%');
  EXPECT_FALSE(engine.LastByteDamaged());
  EXPECT_EQ(Read(0x87), 0);
  EXPECT_TRUE(engine.LastByteDamaged());
  EXPECT_EQ(Read(0x01), '1');
  EXPECT_FALSE(engine.LastByteDamaged());
}

TEST_F(ByteReader, NothingToReadOrAFailedReadGivesZero) {
  EXPECT_EQ(engine.ReadCommByte(), 0);  // port not open
  Open(true, TCodeMode::Raw());
  EXPECT_EQ(engine.ReadCommByte(), 0);
  line.queueIncoming("A");
  line.setReadFails(true);
  EXPECT_EQ(engine.ReadCommByte(), 0);
}

TEST_F(ByteReader, WithSevenDataBitsAPauseByteWithoutItsParityBitCounts) {
  options.Dc3Is93 = "Y";
  set.ReadCode = 1;  // ASCII: 7 bits, even parity
  ASSERT_TRUE(engine.OpenCommPort(kind::Receive, set, options));
  EXPECT_TRUE(engine.IsPauseByte(0x13));
  EXPECT_TRUE(engine.IsPauseByte(0x93));
  set.ReadCode = 3;  // ISO: 8 bits
  ASSERT_TRUE(engine.OpenCommPort(kind::Receive, set, options));
  EXPECT_FALSE(engine.IsPauseByte(0x13));
  EXPECT_TRUE(engine.IsPauseByte(0x93));
}

// ---------------------------------------------------------------- writer: codes

class ByteWriter : public EngineTest {
 protected:
  ByteWriter() { options.Dc3Is93 = "Y"; }
};

TEST_F(ByteWriter, EncodesByTheTransferCode) {
  struct Case {
    TCodeMode mode;
    uint8_t ch;
    const char* bytes;  // "" = nothing written
  } cases[] = {
      {TCodeMode::IsoCode(), 'A', "\x41"},  {TCodeMode::IsoCode(), 'C', "\xC3"},
      {TCodeMode::IsoCode(), '\n', "\x0A"}, {TCodeMode::IsoCode(), '%', "\xA5"},
      {TCodeMode::EiaCode(), 'O', "\x46"},  {TCodeMode::EiaCode(), ':', "\x46"},
      {TCodeMode::EiaCode(), 'a', ""},      {TCodeMode::EiaCode(), '\r', ""},
      {TCodeMode::EiaCode(), '\n', "\x80"}, {TCodeMode::EiaCode(), ' ', "\x10"},
      {TCodeMode::EiaCode(), 0x14, "\x14"}, {TCodeMode::Raw(), 0xB1, "\xB1"},
      {TCodeMode::Raw(), 'a', "a"},         {TCodeMode::None(), 0x14, "\x14"},
      {TCodeMode::None(), 0xC3, "\xC3"},
  };
  for (const Case& c : cases) {
    OpenForSend(c.mode);
    EXPECT_FALSE(engine.WriteCommByte(c.ch)) << int(c.ch);
    EXPECT_EQ(line.written(), c.bytes) << int(c.ch);
  }
}

TEST_F(ByteWriter, BlankSuppressionComesFirst) {
  options.NoSpaceSend = "Y";
  for (TCodeMode m : {TCodeMode::IsoCode(), TCodeMode::EiaCode(), TCodeMode::Raw()}) {
    OpenForSend(m);
    state.RawOnce = true;
    EXPECT_FALSE(engine.WriteCommByte(' '));
    EXPECT_EQ(line.written(), "");
    EXPECT_TRUE(state.RawOnce);
    EXPECT_FALSE(engine.WriteCommByte('A'));
    EXPECT_EQ(line.written(), "A");
  }
}

TEST_F(ByteWriter, RawOnceWritesOneByteWithoutAnyCheckOrWait) {
  OpenForSend(TCodeMode::IsoCode());
  line.queueIncoming("\x93");                // a pause would hold a normal write
  line.setModem({false, false, false});      // the lines would stop it
  line.setDrainPolls(-1);                    // and the output never drains
  options.UseDsr = "Y";
  state.RawOnce = true;
  EXPECT_FALSE(engine.WriteCommByte('1'));
  EXPECT_EQ(line.written(), "1");
  EXPECT_FALSE(state.RawOnce);
  EXPECT_EQ(line.pendingIncoming(), 1u);
  EXPECT_EQ(state.LogText, "");
}

// The pause byte 0x93 is no EIA code: as data it is not written, as the receive's pause it goes out
// as itself. DC1 to DC4 go out unchanged either way.
TEST_F(ByteWriter, InEiaOnlyTheControlPathWritesThePauseByte0x93) {
  for (bool dc3Is93 : {false, true}) {
    SCOPED_TRACE(dc3Is93);
    options.Dc3Is93 = dc3Is93 ? "Y" : "N";
    state.Kind = kind::Receive;
    ASSERT_TRUE(engine.OpenCommPort(kind::Receive, set, options));
    state.CodeMode = TCodeMode::EiaCode();
    line.clearWritten();
    EXPECT_FALSE(engine.WriteCommByte(0x93));
    EXPECT_FALSE(engine.WriteCommByte(0x13));
    EXPECT_EQ(line.written(), "\x13");
    line.clearWritten();
    EXPECT_FALSE(engine.WriteControlByte(engine.PauseByte()));
    EXPECT_FALSE(engine.WriteControlByte(0x11));
    EXPECT_FALSE(engine.WriteControlByte(0x14));
    EXPECT_EQ(line.written(), std::string(dc3Is93 ? "\x93" : "\x13") + "\x11\x14");
  }
}

TEST_F(ByteWriter, AReceiveLeavesTheWaitingBytesInTheQueue) {
  state.Kind = kind::Receive;
  ASSERT_TRUE(engine.OpenCommPort(kind::Receive, set, options));
  state.CodeMode = TCodeMode::IsoCode();
  line.queueIncoming("\x93" "G01\x18");
  EXPECT_FALSE(engine.WriteCommByte(0x93));
  EXPECT_EQ(line.written(), "\x93");
  EXPECT_EQ(line.pendingIncoming(), 5u);
}

// ---------------------------------------------------------------- writer: the NC's pause code

TEST_F(ByteWriter, PausesUntilDc1AndDropsWhatComesMeanwhile) {
  for (bool dc3Is93 : {false, true}) {
    options.Dc3Is93 = dc3Is93 ? "Y" : "N";
    OpenForSend(TCodeMode::IsoCode());
    const std::string pause(1, static_cast<char>(dc3Is93 ? 0x93 : 0x13));
    line.queueIncoming("xy" + pause + "zz");
    std::string writtenDuringPause = "-";
    host.processMessagesCalls = 0;
    host.onProcessMessages = [&](int call) {
      if (call == 3) writtenDuringPause = line.written();
      if (call == 6) line.queueIncoming("q" + kDc1);
    };
    EXPECT_FALSE(engine.WriteCommByte('C'));
    EXPECT_EQ(writtenDuringPause, "");
    EXPECT_EQ(line.written(), "\xC3");
    EXPECT_EQ(line.pendingIncoming(), 0u);
    EXPECT_GE(host.shortSleeps, 2);  // the pause sleeps between its looks at the port
    host.onProcessMessages = nullptr;
  }
}

TEST_F(ByteWriter, AfterDc1TheWaitingInputIsCheckedAgain) {
  OpenForSend(TCodeMode::IsoCode());
  line.queueIncoming("\x93\x11\x93");
  host.onProcessMessages = [&](int call) {
    if (call == 4) line.queueIncoming(kDc1);
  };
  EXPECT_FALSE(engine.WriteCommByte('A'));
  EXPECT_EQ(line.written(), "A");
  EXPECT_GE(host.processMessagesCalls, 4);
}

// The NC cancels with or without a pause before its CAN; other bytes outside a pause are dropped.
// Where the NC's stop codes are to be ignored, a CAN outside a pause is dropped too; in a pause it
// still stops.
TEST_F(ByteWriter, CanStopsInAndOutsideAPause) {
  for (const char* ignoreNcStop : {"N", "Y"}) {
    SCOPED_TRACE(ignoreNcStop);
    const bool stopsOutside = std::string(ignoreNcStop) == "N";
    options.IgnoreNcStop = ignoreNcStop;
    OpenForSend(TCodeMode::IsoCode());
    line.queueIncoming("x" + kCan);
    EXPECT_EQ(engine.WriteCommByte('A'), stopsOutside);
    EXPECT_EQ(line.written(), stopsOutside ? "" : "A");

    line.clearWritten();
    line.queueIncoming("\x93" "x" + kCan);
    EXPECT_TRUE(engine.WriteCommByte('A'));
    EXPECT_EQ(line.written(), "");
    engine.CloseCommPort();
  }
}

TEST_F(ByteWriter, TheAbortRequestEndsAPause) {
  OpenForSend(TCodeMode::IsoCode());
  line.queueIncoming("\x93");
  host.onProcessMessages = [&](int call) {
    if (call == 10) state.AbortRequested = true;
  };
  EXPECT_TRUE(engine.WriteCommByte('A'));
  EXPECT_EQ(line.written(), "");
}

TEST_F(ByteWriter, WithSevenDataBitsAnNcDc3Of0x93ArrivesAs0x13AndStillPauses) {
  OpenForSend(TCodeMode::Raw(), 2);  // ASCII: 7 bits, even parity
  ASSERT_EQ(line.settings().dataBits, 7);
  line.queueIncoming("\x13");
  std::string writtenDuringPause = "-";
  host.onProcessMessages = [&](int call) {
    if (call == 1) writtenDuringPause = line.written();
    if (call == 3) line.queueIncoming(kDc1);
  };
  EXPECT_FALSE(engine.WriteCommByte('A'));
  EXPECT_EQ(writtenDuringPause, "");
  EXPECT_EQ(line.written(), "A");
}

TEST_F(ByteWriter, AnNcThatKeepsTalkingCannotHoldTheWriter) {
  OpenForSend(TCodeMode::IsoCode());
  line.queueIncoming("xxxx");
  line.setPollHook([](FakeLine& l) { l.queueIncoming("x"); });
  EXPECT_FALSE(engine.WriteCommByte('A'));
  EXPECT_EQ(line.written(), "A");
  EXPECT_LT(line.calls().read, 20);
}

TEST_F(ByteWriter, ALongRunOfInputProcessesEventsAndSeesTheAbort) {
  OpenForSend(TCodeMode::IsoCode());
  line.queueIncoming(std::string(300, 'x'));
  EXPECT_FALSE(engine.WriteCommByte('A'));
  EXPECT_EQ(line.written(), "A");
  EXPECT_EQ(line.pendingIncoming(), 0u);
  EXPECT_GE(host.processMessagesCalls, 4);

  line.clearWritten();
  line.queueIncoming(std::string(300, 'x'));
  host.onProcessMessages = [&](int) { state.AbortRequested = true; };
  EXPECT_TRUE(engine.WriteCommByte('A'));
  EXPECT_EQ(line.written(), "");
}

TEST_F(ByteWriter, AFailedReadEndsTheLookAtTheInput) {
  OpenForSend(TCodeMode::IsoCode());
  line.queueIncoming("\x93");
  line.setReadFails(true);
  EXPECT_FALSE(engine.WriteCommByte('A'));
  EXPECT_EQ(line.written(), "A");
}

// ---------------------------------------------------------------- writer: modem lines

TEST_F(ByteWriter, CdStopsASendThatWaitsForTheNcsSignal) {
  struct Case {
    bool cd;
    int startSignal;
    int kind;
    const char* noLineCheck;
    bool stops;
  } cases[] = {
      {false, 0, kind::Send, "N", true},      {false, 0, kind::Send, "Y", false},
      {false, 1, kind::Send, "N", false},     {false, 0, kind::Receive, "N", false},
      {true, 0, kind::Send, "N", false},
  };
  for (const Case& c : cases) {
    options.NoLineCheck = c.noLineCheck;
    set.SendStartSignal = c.startSignal;
    OpenForSend(TCodeMode::IsoCode());
    state.Kind = c.kind;
    line.setModem({true, true, c.cd});
    EXPECT_EQ(engine.WriteCommByte('A'), c.stops);
    EXPECT_EQ(line.written(), c.stops ? "" : "A");
    const Lines expected = c.stops ? Lines{"  回線ﾁｪｯｸ異常の為送信中止", "  ※回線ﾁｪｯｸを行わない:N→Y"} : Lines{};
    EXPECT_EQ(Log(), expected);
  }
}

TEST_F(ByteWriter, DsrOffStopsAnyTransferThatUsesDsrAndTheLampsFollowTheLines) {
  struct Case {
    bool dsr, cts;
    const char* useDsr;
    int kind;
    bool stops;
    LampColor lamp;
    const char* ctsLamp;
  } cases[] = {
      {false, true, "Y", kind::Send, true, LampColor::Red, "-"},
      {false, true, "Y", kind::Receive, true, LampColor::Red, "-"},
      {false, false, "N", kind::Send, false, LampColor::Red, " ○"},
      {true, true, "Y", kind::Send, false, LampColor::Blue, " ●"},
      {true, false, "Y", kind::Receive, false, LampColor::Blue, " ○"},
  };
  for (const Case& c : cases) {
    options.UseDsr = c.useDsr;
    OpenForSend(TCodeMode::IsoCode());
    state.Kind = c.kind;
    host.ctsLamp = "-";
    line.setModem({c.cts, c.dsr, true});
    EXPECT_EQ(engine.WriteCommByte('A'), c.stops);
    EXPECT_EQ(line.written(), c.stops ? "" : "A");
    EXPECT_EQ(host.dsrLamp, c.lamp);
    EXPECT_EQ(host.ctsLamp, c.ctsLamp);
    const Lines expected = c.stops ? Lines{"  DSR信号OFFの為送信中止", "  ※DSR信号を併用処理を行う:Y→N"} : Lines{};
    EXPECT_EQ(Log(), expected);
  }
}

TEST_F(ByteWriter, NoLineCheckWhenTheModemLinesCannotBeRead) {
  options.UseDsr = "Y";
  OpenForSend(TCodeMode::IsoCode());
  line.setModem({false, false, false});
  line.setModemReadable(false);
  host.lampUpdates = 0;
  EXPECT_FALSE(engine.WriteCommByte('A'));
  EXPECT_EQ(line.written(), "A");
  EXPECT_EQ(host.lampUpdates, 0);
}

// ---------------------------------------------------------------- writer: the write itself

TEST_F(ByteWriter, ARefusedWriteIsRetriedUntilTheLineTakesIt) {
  OpenForSend(TCodeMode::IsoCode());
  line.setWriteChunk(0);
  host.onProcessMessages = [&](int call) {
    if (call == 5) line.setWriteChunk(1);
  };
  EXPECT_FALSE(engine.WriteCommByte('C'));
  EXPECT_EQ(line.written(), "\xC3");
  EXPECT_GE(line.calls().write, 3);
  EXPECT_GE(host.shortSleeps, 2);
}

TEST_F(ByteWriter, ARefusedWriteEndsWithTheAbortRequest) {
  OpenForSend(TCodeMode::IsoCode());
  line.setWriteChunk(0);
  host.onProcessMessages = [&](int call) {
    if (call == 5) state.AbortRequested = true;
  };
  EXPECT_TRUE(engine.WriteCommByte('C'));
  EXPECT_EQ(line.written(), "");
}

TEST_F(ByteWriter, AFailedLineIsAStop) {
  OpenForSend(TCodeMode::IsoCode());
  line.failWritesAfter(0);
  EXPECT_TRUE(engine.WriteCommByte('A'));
  state.RawOnce = true;
  EXPECT_TRUE(engine.WriteCommByte('1'));
  EXPECT_FALSE(state.RawOnce);
}

TEST_F(ByteWriter, WaitsForTheOutputToDrainWithoutSpinning) {
  OpenForSend(TCodeMode::IsoCode());
  line.setDrainPolls(5);
  EXPECT_FALSE(engine.WriteCommByte('A'));
  // Every poll sleeps: first for a byte's time on the line, then a millisecond at a time.
  EXPECT_EQ(host.clockUs, TCommEngine::kShortDrainWaits * (11'000'000 / engine.CommPort.Dcb.baudRate));
  EXPECT_EQ(host.shortSleeps, 5 - TCommEngine::kShortDrainWaits);
  EXPECT_EQ(host.clockMs, (5 - TCommEngine::kShortDrainWaits) * TCommEngine::kPollMs);

  line.setDrainPolls(-1);
  host.onProcessMessages = [&](int call) {
    if (call >= 20) state.AbortRequested = true;
  };
  EXPECT_TRUE(engine.WriteCommByte('A'));
}

TEST_F(ByteWriter, APortThatIsNotOpenIsASafeNoOp) {
  state.Kind = kind::Send;
  state.CodeMode = TCodeMode::IsoCode();
  EXPECT_FALSE(engine.WriteCommByte(0x14));
  EXPECT_EQ(line.calls().write, 0);
  line.setOpenFails(true);
  EXPECT_FALSE(engine.OpenCommPort(kind::Send, set, options));
  EXPECT_FALSE(engine.WriteCommByte(0x14));
  EXPECT_EQ(engine.ReadCommByte(), 0);
  EXPECT_FALSE(engine.ReadModemStatus());
  EXPECT_EQ(line.calls().write, 0);
  EXPECT_EQ(line.calls().read, 0);
}

}  // namespace

// ---------------------------------------------------------------- waits on the port

// A line that can be waited on is slept on in the kernel; one that cannot sleeps a poll step.
TEST_F(ByteWriter, WaitsForTheLineOnItsHandle) {
  OpenForSend(TCodeMode::IsoCode());
  engine.WaitForLine(false);
  EXPECT_TRUE(host.handleWaits.empty());
  EXPECT_EQ(host.clockMs, TCommEngine::kPollMs);

  line.setWaitHandle(42);
  engine.WaitForLine(false);
  engine.WaitForLine(true, 7);
  ASSERT_EQ(host.handleWaits.size(), 2u);
  EXPECT_EQ(host.handleWaits[0].fd, 42);
  EXPECT_FALSE(host.handleWaits[0].output);
  EXPECT_EQ(host.handleWaits[0].maxMs, TCommEngine::kLineWaitMs);
  EXPECT_TRUE(host.handleWaits[1].output);
  EXPECT_EQ(host.handleWaits[1].maxMs, 7);

  engine.CloseCommPort();
  engine.WaitForLine(false);
  EXPECT_EQ(host.handleWaits.size(), 2u);  // a closed line has nothing to wait on
}

// Input that the line already holds would never wake a sleep on its handle.
TEST_F(ByteWriter, InputTheLineAlreadyHoldsIsNotWaitedFor) {
  OpenForSend(TCodeMode::IsoCode());
  line.setWaitHandle(42);
  line.setInputBuffered(true);
  engine.WaitForLine(false);
  EXPECT_TRUE(host.handleWaits.empty());
  engine.WaitForLine(true);  // room to write is another matter
  EXPECT_EQ(host.handleWaits.size(), 1u);
}

// A full line and the NC's pause are waited out on the port: for room to write, then for its DC1.
TEST_F(ByteWriter, AFullLineAndAPauseAreWaitedOnThePort) {
  OpenForSend(TCodeMode::IsoCode());
  line.setWaitHandle(42);
  line.setWriteChunk(0);
  host.onProcessMessages = [&](int call) {
    if (call == 3) line.setWriteChunk(SIZE_MAX);
  };
  EXPECT_FALSE(engine.WriteCommByte('A'));
  EXPECT_EQ(line.written(), "A");
  ASSERT_FALSE(host.handleWaits.empty());
  for (const auto& w : host.handleWaits) EXPECT_TRUE(w.fd == 42 && w.output);

  host.handleWaits.clear();
  host.processMessagesCalls = 0;
  line.queueIncoming("\x93");
  host.onProcessMessages = [&](int call) {
    if (call == 4) line.queueIncoming("\x11");
  };
  EXPECT_FALSE(engine.WriteCommByte('B'));
  EXPECT_EQ(line.written(), "AB");
  ASSERT_FALSE(host.handleWaits.empty());
  for (const auto& w : host.handleWaits) EXPECT_TRUE(w.fd == 42 && !w.output);
  host.onProcessMessages = nullptr;
}

// An output queue that the NC holds is polled less and less often, not every millisecond.
TEST_F(ByteWriter, AHeldOutputQueueIsPolledLessAndLessOften) {
  OpenForSend(TCodeMode::IsoCode());
  line.setDrainPolls(-1);
  host.onProcessMessages = [&](int) {
    if (host.clockMs >= 1000) state.AbortRequested = true;
  };
  EXPECT_TRUE(engine.WriteCommByte('A'));
  host.onProcessMessages = nullptr;
  EXPECT_GE(host.clockMs, 1000);
  const size_t polls = static_cast<size_t>(host.shortSleeps) + host.pauses.size();
  EXPECT_LT(polls, 60u);
  ASSERT_FALSE(host.pauses.empty());
  for (size_t i = 1; i < host.pauses.size(); ++i) EXPECT_GE(host.pauses[i], host.pauses[i - 1]);
  EXPECT_LE(host.pauses.back(), TCommEngine::kLineWaitMs);
}

// ---------------------------------------------------------------- write groups on a line without an output queue

class HeldWrites : public EngineTest {
 protected:
  void SetUp() override {
    line.setReportsOutputQueue(false);
    OpenForSend(TCodeMode::IsoCode());
  }
  bool Group(const std::string& bytes) {
    engine.HoldOutput();
    for (char c : bytes)
      if (engine.WriteCommByte(static_cast<uint8_t>(c))) {
        engine.DropOutput();
        return true;
      }
    return engine.ReleaseOutput();
  }
};

// A group goes onto the line in one write, coded and in order; outside a group, on a line that
// reports its output queue, or during a receive, every byte is written on its own.
TEST_F(HeldWrites, AGroupIsWrittenInOneGo) {
  const long before = line.calls().write;
  EXPECT_FALSE(Group("N1G1"));
  EXPECT_EQ(line.written(), "N\xB1G\xB1");
  EXPECT_EQ(line.calls().write - before, 1);

  struct Case {
    const char* what;
    bool reports;
    int kind;
  } cases[] = {{"counted line", true, kind::Send}, {"receive", false, kind::Receive}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    line.setReportsOutputQueue(c.reports);
    OpenForSend(TCodeMode::IsoCode());
    state.Kind = c.kind;
    const long start = line.calls().write;
    EXPECT_FALSE(Group("N1G1"));
    EXPECT_EQ(line.written(), "N\xB1G\xB1");
    EXPECT_EQ(line.calls().write - start, 4);
  }
}

// A long group is written in pieces of the most it may hold; the line may take fewer bytes a write.
TEST_F(HeldWrites, ALongGroupAndAFullLineWriteEveryByteOnce) {
  std::string data(TCommEngine::kHeldBytesMax * 2 + 7, 'G');
  line.setWriteChunk(100);
  EXPECT_FALSE(Group(data));
  EXPECT_TRUE(line.written() == data) << line.written().size() << " bytes written";
  EXPECT_LE(line.calls().write, 13);
}

// The NC's pause that comes while bytes are held keeps them off the line until its DC1; its stop
// drops them; the operator's abort and a failed line stop the group with the rest unwritten.
TEST_F(HeldWrites, PauseStopAbortAndFailureAtTheWrite) {
  line.queueIncoming("\x93");
  host.onProcessMessages = [&](int call) {
    if (call == 4) line.queueIncoming(kDc1);
  };
  engine.HoldOutput();
  EXPECT_FALSE(engine.WriteCommByte('A'));
  EXPECT_EQ(line.written(), "");
  EXPECT_FALSE(engine.ReleaseOutput());
  EXPECT_EQ(line.written(), "A");
  EXPECT_GE(host.processMessagesCalls, 4);
  host.onProcessMessages = nullptr;

  line.clearWritten();
  line.queueIncoming("\x93" + kCan);
  EXPECT_TRUE(Group("AB"));
  EXPECT_EQ(line.written(), "");
  EXPECT_FALSE(Group("N"));  // nothing of the stopped group is left over
  EXPECT_EQ(line.written(), "N");

  line.clearWritten();
  line.setWriteChunk(0);
  host.processMessagesCalls = 0;
  host.onProcessMessages = [&](int call) {
    if (call == 3) state.AbortRequested = true;
  };
  EXPECT_TRUE(Group("ABC"));
  EXPECT_EQ(line.written(), "");
  EXPECT_FALSE(engine.LineWriteFailed);
  host.onProcessMessages = nullptr;
  state.AbortRequested = false;

  line.clearWritten();
  line.setWriteChunk(SIZE_MAX);
  line.failWritesAfter(0);
  EXPECT_TRUE(Group("ABC"));
  EXPECT_TRUE(engine.LineWriteFailed);
}
