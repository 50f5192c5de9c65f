#pragma once
// Shared pieces of the receive tests: a fake window for the receive, byte-stream encoders that play
// the NC, and a fixture that runs TReceiveProcedure on the fake line in a temporary program folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "comm/byte_codec.h"
#include "comm/comm_log.h"
#include "comm/receive_host.h"
#include "comm/receive_procedure.h"
#include "comm/receive_setup.h"
#include "engine_test_support.h"
#include "util/atomic_file.h"

class FakeReceiveView : public ReceiveView {
 public:
  void stopProgramScan() override { ++scanStops; }
  void appendReceivedLine(const std::string& line) override { lines.push_back(line); }
  void clearReceivedLines() override {
    linesAtClear.push_back(static_cast<int>(lines.size()));
    if (onClear) onClear();
    lines.clear();
  }
  void showTitle(int mode, const std::string& file, const std::string& fileNameOnly) override {
    titleMode = mode;
    titleFile = file;
    titleOption = fileNameOnly;
    ++titles;
  }
  void newDocument() override { ++newDocuments; }
  void keepUnsavedLines(const std::string& text) override {
    unsavedText = text;
    ++unsavedKeeps;
    newDocumentsBeforeKeep = newDocuments;
  }

  int scanStops = 0;
  std::vector<std::string> lines;  // the editor now
  std::vector<int> linesAtClear;   // lines the editor held at each clear
  std::function<void()> onClear;
  int titleMode = 0;
  std::string titleFile;
  std::string titleOption;
  int titles = 0;
  int newDocuments = 0;
  std::string unsavedText;  // what the editor was given to keep after a file error
  int unsavedKeeps = 0;
  int newDocumentsBeforeKeep = -1;
};

// The NC's bytes for a text in each code.
inline std::string IsoBytes(std::string_view text) {
  std::string out;
  for (char c : text) out.push_back(static_cast<char>(codec::IsoEncode(static_cast<uint8_t>(c))));
  return out;
}

inline std::string EiaBytes(std::string_view text) {
  std::string out;
  for (char c : text) {
    uint8_t b = 0;
    if (!codec::EiaEncode(static_cast<uint8_t>(c), b)) {
      ADD_FAILURE() << "EIA cannot code '" << c << "'";
      continue;
    }
    out.push_back(static_cast<char>(b));
  }
  return out;
}

enum class NcCode { Iso, Eia, Raw };

inline std::string NcBytes(NcCode code, std::string_view text) {
  switch (code) {
    case NcCode::Iso: return IsoBytes(text);
    case NcCode::Eia: return EiaBytes(text);
    case NcCode::Raw: return std::string(text);
  }
  return {};
}

inline std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class ReceiveTest : public ::testing::Test {
 protected:
  ReceiveTest() : engine(line, host, state), procedure(engine, view) {
    unsetenv("TESVOV3_PROMPTS");
    char tmpl[] = "/tmp/tesvo_receive_XXXXXX";
    if (mkdtemp(tmpl) == nullptr) ADD_FAILURE() << "no temporary folder";
    dir = tmpl;
    setenv("TESVOV3_HOME", (dir + "/home").c_str(), 1);
    line.setClock([this] { return host.clockMs; });
    host.onProcessMessages = [this](int call) {
      if (onPump) onPump(call);
      // A receive that the test forgot to end stops here instead of hanging.
      if (host.clockMs > kWatchdogMs) state.AbortRequested = true;
    };
    set.ReadPort = "COM4";
    set.ReadPercent = 3;
    state.TransferFile = dir + "/received.nc";
    state.BeginLog(host.wallClock, "  受信\n");
  }
  ~ReceiveTest() override {
    unsetenv("TESVOV3_HOME");
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
  }

  // Plays the NC: the bytes arrive just after the receive has set up the port.
  ReceiveResult Receive(std::string_view bytes, int setNo = 1) {
    line.queueIncomingAt(host.clockMs + 1, bytes);
    return procedure.ReceiveData(set, setNo, options);
  }
  ReceiveResult Receive(NcCode code, std::string_view text, int setNo = 1) {
    return Receive(NcBytes(code, text), setNo);
  }

  std::string Target() const { return ReadWholeFile(state.TransferFile); }
  // The received bytes on disk: while the receive runs they are in its file beside the target.
  size_t BytesOnDisk() const {
    const std::filesystem::path target(state.TransferFile);
    for (const auto& e : std::filesystem::directory_iterator(target.parent_path())) {
      std::string forName;
      if (isOurTempFileName(e.path().filename().string(), nullptr, &forName) && forName == target.filename().string())
        return std::filesystem::file_size(e.path());
    }
    return std::filesystem::exists(target) ? std::filesystem::file_size(target) : 0;
  }
  bool TargetExists() const { return std::filesystem::exists(state.TransferFile); }
  std::vector<std::string> Log() const { return LogTexts(state.LogText, host.wallClock); }
  bool Logged(const std::string& text) const {
    for (const std::string& l : Log())
      if (l == text) return true;
    return false;
  }
  std::string ReceiveLogFile() const { return ReadWholeFile(CommLogPath(kind::Receive)); }
  // The bytes that went to the NC, without the closing DC4 of the ending.
  std::string ControlWritten() const {
    std::string w = line.written();
    if (!w.empty() && w.back() == ctl::DC4) w.pop_back();
    return w;
  }

  static constexpr int64_t kWatchdogMs = 120000;

  InstalledPrompts prompts_;
  FakeLine line;
  FakeTransferHost host;
  TTransferState state;
  TCommEngine engine;
  FakeReceiveView view;
  TReceiveProcedure procedure;
  TCommSetting set;
  TOptionValues options;
  std::function<void(int)> onPump;
  std::string dir;
};
