// CPU cost of the byte writer per byte, on a line that never pauses and drains at once: what the
// engine itself adds to every byte of a send (coding, the look at the NC's input, the modem lines,
// the write and the drain check).
#include <benchmark/benchmark.h>

#include <string>

#include "comm/comm_engine.h"
#include "comm/fake_transfer_host.h"

namespace {

// Takes every byte at once; nothing ever waits in either queue.
class IdleLine : public SerialLine {
 public:
  bool open(const std::string&) override { return open_ = true; }
  bool isOpen() const override { return open_; }
  void close() override { open_ = false; }
  LineSettings settings() const override { return settings_; }
  bool applySettings(const LineSettings& s) override {
    settings_ = s;
    return true;
  }
  bool setQueueSizes(int, int) override { return true; }
  bool purge() override { return true; }
  bool modemStatus(ModemStatus& out) override {
    out = {true, true, true};
    return true;
  }
  bool setDtr(bool) override { return true; }
  bool setRts(bool) override { return true; }
  size_t inQueueCount() override { return 0; }
  size_t outQueueCount() override { return 0; }
  long read(uint8_t*, size_t) override { return 0; }
  long write(const uint8_t* buf, size_t n) override {
    for (size_t i = 0; i < n; ++i) sum_ += buf[i];
    return static_cast<long>(n);
  }
  unsigned sum() const { return sum_; }

 private:
  bool open_ = false;
  LineSettings settings_;
  unsigned sum_ = 0;
};

void WriteText(benchmark::State& st, TCodeMode mode) {
  IdleLine line;
  FakeTransferHost host;
  TTransferState state;
  TCommEngine engine(line, host, state);
  TCommSetting set;
  set.SendPort = "COM1";
  TOptionValues options;
  if (!engine.OpenCommPort(kind::Send, set, options)) {
    st.SkipWithError("port set-up failed");
    return;
  }
  state.Kind = kind::Send;
  state.CodeMode = mode;
  const std::string text = "N100 G01 X123.456 Y-78.9 Z0.5 F1200. (FINISH)\n";
  for (auto _ : st) {
    for (char c : text) benchmark::DoNotOptimize(engine.WriteCommByte(static_cast<uint8_t>(c)));
  }
  benchmark::DoNotOptimize(line.sum());
  st.SetItemsProcessed(st.iterations() * static_cast<int64_t>(text.size()));
}

void BM_WriteCommByte_Iso(benchmark::State& st) { WriteText(st, TCodeMode::IsoCode()); }
void BM_WriteCommByte_Eia(benchmark::State& st) { WriteText(st, TCodeMode::EiaCode()); }
void BM_WriteCommByte_Raw(benchmark::State& st) { WriteText(st, TCodeMode::Raw()); }

BENCHMARK(BM_WriteCommByte_Iso);
BENCHMARK(BM_WriteCommByte_Eia);
BENCHMARK(BM_WriteCommByte_Raw);

}  // namespace

BENCHMARK_MAIN();
