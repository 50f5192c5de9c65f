// The real TesvoV3 sending to or receiving from the simulated NC at a line's byte rate: how much of
// one CPU core the program uses meanwhile, and how many bytes a second moved. Run by hand:
//
//   bench_app_transfer [send|receive|dnc] [--seconds N] [--rate BPS] [--x11] [--far] [--long-line MB]
//
// --far (dnc): the start program calls a program at the end of a ~100 MB text, so that the editor's
// caret follows the feed there. --long-line (send, dnc): the program's body is one line of MB
// megabytes.
//
// The program runs offscreen unless --x11 is given; then it uses the DISPLAY of the environment
// (a virtual X display, for instance). nc_sim reads (send) or writes (receive) at the rate; the
// figures cover N seconds once the bytes are flowing. TESVO_APP in the environment names another
// build of the program to measure.
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Child {
  pid_t pid = -1;
  int out = -1;  // its standard output, when captured
};

Child spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env, bool captureOut) {
  int fds[2] = {-1, -1};
  if (captureOut && pipe(fds) != 0) std::exit(2);
  Child c;
  c.pid = fork();
  if (c.pid == 0) {
    if (captureOut) {
      dup2(fds[1], 1);
      close(fds[0]);
      close(fds[1]);
    }
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) dup2(devnull, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  if (captureOut) {
    close(fds[1]);
    c.out = fds[0];
  }
  return c;
}

void stop(Child& c) {
  if (c.pid <= 0) return;
  kill(c.pid, SIGKILL);
  waitpid(c.pid, nullptr, 0);
  if (c.out >= 0) close(c.out);
  c.pid = -1;
}

std::string readLine(int fd) {
  std::string line;
  char ch = 0;
  while (read(fd, &ch, 1) == 1 && ch != '\n') line += ch;
  return line;
}

// User plus system time of a process in clock ticks.
long long cpuTicks(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  long long utime = 0, stime = 0;
  // Fields from the state (3rd) on; utime and stime are the 14th and 15th.
  for (int i = 3; i <= 15 && fields >> f; ++i) {
    if (i == 14) utime = std::stoll(f);
    if (i == 15) stime = std::stoll(f);
  }
  return utime + stime;
}

// Nanoseconds that all threads of a process have run (the first field of each schedstat): exact
// where the clock ticks of the stat file are sampled.
long long runNs(pid_t pid) {
  long long total = 0;
  std::error_code ec;
  for (const auto& task : fs::directory_iterator("/proc/" + std::to_string(pid) + "/task", ec)) {
    std::ifstream in(task.path() / "schedstat");
    long long ns = 0;
    if (in >> ns) total += ns;
  }
  return total;
}

// Bytes a process has read or written through system calls (rchar / wchar of /proc/<pid>/io).
long long ioBytes(pid_t pid, const char* key) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string k;
  long long v = 0;
  while (in >> k >> v)
    if (k == std::string(key) + ":") return v;
  return -1;
}

std::string program(int lines) {
  std::string t = "O1234\r\n";
  char buf[96];
  for (int i = 1; i < lines; ++i) {
    std::snprintf(buf, sizeof buf, "N%05d G01 X%d.%03d Y-%d.5 F1200\r\n", i % 100000, i % 997, i % 1000, i % 313);
    t += buf;
  }
  return t + "M30\r\n";
}

// A start program that calls program 9999 over and over; ~100 MB of other programs; program 9999.
std::string farCall(int bodyLines) {
  std::string t = "O0001(MAIN)\r\nN1 G90 M98 P9999 L9999\r\nM30\r\n";
  t.reserve(105'000'000);
  char buf[96];
  for (int p = 1000; t.size() < 100'000'000; ++p) {
    std::snprintf(buf, sizeof buf, "O%04d(PART)\r\n", 1000 + p % 8000);
    t += buf;
    for (int i = 0; i < 64; ++i) {
      std::snprintf(buf, sizeof buf, "N%05d G01 X%d.%03d Y-%d.5 F1200\r\n", i, p % 997, i, p % 313);
      t += buf;
    }
    t += "M99\r\n";
  }
  std::string body = program(bodyLines);
  body.replace(0, 5, "O9999");
  body.replace(body.size() - 5, 5, "M99\r\n");
  return t + body;
}

// A program whose body is one line of `bytes` bytes.
std::string longLine(size_t bytes) {
  std::string t = "O1234\r\n";
  t.reserve(bytes + 64);
  char word[40];
  for (int i = 0; t.size() < bytes; ++i) {
    std::snprintf(word, sizeof word, "N%05dG01X%d.Y%d.", i % 100000, i % 997, i % 313);
    t += word;
  }
  return t + "\r\nM30\r\n";
}

void writeFile(const fs::path& p, const std::string& bytes) { std::ofstream(p, std::ios::binary) << bytes; }

}  // namespace

int main(int argc, char** argv) {
  std::string mode = "send";
  int seconds = 20;
  int rate = 1745;
  bool x11 = false;
  bool far = false;
  int longLineMb = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--seconds" && i + 1 < argc) seconds = std::atoi(argv[++i]);
    else if (a == "--rate" && i + 1 < argc) rate = std::atoi(argv[++i]);
    else if (a == "--x11") x11 = true;
    else if (a == "--far") far = true;
    else if (a == "--long-line" && i + 1 < argc) longLineMb = std::atoi(argv[++i]);
    else if (a == "send" || a == "receive" || a == "dnc") mode = a;
    else {
      std::fprintf(stderr, "usage: %s [send|receive|dnc] [--seconds N] [--rate BPS] [--x11] [--far] [--long-line MB]\n",
                   argv[0]);
      return 1;
    }
  }
  const bool receive = mode == "receive";

  char tmpl[] = "/tmp/tesvo_bench_transfer_XXXXXX";
  if (!mkdtemp(tmpl)) return 2;
  const fs::path home = tmpl;
  // Long enough to keep the line busy well past the measurement.
  const int lines = rate * (seconds + 30) / 30 + 1000;
  const std::string text = longLineMb > 0             ? longLine(static_cast<size_t>(longLineMb) * 1'000'000)
                           : far && mode == "dnc"     ? farCall(200)
                                                      : program(lines);
  writeFile(home / "a.nc", text);
  writeFile(home / "stream.bin", "%\n" + [&] {
    std::string s;
    for (char c : text)
      if (c != '\r') s += c;
    return s;
  }() + "%\n");

  std::vector<std::string> simArgs = {TESVO_NC_SIM, "--record", (home / "received.bin").string(), "--timeout",
                                      "600000", "wait-open", "sleep:300"};
  if (receive) {
    simArgs.insert(simArgs.end(), {"write-rate:" + std::to_string(rate), "stream:" + (home / "stream.bin").string()});
  } else {
    simArgs.insert(simArgs.end(), {"rate:" + std::to_string(rate), "sendhex:11", "sleep:600000"});
  }
  Child sim = spawn(simArgs, {}, true);
  const std::string port = readLine(sim.out);
  if (port.empty()) {
    std::fprintf(stderr, "nc_sim did not start\n");
    return 2;
  }

  std::string settings;
  if (receive) {
    settings = "[Read1]\r\nPort=" + port + "\r\nSpeed=5\r\nCode=1\r\nSignal=1\r\n";
  } else {
    settings = "[Send1]\r\nPort=" + port + "\r\nSpeed=5\r\nCode=0\r\nSignal=0\r\nStartChar=1\r\nEndChar=0\r\nCRLF_Type=0\r\n";
    if (mode == "dnc") settings += "DNC_Send=1\r\n";
  }
  writeFile(home / "Setting.ini", settings);

  std::vector<std::string> env = {"TESVOV3_HOME=" + home.string(), "TESVOV3_PROMPTS=yes"};
  if (!x11) env.push_back("QT_QPA_PLATFORM=offscreen");
  else env.push_back("QT_QPA_PLATFORM=xcb");
  const std::string arg = receive ? "R=" + (home / "out.nc").string() : "S=" + (home / "a.nc").string();
  const char* appPath = std::getenv("TESVO_APP");  // another build of the program to compare with
  Child app = spawn({appPath && *appPath ? appPath : TESVO_APP, arg, "N=1"}, env, false);

  // The bytes that move: what nc_sim reads from the PC (send) or writes to it (receive).
  auto moved = [&] { return ioBytes(sim.pid, receive ? "wchar" : "rchar"); };
  const long long before = moved();
  for (int waited = 0; moved() < before + rate && waited < 1200; ++waited)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // A second to settle, then the measurement.
  std::this_thread::sleep_for(std::chrono::seconds(1));
  const long long ticks0 = cpuTicks(app.pid);
  const long long ns0 = runNs(app.pid);
  const long long bytes0 = moved();
  const auto t0 = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(seconds));
  const long long ticks1 = cpuTicks(app.pid);
  const long long ns1 = runNs(app.pid);
  const long long bytes1 = moved();
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  int status = 0;
  const bool appAlive = waitpid(app.pid, &status, WNOHANG) == 0;
  stop(app);
  stop(sim);
  fs::remove_all(home);
  if (!appAlive || ticks0 < 0 || ticks1 < 0) {
    std::fprintf(stderr, "TesvoV3 ended before the measurement was over\n");
    return 3;
  }
  const double cpu = 100.0 * static_cast<double>(ticks1 - ticks0) / static_cast<double>(sysconf(_SC_CLK_TCK)) / elapsed;
  const double cpuExact = 100.0 * static_cast<double>(ns1 - ns0) / 1e9 / elapsed;
  const double bps = static_cast<double>(bytes1 - bytes0) / elapsed;
  std::printf("%s%s (%s, %d B/s for %.1f s): CPU %.2f%% of one core (%.2f%% by schedstat), %.0f bytes/s moved "
              "(%.1f%% of the rate)\n",
              mode.c_str(),
              longLineMb > 0 ? (" of a " + std::to_string(longLineMb) + " MB line").c_str()
              : far          ? " from a program at the end of ~100 MB"
                             : "",
              x11 ? "X11" : "offscreen", rate, elapsed, cpu, cpuExact, bps, 100.0 * bps / rate);
  return 0;
}
