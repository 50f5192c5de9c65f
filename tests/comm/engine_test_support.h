#pragma once
// Shared pieces of the engine tests: a prompt service that records, a splitter for log texts and a
// fixture that wires the engine to a fake line and a fake host.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "comm/comm_engine.h"
#include "comm/fake_line.h"
#include "comm/fake_transfer_host.h"
#include "util/cp932.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"

// The program's prompt service while a test runs, answering OK.
class InstalledPrompts : public RecordingPrompts {
 public:
  InstalledPrompts() : RecordingPrompts(IDOK, true) {}
};

// The texts of the log lines (UTF-8, without the date-time prefix and the line feed); a line without
// the expected prefix or line feed comes back marked so that the comparison fails visibly.
inline std::vector<std::string> LogTexts(const std::string& logCp932, const LocalDateTime& t) {
  std::vector<std::string> out;
  const std::string prefix = DateTimeText(t);
  std::string text = cp932::toUtf8(logCp932);
  size_t pos = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
    if (nl == std::string::npos) line = "<no line feed>" + line;
    if (line.compare(0, prefix.size(), prefix) == 0) line.erase(0, prefix.size());
    else line = "<no date>" + line;
    out.push_back(line);
    if (nl == std::string::npos) break;
    pos = nl + 1;
  }
  return out;
}

class EngineTest : public ::testing::Test {
 protected:
  EngineTest() : engine(line, host, state) {
    unsetenv("TESVOV3_PROMPTS");
    line.setClock([this] { return host.clockMs; });
    set.SendPort = "COM3";
    set.ReadPort = "COM4";
  }

  std::vector<std::string> Log() const { return LogTexts(state.LogText, host.wallClock); }

  // Opens the port for a send in the given code mode, with the log emptied afterwards.
  void OpenForSend(TCodeMode mode, int code = 0) {
    state.Kind = kind::Send;
    set.SendCode = code;
    ASSERT_TRUE(engine.OpenCommPort(kind::Send, set, options));
    state.CodeMode = mode;
    state.LogText.clear();
    line.clearWritten();
  }

  InstalledPrompts prompts_;
  FakeLine line;
  FakeTransferHost host;
  TTransferState state;
  TCommEngine engine;
  TCommSetting set;
  TOptionValues options;
};
