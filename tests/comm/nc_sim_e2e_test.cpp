// The termios line against the simulated NC (tools/nc_sim) on a pseudo-terminal.
#include "comm/termios_line.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr uint8_t kDc1 = 0x11, kDc3 = 0x13;

std::string simPath() {
  const char* dir = std::getenv("TESVO_TOOLS_DIR");
  return dir && *dir ? std::string(dir) + "/nc_sim" : std::string();
}

// A byte pattern with every value in it, so bytes lost, doubled or reordered show.
std::string pattern(size_t n) {
  std::string s(n, '\0');
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  return s;
}

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/nc_sim_e2e_XXXXXX";
    path_ = ::mkdtemp(tmpl) ? tmpl : "";
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  fs::path operator/(const std::string& name) const { return fs::path(path_) / name; }

 private:
  std::string path_;
};

// One nc_sim process; its standard output comes through a pipe.
class NcSim {
 public:
  bool start(const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<std::string> all{simPath()};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    out_ = fds[0];
    if (rc != 0) pid_ = -1;
    return rc == 0;
  }

  // The first line of its output: the port to open.
  std::string portPath() {
    while (output_.find('\n') == std::string::npos && readOutput(10000)) {
    }
    const size_t end = output_.find('\n');
    return end == std::string::npos ? std::string() : output_.substr(0, end);
  }

  // Waits for the end of the process (its output closes) and gives its exit status.
  int wait(int timeoutMs = 10000) {
    while (readOutput(timeoutMs)) {
    }
    if (pid_ < 0) return -1;
    int status = 0;
    if (!eof_) {
      ::kill(pid_, SIGKILL);
    }
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return eof_ && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  ~NcSim() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (out_ >= 0) ::close(out_);
  }

 private:
  bool readOutput(int timeoutMs) {
    if (out_ < 0 || eof_) return false;
    pollfd p{out_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) != 1) return false;
    char buf[256];
    ssize_t n = ::read(out_, buf, sizeof buf);
    if (n <= 0) {
      eof_ = true;
      return false;
    }
    output_.append(buf, static_cast<size_t>(n));
    return true;
  }

  pid_t pid_ = -1;
  int out_ = -1;
  bool eof_ = false;
  std::string output_;
};

bool waitFor(int fd, short events, int timeoutMs) {
  pollfd p{fd, events, 0};
  return ::poll(&p, 1, timeoutMs) == 1;
}

class NcSimE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (simPath().empty()) GTEST_SKIP() << "TESVO_TOOLS_DIR is not set";
  }
};

}  // namespace

// The PC sends while the NC reads slowly, pauses with DC3 in the middle and resumes with DC1; the
// writer here honours the pause the way the transfer's byte writer does.
TEST_F(NcSimE2e, SendHonoursPauseAndEveryByteArrivesOnceInOrder) {
  TempDir dir;
  const std::string data = pattern(200000);
  NcSim sim;
  ASSERT_TRUE(sim.start({"--record", (dir / "rec.bin").string(), "--timeout", "10000",
                         "rate:1000000", "pause-after:50000", "resume-after-ms:100",
                         "rate:0", "expect:200000", "wait-close"}));
  const std::string port = sim.portPath();
  ASSERT_FALSE(port.empty());

  TermiosLine line;
  ASSERT_TRUE(line.open(port));
  ASSERT_TRUE(line.applySettings(LineSettings{}));
  const int fd = line.nativeHandle();

  size_t sent = 0, sentAtPause = 0;
  bool paused = false, sawPause = false, sawResume = false;
  while (sent < data.size()) {
    ASSERT_TRUE(waitFor(fd, paused ? POLLIN : POLLIN | POLLOUT, 5000)) << "stuck at " << sent;
    uint8_t in[64];
    for (long n; (n = line.read(in, sizeof in)) > 0;) {
      for (long i = 0; i < n; ++i) {
        if (in[i] == kDc3) {
          paused = sawPause = true;
          sentAtPause = sent;
        } else if (in[i] == kDc1) {
          paused = false;
          sawResume = true;
        }
      }
    }
    if (paused) continue;
    const size_t want = std::min<size_t>(4096, data.size() - sent);
    const long n = line.write(reinterpret_cast<const uint8_t*>(data.data()) + sent, want);
    ASSERT_GE(n, 0);
    sent += static_cast<size_t>(n);
  }
  EXPECT_TRUE(sawPause);
  EXPECT_TRUE(sawResume);
  EXPECT_GE(sentAtPause, 50000u);
  // The slow reader held the writer back, so the pause came in the middle.
  EXPECT_LT(sentAtPause, data.size());
  line.close();

  EXPECT_EQ(sim.wait(), 0);
  const std::string recorded = readBytes((dir / "rec.bin").string());
  ASSERT_EQ(recorded.size(), data.size());
  EXPECT_TRUE(recorded == data) << "the recorded bytes differ from those sent";
}

// The NC streams a program; the PC pauses it with DC3 and resumes it with DC1.
TEST_F(NcSimE2e, StreamStopsOnDc3AndGoesOnAfterDc1) {
  TempDir dir;
  const std::string data = pattern(1 << 20);
  {
    std::ofstream f(dir / "program.bin", std::ios::binary);
    f << data;
  }
  NcSim sim;
  ASSERT_TRUE(sim.start({"--timeout", "10000", "--port-file", (dir / "port").string(), "expect:1",
                         "stream:" + (dir / "program.bin").string(), "wait-close"}));
  const std::string port = sim.portPath();
  ASSERT_FALSE(port.empty());
  EXPECT_EQ(readBytes((dir / "port").string()), port + "\n");

  TermiosLine line;
  ASSERT_TRUE(line.open(port));
  ASSERT_TRUE(line.applySettings(LineSettings{}));
  const int fd = line.nativeHandle();
  const uint8_t dc1 = kDc1, dc3 = kDc3;
  ASSERT_EQ(line.write(&dc1, 1), 1);  // the start

  std::string got;
  auto receive = [&](size_t upTo, int quietMs) {
    uint8_t buf[4096];
    while (got.size() < upTo && waitFor(fd, POLLIN, quietMs)) {
      const long n = line.read(buf, std::min(sizeof buf, upTo - got.size()));
      ASSERT_GE(n, 0);
      got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
    }
  };
  receive(100000, 5000);
  ASSERT_EQ(got.size(), 100000u);
  ASSERT_EQ(line.write(&dc3, 1), 1);
  // What was under way still comes; then the line goes quiet, well before the end.
  receive(data.size(), 300);
  EXPECT_LT(got.size(), data.size());
  ASSERT_EQ(line.write(&dc1, 1), 1);
  receive(data.size(), 5000);
  ASSERT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data) << "the received bytes differ from the program";
  line.close();
  EXPECT_EQ(sim.wait(), 0);
}

// With a write rate the NC sends no faster than its line: a program of 1,200 bytes at 2,000 bytes a
// second takes more than half a second to arrive, complete and in order.
TEST_F(NcSimE2e, WriteRateHoldsTheNcToItsLineSpeed) {
  TempDir dir;
  const std::string data = pattern(1200);
  {
    std::ofstream f(dir / "program.bin", std::ios::binary);
    f << data;
  }
  NcSim sim;
  ASSERT_TRUE(sim.start({"--timeout", "10000", "wait-open", "write-rate:2000", "sendfile:" + (dir / "program.bin").string(),
                         "wait-close"}));
  TermiosLine line;
  ASSERT_TRUE(line.open(sim.portPath()));
  ASSERT_TRUE(line.applySettings(LineSettings{}));
  const auto start = std::chrono::steady_clock::now();
  std::string got;
  uint8_t buf[4096];
  while (got.size() < data.size() && waitFor(line.nativeHandle(), POLLIN, 5000)) {
    const long n = line.read(buf, sizeof buf);
    ASSERT_GE(n, 0);
    got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  }
  const auto took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(got.size(), data.size());
  EXPECT_TRUE(got == data);
  EXPECT_GE(took, std::chrono::milliseconds(500));
  line.close();
  EXPECT_EQ(sim.wait(), 0);
}

TEST_F(NcSimE2e, ScriptFileSendsControlCodesInOrder) {
  TempDir dir;
  {
    std::ofstream f(dir / "script.txt");
    f << "# the NC sends a short program once the PC has the port\n"
         "wait-open\n"
         "send:%\\nO1 (A B)\\r\\n\n"
         "\n"
         "sendhex:11 93\n"
         "cancel\n"
         "end\n"
         "wait-close\n";
  }
  NcSim sim;
  ASSERT_TRUE(sim.start({"--timeout", "10000", "--script", (dir / "script.txt").string()}));
  TermiosLine line;
  ASSERT_TRUE(line.open(sim.portPath()));
  ASSERT_TRUE(line.applySettings(LineSettings{}));
  const std::string expected = "%\nO1 (A B)\r\n\x11\x93\x18\x14";
  std::string got;
  uint8_t buf[64];
  while (got.size() < expected.size() && waitFor(line.nativeHandle(), POLLIN, 5000)) {
    const long n = line.read(buf, sizeof buf);
    ASSERT_GE(n, 0);
    got.append(reinterpret_cast<char*>(buf), static_cast<size_t>(n));
  }
  EXPECT_EQ(got, expected);
  line.close();
  EXPECT_EQ(sim.wait(), 0);
}

TEST_F(NcSimE2e, BadStepIsAUsageError) {
  NcSim sim;
  ASSERT_TRUE(sim.start({"sleep:abc"}));
  EXPECT_EQ(sim.wait(), 1);
  NcSim help;
  ASSERT_TRUE(help.start({"--help"}));
  EXPECT_EQ(help.wait(), 0);
}
