// Flow control (DC3 above half of the input queue, DC1 below a quarter) and the 1,000-line appends
// that keep only one chunk of a long program in memory.
#include "receive_test_support.h"

namespace {

std::string Program(int lines, const char* word = "G01X10.Y20.") {
  std::string text = "%\nO1234\n";
  for (int i = 1; i < lines; ++i) text += std::string(word) + "\n";
  return text + "%\n";
}

std::string Stored(int lines, const char* stored = "G01 X10. Y20.") {
  std::string text = "O1234\r\n";
  for (int i = 1; i < lines; ++i) text += std::string(stored) + "\r\n";
  return text;
}

// More than 512 waiting bytes send the pause code once; DC1 follows when fewer than 256 wait.
TEST_F(ReceiveTest, PauseOnceThenResume) {
  struct Case {
    const char* dc3Is93;
    int code;
    NcCode wire;
    std::string control;  // what goes to the NC before the closing DC4
  } cases[] = {
      {"Y", 3, NcCode::Iso, "\x93\x11"},
      {"N", 3, NcCode::Iso, "\x93\x11"},  // ISO gives the 0x13 its parity bit
      {"N", 2, NcCode::Eia, "\x13\x11"},
      {"Y", 2, NcCode::Eia, "\x93\x11"},
      {"N", 1, NcCode::Raw, "\x13\x11"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dc3Is93) + " code " + std::to_string(c.code));
    options.Dc3Is93 = c.dc3Is93;
    set.ReadCode = c.code;
    line.clearWritten();
    std::vector<size_t> waitingAtWrites;
    line.setPollHook([&](FakeLine& l) {
      if (l.written().size() > waitingAtWrites.size()) waitingAtWrites.push_back(l.pendingIncoming());
    });
    ReceiveResult r = Receive(c.wire, Program(300, "G1X2"));
    line.setPollHook(nullptr);
    EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
    EXPECT_EQ(Target(), Stored(300, "G1 X2"));
    EXPECT_EQ(ControlWritten(), c.control);
    ASSERT_GE(waitingAtWrites.size(), 2u);
    EXPECT_GT(waitingAtWrites[0], 512u - 1);  // seen just after the DC3 went out
    EXPECT_LT(waitingAtWrites[1], 256u);
  }
}

// Outside EIA the NC's own XOFF and XON are no data: they are passed over wherever they come, with
// the code set to ISO or detected as ISO, whichever the pause byte; the closing DC4 still goes.
TEST_F(ReceiveTest, TheNcsXonAndXoffArePassedOverInIso) {
  struct Case {
    const char* dc3Is93;
    int code;
    std::string xoff;
  } cases[] = {{"Y", 0, "\x93"}, {"N", 0, "\x13"}, {"Y", 3, "\x93"}, {"N", 3, "\x13"}, {"Y", 4, "\x93"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dc3Is93) + " code " + std::to_string(c.code));
    options.Dc3Is93 = c.dc3Is93;
    set.ReadCode = c.code;
    line.clearWritten();
    ReceiveResult r = Receive(IsoBytes("%\nO1\n") + c.xoff + IsoBytes("G1X") + "\x11" + c.xoff + "\x11" +
                              IsoBytes("1.\n") + "\x11" + IsoBytes("M30\n%\n"));
    EXPECT_EQ(r.Ending, ReceiveEnding::Normal);
    EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
    EXPECT_EQ(Target(), "O1\r\nG1 X1.\r\nM30\r\n");
    EXPECT_EQ(line.written(), "\x14");
  }
}

// A simulated NC that stops on DC3 and goes on at DC1: a long program takes several rounds and
// arrives complete; the input queue never holds more than the NC sends between two looks.
TEST_F(ReceiveTest, PauseAndResumeRoundsOnALongProgram) {
  set.ReadCode = 3;
  const std::string wire = IsoBytes(Program(5000));
  size_t sent = 0, seen = 0, maxWaiting = 0;
  bool stopped = false;
  line.setPollHook([&](FakeLine& l) {
    const std::string& w = l.written();
    for (; seen < w.size(); ++seen) {
      if (static_cast<uint8_t>(w[seen]) == 0x93) stopped = true;
      if (w[seen] == ctl::DC1) stopped = false;
    }
    if (!l.isOpen() || l.calls().purge == 0 || stopped || sent >= wire.size()) return;
    const size_t n = std::min<size_t>(16, wire.size() - sent);
    l.queueIncoming(std::string_view(wire).substr(sent, n));
    sent += n;
    maxWaiting = std::max(maxWaiting, l.pendingIncoming());
  });
  ReceiveResult r = procedure.ReceiveData(set, 1, options);
  EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
  EXPECT_EQ(Target(), Stored(5000));

  const std::string control = ControlWritten();
  int pauses = 0;
  for (size_t i = 0; i < control.size(); ++i) {
    const char expected = (i % 2 == 0) ? '\x93' : '\x11';
    EXPECT_EQ(control[i], expected) << "at " << i;
    if (control[i] == '\x93') ++pauses;
  }
  EXPECT_GE(pauses, 10);
  EXPECT_LT(maxWaiting, 1024u);
  EXPECT_EQ(state.Phase, phase::ReceiveEndDc4);
}

// After 2,500 lines the received file has been appended to twice and the editor holds the last 500
// lines until the normal end appends them.
TEST_F(ReceiveTest, AppendsEveryThousandLines) {
  std::vector<size_t> fileSizeAtClear;
  view.onClear = [&] { fileSizeAtClear.push_back(BytesOnDisk()); };
  ReceiveResult r = Receive(NcCode::Iso, Program(2500));
  EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
  const std::string expected = Stored(2500);
  EXPECT_EQ(Target(), expected);

  // The start's clear, two chunks, the end.
  EXPECT_EQ(view.linesAtClear, (std::vector<int>{0, 1000, 1000, 500}));
  const size_t line = std::string("G01 X10. Y20.\r\n").size();
  const size_t first = std::string("O1234\r\n").size() + 999 * line;
  EXPECT_EQ(fileSizeAtClear, (std::vector<size_t>{0, first, first + 1000 * line, expected.size()}));
  EXPECT_EQ(procedure.ChunkAppends(), 3);
  EXPECT_LE(procedure.PeakChunkBytes(), 1000 * line);
}

// The "%" line of the start belongs to the first chunk; the closing one to the last.
TEST_F(ReceiveTest, PercentLinesInTheChunks) {
  set.ReadPercent = 2;
  Receive(NcCode::Iso, Program(1500));
  EXPECT_EQ(view.linesAtClear, (std::vector<int>{0, 1001, 501}));
  EXPECT_EQ(Target(), "%\r\n" + Stored(1500) + "%\r\n");
}

// Empty lines never reach the chunk check of the characters; memory still stays bounded.
TEST_F(ReceiveTest, EmptyLinesAreAppendedToo) {
  set.ReadSpaces = 3;
  std::string text = "%\n" + std::string(5000, '\n') + "%\n";
  ReceiveResult r = Receive(NcCode::Iso, text);
  EXPECT_EQ(r.Cause, ReceiveCause::NcPercent);
  std::string expected;
  for (int i = 0; i < 5000; ++i) expected += "\r\n";
  EXPECT_EQ(Target(), expected);
  EXPECT_LE(procedure.PeakChunkBytes(), 2u * 2 * TReceiveProcedure::kChunkLines);
  for (int n : view.linesAtClear) EXPECT_LE(n, 2 * TReceiveProcedure::kChunkLines);
}

// The progress bar counts the lines of the chunk.
TEST_F(ReceiveTest, ProgressFollowsTheChunk) {
  int highest = 0;
  onPump = [&](int) { highest = std::max(highest, host.progressPosition); };
  Receive(NcCode::Iso, Program(1200));
  EXPECT_EQ(highest, 999);  // the 1,000th line completes the chunk, which then starts again
  EXPECT_EQ(host.progressPosition, 0);
}

}  // namespace
