// nc_sim: a simulated NC control on a pseudo-terminal, the peer of the end-to-end tests.
//
// It opens a pseudo-terminal pair, prints the path of the port that the PC opens as the first line
// of standard output, and plays a script of steps, in order. It keeps the port's slave side open
// itself, so the PC may open and close the port while the script runs.
//
//   nc_sim [--record FILE] [--port-file FILE] [--timeout MS] [--script FILE] [STEP ...]
//
//   --record FILE     every byte received from the PC goes to FILE as it arrives
//   --port-file FILE  the port's path is also written to FILE (one line)
//   --timeout MS      a step that waits fails when the line stays quiet this long (default 30000)
//   --script FILE     more steps, one per line, after those on the command line; empty lines and
//                     lines starting with '#' are skipped
//
// Steps (every step keeps receiving and recording while it runs):
//   send:TEXT              write TEXT to the PC; escapes \xHH \n \r \t \0 \\ are understood
//   sendhex:HEX            write bytes given as hexadecimal digits ("11 25 0A" or "11250A")
//   sleep:MS               wait MS milliseconds
//   expect:N               wait until N bytes in all have been received
//   pause-after:N          expect:N, then send DC3 (0x13)
//   resume-after-ms:MS     sleep:MS, then send DC1 (0x11)
//   cancel                 send CAN (0x18)
//   end                    send DC4 (0x14)
//   sendfile:FILE          write the bytes of FILE to the PC, deaf to its DC3
//   stream:FILE            send the bytes of FILE; stop on DC3 (0x13 or 0x93) from the PC and go on
//                          after DC1 (0x11)
//   rate:BPS               from now on read at most BPS bytes per second (0: no limit), so the
//                          PC's output backs up
//   write-rate:BPS         from now on write at most BPS bytes per second (0: no limit), as an NC
//                          that sends at its line's speed
//   wait-open              wait until the PC has opened (and locked) the port
//   wait-close[:MS]        wait until the PC has closed the port, or (with MS) until nothing has
//                          arrived for MS milliseconds
//   wait-file:FILE         wait until FILE exists (the test's signal to go on)
//
// The end of the script closes the port, and the PC reads a hang-up from then on: end a script
// with wait-close when the PC must still read what was sent.
//
// Exit status: 0 the script completed, 1 bad arguments, 2 line or file error, 3 a wait timed out.
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr uint8_t kDc1 = 0x11, kDc3 = 0x13, kDc3High = 0x93, kDc4 = 0x14, kCan = 0x18;

const char kUsage[] =
    "usage: nc_sim [--record FILE] [--port-file FILE] [--timeout MS] [--script FILE] [STEP ...]\n"
    "A simulated NC on a pseudo-terminal. The first line of output is the port to open.\n"
    "Steps:\n"
    "  send:TEXT           write TEXT (escapes \\xHH \\n \\r \\t \\0 \\\\)\n"
    "  sendhex:HEX         write bytes given in hexadecimal (\"11 25 0A\")\n"
    "  sleep:MS            wait MS milliseconds\n"
    "  expect:N            wait until N bytes in all have been received\n"
    "  pause-after:N       expect:N, then send DC3 (0x13)\n"
    "  resume-after-ms:MS  sleep:MS, then send DC1 (0x11)\n"
    "  cancel              send CAN (0x18)\n"
    "  end                 send DC4 (0x14)\n"
    "  sendfile:FILE       write FILE to the PC, deaf to its DC3\n"
    "  stream:FILE         send FILE; stop on DC3 (0x13/0x93) from the PC, go on after DC1\n"
    "  rate:BPS            read at most BPS bytes per second from now on (0: no limit)\n"
    "  write-rate:BPS      write at most BPS bytes per second from now on (0: no limit)\n"
    "  wait-open           wait until the PC has opened the port\n"
    "  wait-close[:MS]     wait until the PC has closed the port, or MS ms without a byte\n"
    "  wait-file:FILE      wait until FILE exists\n"
    "Every step keeps receiving (and recording) meanwhile. The end of the script closes the\n"
    "port: end with wait-close when the PC must still read what was sent.\n"
    "Exit status: 0 done, 1 bad arguments, 2 line or file error, 3 a wait timed out.\n";

enum class Kind { Send, Sleep, Expect, PauseAfter, ResumeAfter, Stream, Rate, WriteRate, WaitOpen, WaitClose, WaitFile };

struct Step {
  Kind kind;
  std::string text;     // the step as written, for messages
  std::string bytes;    // Send, Stream; WaitFile: the path
  long long number = 0; // milliseconds, counts, rate; WaitClose: idle ms or -1
};

int64_t nowMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

[[noreturn]] void fail(int code, const std::string& message) {
  std::fprintf(stderr, "nc_sim: %s\n", message.c_str());
  std::exit(code);
}

bool parseNumber(const std::string& s, long long& out) {
  if (s.empty() || s.size() > 15) return false;
  long long v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool unescape(const std::string& s, std::string& out) {
  out.clear();
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != '\\') {
      out += s[i];
      continue;
    }
    if (++i >= s.size()) return false;
    switch (s[i]) {
      case 'n': out += '\n'; break;
      case 'r': out += '\r'; break;
      case 't': out += '\t'; break;
      case '0': out += '\0'; break;
      case '\\': out += '\\'; break;
      case 'x': {
        if (i + 2 >= s.size()) return false;
        int hi = hexValue(s[i + 1]), lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out += static_cast<char>(hi * 16 + lo);
        i += 2;
        break;
      }
      default: return false;
    }
  }
  return true;
}

bool parseHex(const std::string& s, std::string& out) {
  out.clear();
  int hi = -1;
  for (char c : s) {
    if (c == ' ' || c == ',') {
      if (hi >= 0) return false;
      continue;
    }
    int v = hexValue(c);
    if (v < 0) return false;
    if (hi < 0) {
      hi = v;
    } else {
      out += static_cast<char>(hi * 16 + v);
      hi = -1;
    }
  }
  return hi < 0 && !out.empty();
}

bool readFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

Step parseStep(const std::string& text) {
  Step st{Kind::Send, text, {}, 0};
  const size_t colon = text.find(':');
  const std::string name = text.substr(0, colon);
  const std::string arg = colon == std::string::npos ? std::string() : text.substr(colon + 1);
  const bool hasArg = colon != std::string::npos;
  auto number = [&](Kind k) {
    if (!parseNumber(arg, st.number)) fail(1, "bad number in step \"" + text + "\"");
    st.kind = k;
  };
  if (name == "send" && hasArg) {
    if (!unescape(arg, st.bytes)) fail(1, "bad escape in step \"" + text + "\"");
  } else if (name == "sendhex" && hasArg) {
    if (!parseHex(arg, st.bytes)) fail(1, "bad hexadecimal in step \"" + text + "\"");
  } else if (name == "sleep") {
    number(Kind::Sleep);
  } else if (name == "expect") {
    number(Kind::Expect);
  } else if (name == "pause-after") {
    number(Kind::PauseAfter);
  } else if (name == "resume-after-ms") {
    number(Kind::ResumeAfter);
  } else if (name == "rate") {
    number(Kind::Rate);
  } else if (name == "write-rate") {
    number(Kind::WriteRate);
  } else if (name == "cancel" && !hasArg) {
    st.bytes.assign(1, static_cast<char>(kCan));
  } else if (name == "end" && !hasArg) {
    st.bytes.assign(1, static_cast<char>(kDc4));
  } else if (name == "sendfile" && hasArg && !arg.empty()) {
    if (!readFile(arg, st.bytes)) fail(2, "cannot read " + arg);
  } else if (name == "stream" && hasArg && !arg.empty()) {
    st.kind = Kind::Stream;
    if (!readFile(arg, st.bytes)) fail(2, "cannot read " + arg);
  } else if (name == "wait-open" && !hasArg) {
    st.kind = Kind::WaitOpen;
  } else if (name == "wait-file" && hasArg && !arg.empty()) {
    st.kind = Kind::WaitFile;
    st.bytes = arg;
  } else if (name == "wait-close") {
    st.kind = Kind::WaitClose;
    st.number = -1;
    if (hasArg && !parseNumber(arg, st.number)) fail(1, "bad number in step \"" + text + "\"");
  } else {
    fail(1, "unknown step \"" + text + "\" (see --help)");
  }
  return st;
}

void makeRaw(int fd) {
  termios t{};
  if (tcgetattr(fd, &t) != 0) return;
  cfmakeraw(&t);
  t.c_cflag |= CLOCAL | CREAD;
  tcsetattr(fd, TCSANOW, &t);
}

void writeAllTo(int fd, const char* data, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, data, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) fail(2, std::string("cannot write the record: ") + std::strerror(errno));
    data += w;
    n -= static_cast<size_t>(w);
  }
}

class Sim {
 public:
  int timeoutMs = 30000;
  int recordFd = -1;

  std::string openPort() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) fail(2, "no pseudo-terminal");
    const char* name = ptsname(master_);
    if (!name) fail(2, "no pseudo-terminal name");
    std::string path = name;
    slave_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) fail(2, "cannot open " + path);
    makeRaw(slave_);
    makeRaw(master_);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    struct stat sb {};
    if (fstat(slave_, &sb) != 0) fail(2, "cannot stat " + path);
    slaveDev_ = sb.st_dev;
    slaveIno_ = sb.st_ino;
    lastActivity_ = nowMs();
    return path;
  }

  void run(const Step& st) {
    lastActivity_ = nowMs();
    switch (st.kind) {
      case Kind::Send: send(st.bytes); break;
      case Kind::Sleep: sleepFor(st.number); break;
      case Kind::Expect: expect(st); break;
      case Kind::PauseAfter:
        expect(st);
        send(std::string(1, static_cast<char>(kDc3)));
        break;
      case Kind::ResumeAfter:
        sleepFor(st.number);
        send(std::string(1, static_cast<char>(kDc1)));
        break;
      case Kind::Stream: stream(st); break;
      case Kind::Rate:
        rate_ = static_cast<double>(st.number);
        tokens_ = 0;
        lastRefill_ = nowMs();
        break;
      case Kind::WriteRate:
        writeRate_ = static_cast<double>(st.number);
        writeTokens_ = 0;
        lastWriteRefill_ = nowMs();
        break;
      case Kind::WaitOpen: waitOpen(st); break;
      case Kind::WaitClose: waitClose(st); break;
      case Kind::WaitFile: waitFile(st); break;
    }
  }

 private:
  // One wait of at most waitMs on the line: reads what may be read (within the rate and maxRead)
  // and reports whether a write would be taken.
  bool pump(int64_t waitMs, uint64_t maxRead, bool wantWrite) {
    size_t allowed = maxRead > 65536 ? 65536 : static_cast<size_t>(maxRead);
    if (rate_ > 0 && allowed > 0) {
      const int64_t now = nowMs();
      const double bucket = std::max(1.0, rate_ / 50);  // at most 20 ms of bytes at once
      tokens_ = std::min(bucket, tokens_ + rate_ * static_cast<double>(now - lastRefill_) / 1000.0);
      lastRefill_ = now;
      if (tokens_ < 1) {
        const int64_t untilToken = static_cast<int64_t>((1 - tokens_) * 1000.0 / rate_) + 1;
        waitMs = std::min(waitMs, untilToken);
        allowed = 0;
      } else {
        allowed = std::min(allowed, static_cast<size_t>(tokens_));
      }
    }
    pollfd p{master_, static_cast<short>((allowed > 0 ? POLLIN : 0) | (wantWrite ? POLLOUT : 0)), 0};
    int r = ::poll(&p, 1, static_cast<int>(std::max<int64_t>(1, waitMs)));
    if (r < 0) {
      if (errno == EINTR) return false;
      fail(2, std::string("poll: ") + std::strerror(errno));
    }
    if (r == 0) return false;
    if (p.revents & (POLLERR | POLLNVAL)) fail(2, "the line failed");
    if ((p.revents & POLLIN) && allowed > 0) {
      uint8_t buf[65536];
      ssize_t n = ::read(master_, buf, allowed);
      if (n < 0 && errno != EAGAIN && errno != EINTR) fail(2, std::string("read: ") + std::strerror(errno));
      if (n > 0) {
        received_ += static_cast<uint64_t>(n);
        lastActivity_ = nowMs();
        if (rate_ > 0) tokens_ -= static_cast<double>(n);
        if (recordFd >= 0) writeAllTo(recordFd, reinterpret_cast<const char*>(buf), static_cast<size_t>(n));
        if (watchPause_) {
          for (ssize_t i = 0; i < n; ++i) {
            if (buf[i] == kDc3 || buf[i] == kDc3High) pcPaused_ = true;
            if (buf[i] == kDc1) pcPaused_ = false;
          }
        }
      }
    }
    return (p.revents & POLLOUT) != 0;
  }

  void checkIdle(const Step* st) {
    if (nowMs() - lastActivity_ >= timeoutMs) {
      fail(3, "timed out in step \"" + (st ? st->text : std::string("send")) + "\" after " +
                  std::to_string(received_) + " bytes received");
    }
  }

  int64_t idleLeft() const { return std::max<int64_t>(1, lastActivity_ + timeoutMs - nowMs()); }

  void sleepFor(long long ms) {
    const int64_t until = nowMs() + ms;
    for (int64_t left = ms; left > 0; left = until - nowMs()) pump(left, UINT64_MAX, false);
  }

  void expect(const Step& st) {
    const uint64_t n = static_cast<uint64_t>(st.number);
    // Never read past the count, so what follows the step comes right after the n-th byte.
    while (received_ < n) {
      checkIdle(&st);
      pump(std::min<int64_t>(idleLeft(), 200), n - received_, false);
    }
  }

  // How many bytes the write rate lets out now (SIZE_MAX without a limit); when none, waitMs is
  // cut to the time until the next one.
  size_t writeAllowance(int64_t& waitMs) {
    if (writeRate_ <= 0) return SIZE_MAX;
    const int64_t now = nowMs();
    const double bucket = std::max(1.0, writeRate_ / 50);  // at most 20 ms of bytes at once
    writeTokens_ = std::min(bucket, writeTokens_ + writeRate_ * static_cast<double>(now - lastWriteRefill_) / 1000.0);
    lastWriteRefill_ = now;
    if (writeTokens_ >= 1) return static_cast<size_t>(writeTokens_);
    waitMs = std::min(waitMs, static_cast<int64_t>((1 - writeTokens_) * 1000.0 / writeRate_) + 1);
    return 0;
  }

  // One wait for the line to take a write, within the write rate; how much may be written now.
  size_t waitWritable(int64_t waitMs, bool wantWrite) {
    const size_t allowance = writeAllowance(waitMs);
    return pump(waitMs, UINT64_MAX, wantWrite && allowance > 0) ? allowance : 0;
  }

  void writeSome(const std::string& bytes, size_t& off, size_t chunk) {
    const size_t n = std::min(chunk, bytes.size() - off);
    ssize_t w = ::write(master_, bytes.data() + off, n);
    if (w < 0 && errno != EAGAIN && errno != EINTR) fail(2, std::string("write: ") + std::strerror(errno));
    if (w > 0) {
      off += static_cast<size_t>(w);
      lastActivity_ = nowMs();
      if (writeRate_ > 0) writeTokens_ -= static_cast<double>(w);
    }
  }

  void send(const std::string& bytes) {
    size_t off = 0;
    while (off < bytes.size()) {
      checkIdle(nullptr);
      if (size_t n = waitWritable(std::min<int64_t>(idleLeft(), 200), true)) writeSome(bytes, off, std::min<size_t>(n, 65536));
    }
  }

  void stream(const Step& st) {
    // Small pieces, so a pause from the PC takes effect within a few bytes of its arrival.
    watchPause_ = true;
    pcPaused_ = false;
    size_t off = 0;
    while (off < st.bytes.size()) {
      checkIdle(&st);
      const size_t n = waitWritable(std::min<int64_t>(idleLeft(), 200), !pcPaused_);
      if (n > 0 && !pcPaused_) writeSome(st.bytes, off, std::min<size_t>(n, 64));
    }
    watchPause_ = false;
  }

  // Whether some process holds a lock on the port: the PC's line locks it while open.
  bool portLocked() {
    FILE* f = std::fopen("/proc/locks", "r");
    if (!f) return false;
    char want[64];
    std::snprintf(want, sizeof want, "%02x:%02x:%lu", major(slaveDev_), minor(slaveDev_),
                  static_cast<unsigned long>(slaveIno_));
    char line[512];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, f)) {
      if (std::strstr(line, "->")) continue;  // a waiter, not a holder
      std::istringstream words(line);
      std::string w;
      while (words >> w) {
        if (w == want) {
          found = true;
          break;
        }
      }
    }
    std::fclose(f);
    if (found) lockSeen_ = true;
    return found;
  }

  void waitOpen(const Step& st) {
    while (!portLocked()) {
      checkIdle(&st);
      pump(std::min<int64_t>(idleLeft(), 20), UINT64_MAX, false);
    }
  }

  void waitFile(const Step& st) {
    while (::access(st.bytes.c_str(), F_OK) != 0) {
      checkIdle(&st);
      pump(std::min<int64_t>(idleLeft(), 20), UINT64_MAX, false);
    }
  }

  void waitClose(const Step& st) {
    for (;;) {
      const bool locked = portLocked();
      if (!locked && (lockSeen_ || received_ > 0)) {
        // The PC may have written its last bytes just before it closed: take them too.
        rate_ = 0;
        for (uint64_t before = received_ + 1; before != received_;) {
          before = received_;
          pump(50, UINT64_MAX, false);
        }
        return;
      }
      if (st.number >= 0 && nowMs() - lastActivity_ >= st.number) return;
      checkIdle(&st);
      pump(std::min<int64_t>(idleLeft(), 20), UINT64_MAX, false);
    }
  }

  int master_ = -1;
  int slave_ = -1;
  dev_t slaveDev_ = 0;
  ino_t slaveIno_ = 0;
  uint64_t received_ = 0;
  int64_t lastActivity_ = 0;
  double rate_ = 0;
  double tokens_ = 0;
  int64_t lastRefill_ = 0;
  double writeRate_ = 0;
  double writeTokens_ = 0;
  int64_t lastWriteRefill_ = 0;
  bool watchPause_ = false;
  bool pcPaused_ = false;
  bool lockSeen_ = false;
};

}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::string recordPath, portFile, scriptPath;
  std::vector<std::string> stepTexts;
  int timeoutMs = 30000;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= argc) fail(1, a + " needs a value");
      return argv[++i];
    };
    if (a == "--help" || a == "-h") {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (a == "--record") {
      recordPath = value();
    } else if (a == "--port-file") {
      portFile = value();
    } else if (a == "--script") {
      scriptPath = value();
    } else if (a == "--timeout") {
      long long ms = 0;
      if (!parseNumber(value(), ms) || ms < 1 || ms > 86400000) fail(1, "bad --timeout");
      timeoutMs = static_cast<int>(ms);
    } else if (a.rfind("--", 0) == 0) {
      fail(1, "unknown option " + a + " (see --help)");
    } else {
      stepTexts.push_back(a);
    }
  }
  if (!scriptPath.empty()) {
    std::ifstream in(scriptPath);
    if (!in) fail(2, "cannot read " + scriptPath);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.empty() || line[0] == '#') continue;
      stepTexts.push_back(line);
    }
  }
  std::vector<Step> steps;
  for (const std::string& t : stepTexts) steps.push_back(parseStep(t));

  Sim sim;
  sim.timeoutMs = timeoutMs;
  if (!recordPath.empty()) {
    sim.recordFd = ::open(recordPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (sim.recordFd < 0) fail(2, "cannot write " + recordPath);
  }
  const std::string port = sim.openPort();
  if (!portFile.empty()) {
    std::ofstream out(portFile, std::ios::trunc);
    out << port << '\n';
    if (!out.flush()) fail(2, "cannot write " + portFile);
  }
  std::printf("%s\n", port.c_str());
  std::fflush(stdout);

  for (const Step& st : steps) sim.run(st);
  if (sim.recordFd >= 0) ::close(sim.recordFd);
  return 0;
}
