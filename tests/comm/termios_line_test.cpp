#include "comm/termios_line.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <pty.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// A pseudo-terminal pair: the test holds both ends; the line under test opens the slave by path.
struct Pty {
  int master = -1;
  int slave = -1;
  std::string path;

  Pty() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~Pty() {
    closeMaster();
    if (slave >= 0) ::close(slave);
  }
  void closeMaster() {
    if (master >= 0) ::close(master);
    master = -1;
  }
  // Waits until fd has something to read (the line discipline hands bytes on asynchronously).
  static bool readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 5000) == 1;
  }
  std::string readMaster(size_t want) {
    std::string got;
    char buf[256];
    while (got.size() < want && readable(master)) {
      ssize_t n = ::read(master, buf, sizeof buf);
      if (n <= 0) break;
      got.append(buf, static_cast<size_t>(n));
    }
    return got;
  }
  void writeMaster(const std::string& s) { ASSERT_EQ(::write(master, s.data(), s.size()), static_cast<ssize_t>(s.size())); }
};

LineSettings eightN1(int baud = 9600) {
  LineSettings s;
  s.baudRate = baud;
  return s;
}

}  // namespace

TEST(TermiosLineNames, ComNumbersMapToSerialDevices) {
  const struct {
    const char* name;
    const char* path;
  } cases[] = {
      {"COM1", "/dev/ttyS0"},   {"COM10", "/dev/ttyS9"}, {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/pts/5", "/dev/pts/5"}, {"COM0", "COM0"},    {"COM", "COM"},
      {"COM1x", "COM1x"},       {"com1", "com1"},        {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(TermiosLine::devicePath(c.name), c.path) << c.name;
}

TEST(TermiosLineSettings, BuildsLineFormatAndFlowControl) {
  struct Case {
    int baud, bits;
    Parity parity;
    StopBits stop;
    bool inX, outX, cts;
    tcflag_t cflagOn, cflagOff, iflagOn, iflagOff;
    bool custom;
  } cases[] = {
      {9600, 8, Parity::None, StopBits::One, false, false, false, CS8, PARENB | CSTOPB | CRTSCTS,
       0, IXON | IXOFF, false},
      {4800, 7, Parity::Even, StopBits::Two, false, false, false, CS7 | PARENB | CSTOPB, PARODD, 0,
       IXON | IXOFF, false},
      {1200, 7, Parity::Odd, StopBits::One, true, true, false, CS7 | PARENB | PARODD, CSTOPB,
       IXON | IXOFF, 0, false},
      {19200, 8, Parity::None, StopBits::One, false, false, true, CS8 | CRTSCTS, PARENB, 0,
       IXON | IXOFF, false},
      {14400, 8, Parity::None, StopBits::One, false, true, false, CS8, PARENB, IXON, IXOFF, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.baud);
    LineSettings s;
    s.baudRate = c.baud;
    s.dataBits = c.bits;
    s.parity = c.parity;
    s.stopBits = c.stop;
    s.inX = c.inX;
    s.outX = c.outX;
    s.ctsFlow = c.cts;
    s.xoffChar = 0x93;
    termios t{};
    t.c_iflag = IXANY | ICRNL;
    t.c_lflag = ICANON | ECHO;
    t.c_oflag = OPOST;
    t.c_cflag = CS8 | PARENB | PARODD | CSTOPB | CRTSCTS;
    bool custom = false;
    ASSERT_TRUE(TermiosLine::buildTermios(s, t, custom));
    EXPECT_EQ(custom, c.custom);
    EXPECT_EQ(t.c_cflag & (c.cflagOn | CSIZE), c.cflagOn);
    EXPECT_EQ(t.c_cflag & c.cflagOff, 0u);
    EXPECT_EQ(t.c_iflag & c.iflagOn, c.iflagOn);
    EXPECT_EQ(t.c_iflag & c.iflagOff, 0u);
    // Raw: no line editing, echo, translation or IXANY; a read is satisfied by one byte.
    EXPECT_EQ(t.c_iflag & (IXANY | ICRNL), 0u);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
    EXPECT_EQ(t.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
    EXPECT_EQ(t.c_cc[VMIN], 1);
    EXPECT_EQ(t.c_cc[VTIME], 0);
    EXPECT_EQ(t.c_cc[VSTART], 0x11);
    EXPECT_EQ(t.c_cc[VSTOP], 0x93);
    if (!c.custom) {
      EXPECT_NE(cfgetospeed(&t), B0);
    }
  }
}

TEST(TermiosLineSettings, RefusesWhatTheDeviceCannotTake) {
  LineSettings oneAndHalf;
  oneAndHalf.stopBits = StopBits::OnePointFive;
  LineSettings slow = eightN1(300);
  LineSettings fast = eightN1(115200);
  LineSettings sixBits;
  sixBits.dataBits = 6;
  for (const LineSettings& s : {oneAndHalf, slow, fast, sixBits}) {
    termios t{};
    bool custom = false;
    EXPECT_FALSE(TermiosLine::buildTermios(s, t, custom));
  }
}

TEST(TermiosLine, AppliesSettingsToThePort) {
  Pty pty;
  ASSERT_FALSE(pty.path.empty());
  TermiosLine line;
  ASSERT_TRUE(line.open(pty.path));

  LineSettings s = eightN1(14400);
  s.stopBits = StopBits::Two;
  s.outX = true;
  s.xoffChar = 0x13;
  s.dtr = LineControl::Handshake;  // no modem lines on a pseudo-terminal: not a reason to fail
  ASSERT_TRUE(line.applySettings(s));
  EXPECT_EQ(terminalSpeed(pty.slave), 14400);
  termios t{};
  ASSERT_EQ(tcgetattr(pty.slave, &t), 0);
  EXPECT_NE(t.c_cflag & CSTOPB, 0u);
  EXPECT_NE(t.c_iflag & IXON, 0u);
  EXPECT_EQ(t.c_cc[VSTOP], 0x13);
  EXPECT_EQ(line.settings().baudRate, 14400);

  // 7E1 is taken (a pseudo-terminal keeps 8 bits itself, so only the result and record are seen).
  LineSettings ascii = eightN1(19200);
  ascii.dataBits = 7;
  ascii.parity = Parity::Even;
  ASSERT_TRUE(line.applySettings(ascii));
  EXPECT_EQ(terminalSpeed(pty.slave), 19200);
  EXPECT_EQ(line.settings().dataBits, 7);
  EXPECT_EQ(line.settings().parity, Parity::Even);

  // 1.5 stop bits: refused, and neither the port nor the record changes.
  LineSettings refused = eightN1(1200);
  refused.stopBits = StopBits::OnePointFive;
  EXPECT_FALSE(line.applySettings(refused));
  EXPECT_EQ(terminalSpeed(pty.slave), 19200);
  EXPECT_EQ(line.settings().baudRate, 19200);
}

TEST(TermiosLine, SecondOpenerIsRefusedUntilTheFirstCloses) {
  Pty pty;
  TermiosLine first, second;
  ASSERT_TRUE(first.open(pty.path));
  EXPECT_FALSE(second.open(pty.path));
  EXPECT_FALSE(second.isOpen());
  EXPECT_EQ(second.openError(), EBUSY);
  first.close();
  first.close();  // a second close does nothing
  EXPECT_TRUE(second.open(pty.path));
  {
    TermiosLine scoped;
    EXPECT_FALSE(scoped.open(pty.path));
  }
  second.close();
  {
    TermiosLine scoped;
    EXPECT_TRUE(scoped.open(pty.path));
  }  // the destructor lets go of the port
  EXPECT_TRUE(first.open(pty.path));
}

TEST(TermiosLine, RefusesWhatIsNoTerminal) {
  TermiosLine line;
  // Each says why, for the message of a port that does not open.
  EXPECT_FALSE(line.open("/dev/null"));
  EXPECT_EQ(line.openError(), ENOTTY);
  EXPECT_FALSE(line.open("/nonexistent/tty"));
  EXPECT_EQ(line.openError(), ENOENT);
  EXPECT_FALSE(line.open(""));
  EXPECT_NE(line.openError(), 0);
  EXPECT_FALSE(line.isOpen());
}

TEST(TermiosLine, PseudoTerminalHasNoReadableModemLines) {
  Pty pty;
  TermiosLine line;
  ASSERT_TRUE(line.open(pty.path));
  ModemStatus m{true, true, true};
  EXPECT_FALSE(line.modemStatus(m));
  EXPECT_FALSE(line.modemStatus(m));  // asked again, as the writer does for every byte
  line.close();
  ASSERT_TRUE(line.open(pty.path));
  EXPECT_FALSE(line.modemStatus(m));
}

// Unread output stays with the peer, not in an output queue: the count is 0 however much waits.
TEST(TermiosLine, PseudoTerminalReportsNoQueuedOutput) {
  Pty pty;
  TermiosLine line;
  ASSERT_TRUE(line.open(pty.path));
  ASSERT_TRUE(line.applySettings(eightN1()));
  const std::string block(3000, 'X');
  ASSERT_EQ(line.write(reinterpret_cast<const uint8_t*>(block.data()), block.size()), 3000);
  EXPECT_EQ(line.outQueueCount(), 0u);
  EXPECT_EQ(pty.readMaster(3000), block);
}

TEST(TermiosLine, WaitersSleepOnTheOpenDescriptor) {
  Pty pty;
  TermiosLine line;
  EXPECT_EQ(line.waitHandle(), -1);
  ASSERT_TRUE(line.open(pty.path));
  EXPECT_EQ(line.waitHandle(), line.nativeHandle());
  EXPECT_GE(line.waitHandle(), 0);
  line.close();
  EXPECT_EQ(line.waitHandle(), -1);
}

TEST(TermiosLine, ReadsWritesAndCountsBytes) {
  Pty pty;
  TermiosLine line;
  ASSERT_TRUE(line.open(pty.path));
  ASSERT_TRUE(line.applySettings(eightN1()));
  EXPECT_TRUE(line.setQueueSizes(1024, 1024));
  EXPECT_EQ(line.inQueueSize(), 1024);

  uint8_t buf[64];
  EXPECT_EQ(line.read(buf, sizeof buf), 0);  // nothing waiting: no wait, no failure
  EXPECT_EQ(line.inQueueCount(), 0u);

  const uint8_t out[] = {'%', 0x00, 0x93, 0x0A};
  EXPECT_EQ(line.write(out, sizeof out), 4);
  EXPECT_EQ(pty.readMaster(4), std::string("%\0\x93\n", 4));
  EXPECT_EQ(line.outQueueCount(), 0u);

  pty.writeMaster(std::string("O1\0\x13", 4));
  ASSERT_TRUE(Pty::readable(line.nativeHandle()));
  EXPECT_EQ(line.inQueueCount(), 4u);
  ASSERT_EQ(line.read(buf, sizeof buf), 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(buf), 4), std::string("O1\0\x13", 4));
  EXPECT_EQ(line.inQueueCount(), 0u);
}

// A reader that takes a byte at a time gets the waiting bytes from one read of the device, in order,
// counted as waiting until taken; a purge or a hang-up behind them changes nothing of that.
TEST(TermiosLine, ReadsAheadWhatTheDeviceHolds) {
  Pty pty;
  TermiosLine line;
  ASSERT_TRUE(line.open(pty.path));
  ASSERT_TRUE(line.applySettings(eightN1()));
  pty.writeMaster("N1G01\x13");
  ASSERT_TRUE(Pty::readable(line.nativeHandle()));
  uint8_t b = 0;
  ASSERT_EQ(line.read(&b, 1), 1);
  EXPECT_EQ(b, 'N');
  int deviceCount = -1;
  ASSERT_EQ(ioctl(line.nativeHandle(), FIONREAD, &deviceCount), 0);
  EXPECT_EQ(deviceCount, 0);  // the rest was taken in the same read
  EXPECT_TRUE(line.inputBuffered());
  EXPECT_EQ(line.inQueueCount(), 5u);

  pty.writeMaster("X");  // arrives behind the held bytes
  std::string got;
  for (int i = 0; i < 5; ++i) {
    ASSERT_EQ(line.read(&b, 1), 1);
    got += static_cast<char>(b);
  }
  EXPECT_EQ(got, "1G01\x13");
  EXPECT_FALSE(line.inputBuffered());
  ASSERT_TRUE(Pty::readable(line.nativeHandle()));
  EXPECT_EQ(line.inQueueCount(), 1u);

  pty.writeMaster("YZ");
  ASSERT_EQ(line.read(&b, 1), 1);
  EXPECT_EQ(b, 'X');
  EXPECT_TRUE(line.purge());  // drops what was taken ahead too
  EXPECT_FALSE(line.inputBuffered());
  EXPECT_EQ(line.inQueueCount(), 0u);

  pty.writeMaster("AB");
  ASSERT_TRUE(Pty::readable(line.nativeHandle()));
  ASSERT_EQ(line.read(&b, 1), 1);
  ::close(pty.slave);
  pty.slave = -1;
  pty.closeMaster();
  EXPECT_FALSE(line.hungUp() && line.inQueueCount() == 0);  // the held byte is still to be read
  ASSERT_EQ(line.read(&b, 1), 1);
  EXPECT_EQ(b, 'B');
  EXPECT_EQ(line.read(&b, 1), -1);
}

TEST(TermiosLine, NullStripDropsNulBytes) {
  Pty pty;
  TermiosLine line;
  ASSERT_TRUE(line.open(pty.path));
  LineSettings s = eightN1();
  s.nullStrip = true;
  ASSERT_TRUE(line.applySettings(s));
  pty.writeMaster(std::string("\0A\0\0B\0", 6));
  ASSERT_TRUE(Pty::readable(line.nativeHandle()));
  uint8_t buf[16];
  ASSERT_EQ(line.read(buf, sizeof buf), 2);
  EXPECT_EQ(buf[0], 'A');
  EXPECT_EQ(buf[1], 'B');
}

TEST(TermiosLine, PurgeDropsWaitingInput) {
  Pty pty;
  TermiosLine line;
  ASSERT_TRUE(line.open(pty.path));
  pty.writeMaster("N100G01");
  ASSERT_TRUE(Pty::readable(line.nativeHandle()));
  EXPECT_TRUE(line.purge());
  EXPECT_EQ(line.inQueueCount(), 0u);
  uint8_t buf[16];
  EXPECT_EQ(line.read(buf, sizeof buf), 0);
}

TEST(TermiosLine, FullOutputIsPartialNotFailure) {
  Pty pty;
  TermiosLine line;
  ASSERT_TRUE(line.open(pty.path));
  std::string block(4096, 'X');
  const auto* data = reinterpret_cast<const uint8_t*>(block.data());
  long last = 0;
  size_t total = 0;
  // Nobody reads the master, so the pseudo-terminal's buffer fills up within a few hundred kB.
  for (int i = 0; i < 1000; ++i) {
    last = line.write(data, block.size());
    ASSERT_GE(last, 0);
    total += static_cast<size_t>(last);
    if (last < static_cast<long>(block.size())) break;
  }
  EXPECT_LT(last, static_cast<long>(block.size()));
  EXPECT_GT(total, 0u);
  EXPECT_GE(line.write(data, block.size()), 0);
}

TEST(TermiosLine, HangUpIsALineFailure) {
  Pty pty;
  TermiosLine line;
  ASSERT_TRUE(line.open(pty.path));
  ::close(pty.slave);
  pty.slave = -1;
  pty.closeMaster();
  uint8_t buf[8] = {'A'};
  EXPECT_EQ(line.read(buf, sizeof buf), -1);
  EXPECT_EQ(line.write(buf, 1), -1);
  line.close();
  EXPECT_FALSE(line.isOpen());
}

TEST(TermiosLine, ClosedLineDoesNothing) {
  TermiosLine never;               // never opened
  TermiosLine failed;              // a failed open
  EXPECT_FALSE(failed.open("/nonexistent/tty"));
  Pty pty;
  TermiosLine closed;              // opened and closed again
  ASSERT_TRUE(closed.open(pty.path));
  closed.close();
  for (TermiosLine* line : {&never, &failed, &closed}) {
    uint8_t buf[4] = {0x14};
    ModemStatus m;
    EXPECT_FALSE(line->isOpen());
    EXPECT_FALSE(line->applySettings(eightN1()));
    EXPECT_FALSE(line->setQueueSizes(1024, 1024));
    EXPECT_FALSE(line->purge());
    EXPECT_FALSE(line->modemStatus(m));
    EXPECT_FALSE(line->setDtr(true));
    EXPECT_FALSE(line->setRts(false));
    EXPECT_EQ(line->inQueueCount(), 0u);
    EXPECT_EQ(line->outQueueCount(), 0u);
    EXPECT_EQ(line->read(buf, sizeof buf), 0);
    EXPECT_EQ(line->write(buf, 1), -1);  // never reported as sent
    EXPECT_EQ(line->nativeHandle(), -1);
    line->close();
  }
}
