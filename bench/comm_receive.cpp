// The receive of a program of about 10 MB on the test line: the CPU time that the procedure spends
// per received byte (reading, decoding, line assembly with blank insertion, flow control, the
// appends to the target), and how much of the program it keeps at a time (one chunk of 1,000
// lines, whatever the program's size).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>

#include "comm/byte_codec.h"
#include "comm/comm_engine.h"
#include "comm/fake_line.h"
#include "comm/fake_transfer_host.h"
#include "comm/receive_procedure.h"

namespace {

// Holds nothing: counts what the editor would show and the most it would hold at once.
class CountingView : public ReceiveView {
 public:
  void stopProgramScan() override {}
  void appendReceivedLine(const std::string& line) override {
    ++held;
    heldBytes += line.size() + 2;
    peakLines = std::max(peakLines, held);
    peakBytes = std::max(peakBytes, heldBytes);
  }
  void clearReceivedLines() override { held = heldBytes = 0; }
  void showTitle(int, const std::string&, const std::string&) override {}
  void newDocument() override {}
  void keepUnsavedLines(const std::string&) override {}

  size_t held = 0, heldBytes = 0, peakLines = 0, peakBytes = 0;
};

// About `megabytes` MB of ISO tape: lines such as "N00001G01X123.456Y-78.9Z0.5F1200." that the
// receive stores with a blank before each word.
std::string IsoProgram(int megabytes) {
  std::string text = "%\nO1234\n";
  char line[96];
  for (int n = 1; text.size() < static_cast<size_t>(megabytes) * 1'000'000; ++n) {
    std::snprintf(line, sizeof line, "N%05dG01X%d.%03dY-%d.9Z0.5F1200.\n", n % 100000, n % 500,
                  n % 1000, n % 300);
    text += line;
  }
  text += "%\n";
  for (char& c : text) c = static_cast<char>(codec::IsoEncode(static_cast<uint8_t>(c)));
  return text;
}

void BM_ReceiveProgram(benchmark::State& st) {
  char tmpl[] = "/tmp/tesvo_bench_receive_XXXXXX";
  if (mkdtemp(tmpl) == nullptr) {
    st.SkipWithError("no temporary folder");
    return;
  }
  const std::string dir = tmpl;
  setenv("TESVOV3_HOME", dir.c_str(), 1);
  const std::string wire = IsoProgram(static_cast<int>(st.range(0)));

  TCommSetting set;
  set.ReadPort = "COM1";
  set.ReadCode = 0;
  set.ReadSpaces = 0;
  set.ReadPercent = 2;
  TOptionValues options;

  size_t peakChunk = 0, peakLines = 0, peakHeldBytes = 0, stored = 0;
  int appends = 0;
  bool normal = true;
  for (auto _ : st) {
    FakeLine line;
    FakeTransferHost host;
    TTransferState state;
    TCommEngine engine(line, host, state);
    CountingView view;
    TReceiveProcedure procedure(engine, view);
    line.setClock([&host] { return host.clockMs; });
    line.setRecordWrites(false);
    host.recordPanelLog = false;
    line.queueIncomingAt(1, wire);
    state.TransferFile = dir + "/received.nc";
    ReceiveResult r = procedure.ReceiveData(set, 1, options);
    normal = normal && r.Ending == ReceiveEnding::Normal && r.Cause == ReceiveCause::NcPercent;
    peakChunk = std::max(peakChunk, procedure.PeakChunkBytes());
    appends = procedure.ChunkAppends();
    peakLines = std::max(peakLines, view.peakLines);
    peakHeldBytes = std::max(peakHeldBytes, view.peakBytes);
    stored = std::filesystem::file_size(state.TransferFile);
  }
  if (!normal) st.SkipWithError("the receive did not end on the NC's %");

  const double bytes = static_cast<double>(wire.size());
  st.SetBytesProcessed(st.iterations() * static_cast<int64_t>(wire.size()));
  // CPU seconds per received byte (shown as, say, "60n" for 60 ns).
  st.counters["cpu_per_byte"] =
      benchmark::Counter(bytes, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  st.counters["program_MB"] = bytes / 1e6;
  st.counters["stored_MB"] = static_cast<double>(stored) / 1e6;
  st.counters["chunk_appends"] = appends;
  st.counters["peak_chunk_kB"] = static_cast<double>(peakChunk) / 1e3;
  st.counters["peak_editor_lines"] = static_cast<double>(peakLines);
  st.counters["peak_editor_kB"] = static_cast<double>(peakHeldBytes) / 1e3;

  unsetenv("TESVOV3_HOME");
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}

// 10 MB is the program asked for; 1 MB shows that the memory kept does not grow with the program.
BENCHMARK(BM_ReceiveProgram)->Arg(10)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
