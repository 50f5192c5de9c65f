#pragma once
// Shared pieces of the send tests: a send wired to a fake line and a fake host, a prompt service
// that answers by a rule, and the tape codes of expected bytes.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "comm/byte_codec.h"
#include "comm/comm_engine.h"
#include "comm/fake_line.h"
#include "comm/fake_transfer_host.h"
#include "comm/send_procedure.h"
#include "comm/send_progress.h"
#include "engine_test_support.h"
#include "util/cp932.h"
#include "util/prompts.h"

// Answers every prompt with `answer`, or by `rule` when one is set, and keeps what was shown.
class AnsweringPrompts : public PromptService {
 public:
  AnsweringPrompts() { setPromptService(this); }
  ~AnsweringPrompts() override { setPromptService(nullptr); }
  std::vector<Prompt> shown;
  int answer = IDYES;
  std::function<int(const Prompt&)> rule;

 protected:
  int showInteractive(const Prompt& p) override {
    shown.push_back(p);
    return rule ? rule(p) : answer;
  }
};

inline std::string IsoBytes(std::string_view s) {
  std::string out;
  for (char c : s) out += static_cast<char>(codec::IsoEncode(static_cast<uint8_t>(c)));
  return out;
}

inline std::string EiaBytes(std::string_view s) {
  std::string out;
  for (char c : s) {
    uint8_t b = 0;
    if (codec::EiaEncode(static_cast<uint8_t>(c), b)) out += static_cast<char>(b);
  }
  return out;
}

// A whole file's bytes; "" when it cannot be read.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder of its own for the log files, removed afterwards.
class TempHome {
 public:
  TempHome() {
    char tmpl[] = "/tmp/tesvo_send_XXXXXX";
    const char* d = mkdtemp(tmpl);
    dir = d ? d : "/tmp";
    setenv("TESVOV3_HOME", dir.c_str(), 1);
  }
  ~TempHome() {
    unsetenv("TESVOV3_HOME");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }
  std::string dir;
};

class SendTest : public ::testing::Test {
 protected:
  SendTest() : engine(line, host, state), send(engine) {
    unsetenv("TESVOV3_PROMPTS");
    line.setClock([this] { return host.clockMs; });
    set.SendPort = "COM3";
    set.SendCode = 2;         // ASCII: the bytes go out as they are
    set.SendStartSignal = 1;  // the operator confirms the start
    set.SendStartChar = 0;
    set.SendEndChar = 5;      // no end code
    set.SendLineEnd = 0;
    options.NoStartLineEnd = "Y";
    options.Dc3Is93 = "N";
    send.UseSettings(&options, &set, setNo);
    SendProgress.TotalBytes = 0;
    SendProgress.SentBytes = 0;
    SendProgress.LastSample = 0;
    SendProgress.RemainingSeconds = 0;
  }

  void UseSetNo(int n) {
    setNo = n;
    send.UseSettings(&options, &set, setNo);
  }

  // The editor's lines of a text with CR LF line ends (code page 932 bytes).
  void SetText(std::string_view text) {
    host.lines.clear();
    size_t pos = 0;
    for (;;) {
      size_t nl = text.find("\r\n", pos);
      if (nl == std::string_view::npos) {
        host.lines.emplace_back(text.substr(pos));
        break;
      }
      host.lines.emplace_back(text.substr(pos, nl - pos));
      pos = nl + 2;
    }
  }

  // A whole send, as the send button starts it.
  void Send(const ProgramSkipList* excluded = nullptr) {
    state.BeginLog(host.now(), "  送信\n");
    send.SendData(excluded);
  }

  std::vector<std::string> Log() const { return LogTexts(state.LogText, host.wallClock); }
  // The log lines from the first one equal to `from` on.
  std::vector<std::string> LogFrom(const std::string& from) const {
    std::vector<std::string> all = Log();
    for (size_t i = 0; i < all.size(); ++i)
      if (all[i] == from) return std::vector<std::string>(all.begin() + static_cast<long>(i), all.end());
    return {"<missing> " + from};
  }
  // The texts that panel n of the transfer status bar showed, in order.
  std::vector<std::string> Panel(int n) const {
    std::vector<std::string> out;
    for (const auto& [panel, text] : host.panelLog)
      if (panel == n) out.push_back(text);
    return out;
  }
  // The NC pauses after `after` bytes; during the pause its side of the line goes: it hangs up, or
  // (readFails) its reads fail. A wait that never ends is cut short by the operator's abort.
  void LoseTheLineInAPause(uint64_t after, bool readFails) {
    line.queueIncomingAfterWritten(after, "\x13");
    host.onProcessMessages = [this, after, readFails, lost = false](int call) mutable {
      if (!lost && line.writtenTotal() >= after && line.pendingIncoming() == 0) {
        lost = true;
        if (readFails) {
          line.setReadFails(true);
          line.queueIncoming("\x11");
        } else {
          line.setHangUp(true);
        }
      }
      if (call == 5000) state.AbortRequested = true;
    };
  }
  // The NC pauses after `after` bytes; during the pause a modem line goes off, as when the NC is
  // switched off or the cable pulled: CD (cd, with the start on the NC's signal) or DSR (with the
  // DSR option). The line has a handle to wait on. A wait that never ends is cut short by the
  // operator's abort.
  void DropAModemLineInAPause(uint64_t after, bool cd) {
    if (cd) {
      set.SendStartSignal = 0;
      line.queueIncomingAt(host.clockMs + 1, "\x11");
    } else {
      options.UseDsr = "Y";
    }
    line.setWaitHandle(42);
    line.queueIncomingAfterWritten(after, "\x13");
    host.onProcessMessages = [this, after, cd, dropped = false](int call) mutable {
      if (!dropped && line.writtenTotal() >= after && line.pendingIncoming() == 0) {
        dropped = true;
        line.setModem(cd ? ModemStatus{true, true, false} : ModemStatus{true, false, true});
      }
      if (call == 5000) state.AbortRequested = true;
    };
  }
  // The log lines that a modem line going off (cd: CD, else DSR) writes.
  static std::vector<std::string> ModemDropLog(bool cd) {
    if (cd) return {"  回線ﾁｪｯｸ異常の為送信中止", "  ※回線ﾁｪｯｸを行わない:N→Y"};
    return {"  DSR信号OFFの為送信中止", "  ※DSR信号を併用処理を行う:Y→N"};
  }
  // The pause slept on the line's handle, never longer than a look at the lines may wait.
  void ExpectPauseSleptBriefly() const {
    EXPECT_FALSE(host.handleWaits.empty());
    for (const auto& w : host.handleWaits) EXPECT_LE(w.maxMs, 1000);
  }
  std::string AbortLine(int phaseNo) const { return "  送信中止　ｴﾗｰ番号 " + std::to_string(phaseNo); }
  // The last n log lines (all of them when there are fewer).
  std::vector<std::string> LastLogs(size_t n) const {
    std::vector<std::string> all = Log();
    return std::vector<std::string>(all.end() - static_cast<long>(std::min(n, all.size())), all.end());
  }
  std::string LastLog() const {
    std::vector<std::string> all = Log();
    return all.empty() ? std::string() : all.back();
  }

  TempHome home;
  AnsweringPrompts prompts_;
  FakeLine line;
  FakeTransferHost host;
  TTransferState state;
  TCommEngine engine;
  TCommSetting set;
  TOptionValues options;
  int setNo = 1;
  TSendProcedure send;
};
