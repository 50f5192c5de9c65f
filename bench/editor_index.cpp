// The program-number index on a text of about 100 MB (2.4 million lines, a program every 50 lines):
// a full extraction beside a plain line scan of the same bytes, and the rescan after one typed
// character near the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "editor/program_index.h"

namespace {

constexpr int kLines = 2'400'000;
// 2,400,000 lines with a program every 50 lines give the 48,000 items that the extraction
// benchmarks check for.
constexpr int kProgramEvery = 50;

// Without headers, the line at each multiple of 50 falls through to the default motion line, so
// the text contains no "O" program start at all.
std::string makeText(bool withHeaders) {
  std::string s;
  s.reserve(static_cast<std::size_t>(kLines) * 44);
  unsigned seed = 12345;
  auto next = [&seed](unsigned n) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % n;
  };
  char line[96];
  for (int i = 0; i < kLines; ++i) {
    const int program = i / kProgramEvery;
    int n = 0;
    if (i % kProgramEvery == 0 && withHeaders) {
      n = std::snprintf(line, sizeof line, "O%04d(PROGRAM %d POCKET ROUGHING)", program % 10000, program);
    } else {
      switch (i % kProgramEvery) {
        case 1: n = std::snprintf(line, sizeof line, "(TOOL %u FLAT END MILL D10)", next(30)); break;
        case 2: n = std::snprintf(line, sizeof line, "G90G54G00X0.Y0.S%uM03", 1000 + next(8000)); break;
        case 3: n = std::snprintf(line, sizeof line, "G43H%uZ100.M08", next(30)); break;
        case kProgramEvery - 2: n = std::snprintf(line, sizeof line, "G91G28Z0.M09"); break;
        case kProgramEvery - 1: n = std::snprintf(line, sizeof line, "M99"); break;
        default:
          n = std::snprintf(line, sizeof line, "N%05uG01X%u.%04uY-%u.%04uZ-%u.%04uF%u", i % 100000,
                            100 + next(400), next(10000), 100 + next(400), next(10000), 10 + next(40),
                            next(10000), 1000 + next(2000));
      }
    }
    s.append(line, static_cast<std::size_t>(n));
    // No ending follows the last line: the text holds kLines lines but only kLines - 1 CR LF
    // pairs.
    if (i + 1 < kLines) s += "\r\n";
  }
  return s;
}

const std::string& text() {
  static const std::string t = makeText(true);
  return t;
}

// The baseline is a bare newline count with memchr. It starts at 1 because the last line has no
// ending, so it ends at kLines.
void BM_MemchrLineScan(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    const char* p = t.data();
    const char* end = p + t.size();
    int lines = 1;
    while (const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p))) {
      p = static_cast<const char*>(nl) + 1;
      ++lines;
    }
    benchmark::DoNotOptimize(lines);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
  state.counters["MB"] = static_cast<double>(t.size()) / 1e6;
}
BENCHMARK(BM_MemchrLineScan)->Unit(benchmark::kMillisecond);

void BM_FullExtraction(benchmark::State& state) {
  const std::string& t = text();
  // The line table is built once, outside the loop, so only the scan is timed;
  // BM_LineTableOfTheText measures the table on its own.
  BufferLines lines(t);  // the editor keeps its own line table
  ScanRequest request;
  request.automatic = false;
  for (auto _ : state) {
    // A fresh index in each iteration forces a full extraction rather than a rescan.
    TProgramIndex index;
    ScanOutcome out = index.scan(lines, request);
    benchmark::DoNotOptimize(out);
    if (index.size() != kLines / kProgramEvery) state.SkipWithError("wrong item count");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_FullExtraction)->Unit(benchmark::kMillisecond);

void BM_RescanAfterTypedCharacterNearTheEnd(benchmark::State& state) {
  // The text is copied because the loop writes into it. The line table points into this copy, so
  // in-place edits leave it valid.
  std::string t = text();
  BufferLines lines(t);
  TProgramIndex index;
  // A full scan before the loop gives the index its complete state, so the loop times only the
  // rescans from the changed line.
  index.scan(lines, ScanRequest{});
  const int changedLine = lines.lineCount() - 120;
  const std::size_t at = lines.line(changedLine).data() - t.data() + 1;
  for (auto _ : state) {
    // A character typed over in place: the line count stays, the line table stays valid.
    t[at] = t[at] == 'G' ? 'H' : 'G';
    ScanRequest request;
    request.firstChangedLine = changedLine;
    ScanOutcome out = index.scan(lines, request);
    benchmark::DoNotOptimize(out);
    if (index.size() != kLines / kProgramEvery) state.SkipWithError("wrong item count");
  }
}
BENCHMARK(BM_RescanAfterTypedCharacterNearTheEnd)->Unit(benchmark::kMicrosecond);

// With no header anywhere, hasHeaderStart cannot stop early and must read all of about 100 MB,
// which is the worst case of the check.
void BM_HeaderStartCheckWithoutAnyStart(benchmark::State& state) {
  static const std::string t = makeText(false);
  for (auto _ : state) {
    bool found = hasHeaderStart(t);
    benchmark::DoNotOptimize(found);
    if (found) state.SkipWithError("unexpected program start");
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(t.size()));
}
BENCHMARK(BM_HeaderStartCheckWithoutAnyStart)->Unit(benchmark::kMillisecond);

void BM_LineTableOfTheText(benchmark::State& state) {
  const std::string& t = text();
  for (auto _ : state) {
    BufferLines lines(t);
    benchmark::DoNotOptimize(lines.lineCount());
  }
}
BENCHMARK(BM_LineTableOfTheText)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
