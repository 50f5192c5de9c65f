// The test line must not be what limits a benchmark of the transfer code: 10 MB through it, byte by
// byte with the queue polls of a byte writer, and in blocks.
#include "comm/fake_line.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr size_t kBytes = 10u << 20;

void BM_FakeLineBytewise(benchmark::State& state) {
  for (auto _ : state) {
    FakeLine line;
    line.open("COM1");
    line.queueIncomingAfterWritten(kBytes / 2, "\x13\x11");
    uint8_t in[4];
    for (size_t i = 0; i < kBytes; ++i) {
      const uint8_t b = static_cast<uint8_t>(i);
      if (line.inQueueCount() > 0) line.read(in, 1);
      line.write(&b, 1);
      benchmark::DoNotOptimize(line.outQueueCount());
    }
    benchmark::DoNotOptimize(line.writtenTotal());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_FakeLineBytewise)->Unit(benchmark::kMillisecond);

void BM_FakeLineBlocks(benchmark::State& state) {
  std::vector<uint8_t> block(4096, 'X');
  for (auto _ : state) {
    FakeLine line;
    line.open("COM1");
    for (size_t done = 0; done < kBytes; done += block.size()) line.write(block.data(), block.size());
    benchmark::DoNotOptimize(line.written().data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBytes));
}
BENCHMARK(BM_FakeLineBlocks)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
