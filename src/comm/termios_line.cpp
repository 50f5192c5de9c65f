#include "comm/termios_line.h"

#include "comm/line_support.h"
#include "config/serial_ports.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// The device numbers of the pseudo-terminals' slave sides (/dev/pts/N).
constexpr unsigned kPtySlaveMajorFirst = 136;
constexpr unsigned kPtySlaveMajorLast = 143;

speed_t standardSpeed(int baud) {
  switch (baud) {
    case 1200: return B1200;
    case 2400: return B2400;
    case 4800: return B4800;
    case 9600: return B9600;
    case 19200: return B19200;
    default: return B0;
  }
}

}  // namespace

TermiosLine::~TermiosLine() { close(); }

std::string TermiosLine::devicePath(const std::string& portName) {
  int n = 0;
  if (config::parseComName(portName, n)) return config::comDevicePath(n);
  return portName;
}

bool TermiosLine::buildTermios(const LineSettings& s, termios& t, bool& customSpeed) {
  customSpeed = false;
  if (!lineSettingsSupported(s)) return false;

  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  // One byte satisfies a read, so a read that returns 0 can only mean a hang-up.
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;

  const speed_t speed = standardSpeed(s.baudRate);
  if (speed == B0) {
    customSpeed = true;
  } else {
    cfsetispeed(&t, speed);
    cfsetospeed(&t, speed);
  }

  t.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS);
  t.c_cflag |= s.dataBits == 7 ? CS7 : CS8;
  if (s.parity == Parity::Even) t.c_cflag |= PARENB;
  if (s.parity == Parity::Odd) t.c_cflag |= PARENB | PARODD;
  if (s.stopBits == StopBits::Two) t.c_cflag |= CSTOPB;
  if (s.ctsFlow) t.c_cflag |= CRTSCTS;

  t.c_iflag &= ~(IXON | IXOFF | IXANY);
  if (s.inX) t.c_iflag |= IXOFF;
  if (s.outX) t.c_iflag |= IXON;
  t.c_cc[VSTART] = static_cast<cc_t>(s.xonChar);
  t.c_cc[VSTOP] = static_cast<cc_t>(s.xoffChar);
  return true;
}

bool TermiosLine::failOpen(int fd, int err) {
  if (fd >= 0) ::close(fd);
  openError_ = err;
  return false;
}

bool TermiosLine::open(const std::string& portName) {
  close();
  openError_ = 0;
  const std::string path = devicePath(portName);
  if (path.empty()) return failOpen(-1, ENOENT);
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return failOpen(-1, errno);

  // flock holds for every user; TIOCEXCL keeps out other programs that do not lock, but root
  // ignores it, so it is only a second line of defence.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return failOpen(fd, errno == EWOULDBLOCK ? EBUSY : errno);
  termios t{};
  if (tcgetattr(fd, &t) != 0) return failOpen(fd, errno);
  bool exclusive = false;
  if (geteuid() != 0) exclusive = ioctl(fd, TIOCEXCL) == 0;

  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  t.c_cc[VMIN] = 1;
  t.c_cc[VTIME] = 0;
  if (tcsetattr(fd, TCSANOW, &t) != 0) {
    const int err = errno;
    if (exclusive) ioctl(fd, TIOCNXCL);
    return failOpen(fd, err);
  }

  fd_ = fd;
  exclusiveSet_ = exclusive;
  struct stat st {};
  pseudoTerminal_ = fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && major(st.st_rdev) >= kPtySlaveMajorFirst &&
                    major(st.st_rdev) <= kPtySlaveMajorLast;
  return true;
}

void TermiosLine::close() {
  if (fd_ < 0) return;
  // Closing a serial port waits until its output has left, for up to half a minute when the other
  // side holds it with XOFF. What has not left by now is dropped instead; a pseudo-terminal never
  // reports queued output, so the peer still reads everything written to it.
  int queued = 0;
  if (ioctl(fd_, TIOCOUTQ, &queued) == 0 && queued > 0) tcflush(fd_, TCOFLUSH);
  // The exclusive flag outlives the descriptor while someone else keeps the device open.
  if (exclusiveSet_) ioctl(fd_, TIOCNXCL);
  flock(fd_, LOCK_UN);
  ::close(fd_);
  fd_ = -1;
  exclusiveSet_ = false;
  noModemLines_ = false;
  pseudoTerminal_ = false;
  inPos_ = inEnd_ = 0;
}

bool TermiosLine::applySettings(const LineSettings& s) {
  if (fd_ < 0) return false;
  termios t{};
  if (tcgetattr(fd_, &t) != 0) return false;
  bool customSpeed = false;
  if (!buildTermios(s, t, customSpeed)) return false;
  if (tcsetattr(fd_, TCSANOW, &t) != 0) return false;
  if (customSpeed && !setTerminalSpeed(fd_, s.baudRate)) return false;

  // A pseudo-terminal has no modem lines; that is no reason to refuse the settings.
  if (s.dtr != LineControl::Unchanged) setModemLine(TIOCM_DTR, s.dtr != LineControl::Off);
  if (s.rts != LineControl::Unchanged) setModemLine(TIOCM_RTS, s.rts != LineControl::Off);
  settings_ = s;
  return true;
}

bool TermiosLine::setQueueSizes(int inBytes, int outBytes) {
  if (fd_ < 0) return false;
  inQueueSize_ = inBytes;
  outQueueSize_ = outBytes;
  return true;
}

bool TermiosLine::purge() {
  if (fd_ < 0) return false;
  inPos_ = inEnd_ = 0;
  return tcflush(fd_, TCIOFLUSH) == 0;
}

bool TermiosLine::modemStatus(ModemStatus& out) {
  if (fd_ < 0 || noModemLines_) return false;
  int bits = 0;
  if (ioctl(fd_, TIOCMGET, &bits) != 0) {
    // A device without modem lines (a pseudo-terminal) stays without them: the writer asks for
    // every byte, and need not cost a system call each time to hear it again.
    if (errno == ENOTTY || errno == EINVAL) noModemLines_ = true;
    return false;
  }
  out.cts = (bits & TIOCM_CTS) != 0;
  out.dsr = (bits & TIOCM_DSR) != 0;
  out.cd = (bits & TIOCM_CAR) != 0;
  return true;
}

bool TermiosLine::setModemLine(int bit, bool on) {
  if (fd_ < 0) return false;
  return ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bit) == 0;
}

bool TermiosLine::setDtr(bool on) { return setModemLine(TIOCM_DTR, on); }
bool TermiosLine::setRts(bool on) { return setModemLine(TIOCM_RTS, on); }

size_t TermiosLine::inQueueCount() {
  if (fd_ < 0) return 0;
  // What was taken ahead is counted without asking the device; the rest is counted once it is read.
  if (inputBuffered()) return inEnd_ - inPos_;
  int count = 0;
  if (ioctl(fd_, FIONREAD, &count) != 0 || count < 0) return 0;
  return static_cast<size_t>(count);
}

size_t TermiosLine::outQueueCount() {
  // A pseudo-terminal hands what is written straight to its peer and always reports an empty
  // output queue; the writer asks after every byte, so the answer is given without asking.
  if (fd_ < 0 || pseudoTerminal_) return 0;
  int count = 0;
  if (ioctl(fd_, TIOCOUTQ, &count) != 0 || count < 0) return 0;
  return static_cast<size_t>(count);
}

long TermiosLine::read(uint8_t* buf, size_t n) {
  if (fd_ < 0 || n == 0) return 0;
  if (!inputBuffered()) {
    const long got = fill();
    if (got <= 0) return got;
  }
  const size_t take = std::min(n, inEnd_ - inPos_);
  std::memcpy(buf, inBuf_.data() + inPos_, take);
  inPos_ += take;
  return static_cast<long>(take);
}

// Takes what the device holds into the read-ahead buffer: the count of bytes kept, 0 when nothing
// waits, -1 on a line failure.
long TermiosLine::fill() {
  inPos_ = inEnd_ = 0;
  ssize_t got;
  do {
    got = ::read(fd_, inBuf_.data(), inBuf_.size());
  } while (got < 0 && errno == EINTR);
  if (got < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  if (got == 0) {
    // With VMIN 1 an empty read is end of file; make sure before calling the line dead.
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) return -1;
    return 0;
  }
  uint8_t* end = inBuf_.data() + got;
  if (settings_.nullStrip) end = std::remove(inBuf_.data(), end, uint8_t{0});
  inEnd_ = static_cast<size_t>(end - inBuf_.data());
  return static_cast<long>(inEnd_);
}

long TermiosLine::write(const uint8_t* buf, size_t n) {
  if (fd_ < 0) return -1;
  if (n == 0) return 0;
  ssize_t put;
  do {
    put = ::write(fd_, buf, n);
  } while (put < 0 && errno == EINTR);
  if (put < 0) return (errno == EAGAIN || errno == EWOULDBLOCK) ? 0 : -1;
  return static_cast<long>(put);
}

bool TermiosLine::hungUp() {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int r;
  do {
    r = poll(&p, 1, 0);
  } while (r < 0 && errno == EINTR);
  return r > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
