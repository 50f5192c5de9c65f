/*
 * Tests FakeLine, a scripted serial line for the engine tests. Incoming bytes and modem states can
 * be queued to appear at once, after a running total of written bytes, or at a time read from the
 * clock given to setClock. Writes, output draining, settings and opening can be made to lag or
 * fail. Each test checks what read, write and the queue queries return, and what the line records:
 * written bytes and call counts.
 */
#include "comm/fake_line.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string readAll(FakeLine& line) {
  std::string got;
  uint8_t buf[64];
  // Reads until read returns 0 or less, so an empty queue or a closed line ends the loop; the
  // 64-byte buffer means a long queue takes several calls.
  for (long n; (n = line.read(buf, sizeof buf)) > 0;) got.append(reinterpret_cast<char*>(buf), n);
  return got;
}

long writeText(FakeLine& line, const std::string& s) {
  return line.write(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

}  // namespace

// The triggers are on written bytes (3) and on the clock (500); the first byte is queued with no
// trigger and is readable at once.
TEST(FakeLine, ScriptedBytesArriveAfterWritesAndAtTimes) {
  FakeLine line;
  int64_t now = 0;
  line.setClock([&] { return now; });
  ASSERT_TRUE(line.open("COM1"));
  line.queueIncoming("\x11");
  line.queueIncomingAfterWritten(3, "\x13");
  line.queueIncomingAt(500, "\x11");
  // Both entries wait for 3 written bytes and come out in the order they were scripted, so 0x13
  // comes before 0x18.
  line.queueIncomingAfterWritten(3, "\x18");  // same trigger: in the order scripted

  EXPECT_EQ(readAll(line), "\x11");
  EXPECT_EQ(writeText(line, "%\n"), 2);
  EXPECT_EQ(line.inQueueCount(), 0u);
  // The running total goes from 2 to 7 in one write and passes 3, so this single call releases
  // both waiting bytes.
  EXPECT_EQ(writeText(line, "O1234"), 5);  // crosses 3 within one write
  EXPECT_EQ(readAll(line), "\x13\x18");
  // The byte timed for 500 is not counted at 499 and is counted at exactly 500.
  now = 499;
  EXPECT_EQ(line.inQueueCount(), 0u);
  now = 500;
  EXPECT_EQ(line.inQueueCount(), 1u);
  EXPECT_EQ(line.written(), "%\nO1234");
  EXPECT_EQ(line.writtenTotal(), 7u);
}

TEST(FakeLine, ModemLinesFollowTheScript) {
  FakeLine line;
  int64_t now = 0;
  line.setClock([&] { return now; });
  ASSERT_TRUE(line.open("COM1"));
  line.setModem({true, true, true});
  // The state set at 2 written bytes shows dsr false with cd still true; the entry at 100 then
  // clears cd.
  line.setModemAfterWritten(2, {true, false, true});
  line.setModemAt(100, {false, false, false});
  ModemStatus m;
  ASSERT_TRUE(line.modemStatus(m));
  EXPECT_TRUE(m.dsr);
  writeText(line, "AB");
  ASSERT_TRUE(line.modemStatus(m));
  EXPECT_FALSE(m.dsr);
  EXPECT_TRUE(m.cd);
  now = 100;
  ASSERT_TRUE(line.modemStatus(m));
  EXPECT_FALSE(m.cd);
  // Once modem reads are turned off, modemStatus fails even though the line is open.
  line.setModemReadable(false);
  EXPECT_FALSE(line.modemStatus(m));
}

TEST(FakeLine, OutputDrainsAfterTheGivenPolls) {
  FakeLine line;
  ASSERT_TRUE(line.open("COM1"));
  writeText(line, "A");
  EXPECT_EQ(line.outQueueCount(), 0u);  // default: at once

  // With 2 drain polls, written bytes stay counted for two outQueueCount calls and are gone on the
  // third.
  line.setDrainPolls(2);
  writeText(line, "BC");
  EXPECT_EQ(line.outQueueCount(), 2u);
  EXPECT_EQ(line.outQueueCount(), 2u);
  EXPECT_EQ(line.outQueueCount(), 0u);

  // With -1 the output never drains by polling; only purge empties it.
  line.setDrainPolls(-1);
  writeText(line, "D");
  for (int i = 0; i < 5; ++i) EXPECT_EQ(line.outQueueCount(), 1u);
  EXPECT_TRUE(line.purge());
  EXPECT_EQ(line.outQueueCount(), 0u);
}

TEST(FakeLine, WritesCanBePartialAndThenFail) {
  FakeLine line;
  ASSERT_TRUE(line.open("COM1"));
  // Chunk 3 caps each write at 3 bytes, and failing after 5 caps the running total at 5: the
  // writes take 3, then 2, then return -1.
  line.setWriteChunk(3);
  line.failWritesAfter(5);
  EXPECT_EQ(writeText(line, "ABCDEFG"), 3);
  EXPECT_EQ(writeText(line, "DEFG"), 2);  // up to the failure point
  EXPECT_EQ(writeText(line, "FG"), -1);
  EXPECT_EQ(line.written(), "ABCDE");
  // Chunk 0 takes nothing and returns 0. The write count of 4 includes the write that failed.
  line.setWriteChunk(0);
  line.failWritesAfter(FakeLine::kNever);
  EXPECT_EQ(writeText(line, "FG"), 0);  // a full queue takes nothing, and is no failure
  EXPECT_EQ(line.calls().write, 4);
}

TEST(FakeLine, ReadKeepsOrderAcrossLargeQueuesAndStripsNul) {
  FakeLine line;
  ASSERT_TRUE(line.open("COM1"));
  std::string big;
  // 20000 bytes cycling through A to Z. Half is queued, 3000 bytes are read, then the rest is
  // added to the partly read queue; the order must hold.
  for (int i = 0; i < 20000; ++i) big += static_cast<char>('A' + i % 26);
  line.queueIncoming(big.substr(0, 10000));
  uint8_t buf[3000];
  std::string got;
  got.append(reinterpret_cast<char*>(buf), line.read(buf, sizeof buf));
  line.queueIncoming(big.substr(10000));
  got += readAll(line);
  EXPECT_EQ(got, big);

  LineSettings s;
  s.nullStrip = true;
  ASSERT_TRUE(line.applySettings(s));
  // The queue count includes the NUL bytes, 4 in all, while read with nullStrip gives only the
  // other 2.
  line.queueIncoming(std::string("\0%\0\n", 4));
  EXPECT_EQ(line.inQueueCount(), 4u);  // counted as the device counts them
  EXPECT_EQ(readAll(line), "%\n");
}

TEST(FakeLine, RefusesWhatTheRealLineRefuses) {
  FakeLine line;
  LineSettings s;
  // The count of 4 at the end includes this call on an unopened line, the refused 1.5 stop bits
  // and the call made to fail.
  EXPECT_FALSE(line.applySettings(s));  // not open yet
  ASSERT_TRUE(line.open("COM2"));
  s.stopBits = StopBits::OnePointFive;
  EXPECT_FALSE(line.applySettings(s));
  s.stopBits = StopBits::Two;
  s.baudRate = 14400;
  s.dtr = LineControl::Handshake;
  s.rts = LineControl::Off;
  EXPECT_TRUE(line.applySettings(s));
  EXPECT_EQ(line.settings().baudRate, 14400);
  EXPECT_TRUE(line.dtr());
  EXPECT_FALSE(line.rts());
  line.setApplyFails(true);
  EXPECT_FALSE(line.applySettings(s));
  EXPECT_EQ(line.calls().applySettings, 4);
}

// After a failed open, the port name is still kept, the byte queued beforehand is never readable,
// and each operation reports failure or nothing.
TEST(FakeLine, FailedOpenLeavesASafeClosedLine) {
  FakeLine line;
  line.setOpenFails(true);
  line.queueIncoming("\x11");
  EXPECT_FALSE(line.open("COM9"));
  EXPECT_EQ(line.portName(), "COM9");
  uint8_t buf[4] = {0x14};
  ModemStatus m;
  EXPECT_EQ(line.read(buf, sizeof buf), 0);
  EXPECT_EQ(line.write(buf, 1), -1);
  EXPECT_EQ(line.inQueueCount(), 0u);
  EXPECT_EQ(line.outQueueCount(), 0u);
  EXPECT_FALSE(line.modemStatus(m));
  EXPECT_FALSE(line.purge());
  EXPECT_FALSE(line.setDtr(true));
  EXPECT_TRUE(line.written().empty());
}

TEST(FakeLine, PollHookSeesEveryQuery) {
  FakeLine line;
  ASSERT_TRUE(line.open("COM1"));
  int polls = 0;
  // The hook runs on every queue query. On its third run it queues a byte, so the third query
  // already sees it. The hook's own query does not run the hook again, so polls stays at 3.
  line.setPollHook([&](FakeLine& l) {
    if (++polls == 3) l.queueIncoming("\x11");
    l.inQueueCount();  // a hook that queries the line does not recurse
  });
  EXPECT_EQ(line.inQueueCount(), 0u);
  EXPECT_EQ(line.outQueueCount(), 0u);
  EXPECT_EQ(line.inQueueCount(), 1u);
  EXPECT_EQ(polls, 3);
}
