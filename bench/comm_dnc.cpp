// The DNC send on a text of about 100 MB with about 48,000 programs, whose start program calls a
// sub-program near the end of the text: the target search of one call through the map of the
// program-number index, and the send's CPU cost per byte on the fake line (filters, remainder,
// repeats, display per line, framing and endings included).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "comm/comm_engine.h"
#include "comm/dnc_send.h"
#include "comm/fake_line.h"
#include "comm/fake_transfer_host.h"
#include "editor/text_lines.h"
#include "send_bench_support.h"
#include "util/prompts.h"

namespace {

constexpr int kPrograms = 48000;
constexpr int kCalled = kPrograms - 1;  // near the end of the text

// The program-number index of the lines, as the editor's scan builds it.
void IndexLines(const std::vector<std::string>& lines, TProgramIndex& index) {
  std::string joined;
  for (const std::string& l : lines) joined += l + "\r\n";
  BufferLines view(joined);
  index.scan(view, {false, false, false, -1});
}

struct Text {
  std::vector<std::string> lines;
  TProgramIndex index;
};

// Program 1 calls program kCalled 500 times; every program is about 2,100 bytes.
const Text& BigText() {
  static const std::unique_ptr<Text> text = [] {
    auto t = std::make_unique<Text>();
    const char* const body[] = {
        "N100 G01 X123.456 Y-78.9 Z0.5 F1200. (FINISH)",
        "G02 X10.5 Y20.25 I5. J0 F800.",
        "X-12.345 Y67.891",
        "G00 Z50.",
    };
    t->lines = {"O1(MAIN)", "N1 G90 M98 P" + std::to_string(kCalled) + " L500", "M30"};
    for (int p = 2; p <= kPrograms; ++p) {
      t->lines.push_back("O" + std::to_string(p) + "(PART)");
      for (int i = 0; i < 64; ++i) t->lines.emplace_back(body[i % 4]);
      t->lines.emplace_back("M99");
    }
    IndexLines(t->lines, t->index);
    return t;
  }();
  return *text;
}

struct Fixture {
  YesPrompts prompts;
  FakeLine line;
  FakeTransferHost host;
  TTransferState state;
  TCommEngine engine{line, host, state};
  TSendProcedure send{engine};
  TDncState dnc;
  TDncTargetSearch search;
  TDncSend dncSend{send, dnc, search};
  TCommSetting set;
  TOptionValues options;
  std::string home;

  Fixture() : search(host, state, dnc, BigText().index) {
    char tmpl[] = "/tmp/tesvo_bench_dnc_XXXXXX";
    if (const char* d = mkdtemp(tmpl)) home = d;
    setenv("TESVOV3_HOME", home.c_str(), 1);
    setPromptService(&prompts);
    line.setRecordWrites(false);
    host.recordPanelLog = false;
    host.lines = BigText().lines;
    host.itemCount = static_cast<int>(BigText().index.size());
    UseTypicalSendSet(set);
    send.UseSettings(&options, &set, 1);
    dncSend.ShowDncDialog = [this] {
      dnc.StartLine = 1;
      return true;
    };
  }
  ~Fixture() {
    setPromptService(nullptr);
    unsetenv("TESVOV3_HOME");
    std::error_code ec;
    std::filesystem::remove_all(home, ec);
  }
};

void BM_DncTargetSearch(benchmark::State& st) {
  Fixture f;
  if (f.search.FindDncTarget(2, 1) == 0) {  // the map of the index is built here, once
    st.SkipWithError("the called program was not found");
    return;
  }
  int found = 0;
  for (auto _ : st) {
    f.dnc.CallRest = "N1 G90  P47999 L500";
    found = f.search.FindDncTarget(2, 1);
    benchmark::DoNotOptimize(found);
  }
  if (found == 0) st.SkipWithError("the called program was not found");
  st.counters["programs"] = static_cast<double>(BigText().index.size());
}
BENCHMARK(BM_DncTargetSearch)->Unit(benchmark::kMicrosecond);

// The first search after the index changed also builds the map.
void BM_DncTargetSearchAfterIndexChange(benchmark::State& st) {
  for (auto _ : st) {
    st.PauseTiming();
    auto f = std::make_unique<Fixture>();
    st.ResumeTiming();
    benchmark::DoNotOptimize(f->search.FindDncTarget(2, 1));
    st.PauseTiming();
    f.reset();
    st.ResumeTiming();
  }
}
BENCHMARK(BM_DncTargetSearchAfterIndexChange)->Unit(benchmark::kMillisecond)->Iterations(3);

// A GOTO in a program of 1,000,000 lines: "GOTO 10" on its last line jumps back to N10 below its
// header, and "GOTO 20" on its third line forward to N20 near its end.
struct GotoText {
  std::vector<std::string> lines;
  TProgramIndex index;
  int backLine = 0;     // 1-based line of "GOTO 10"
  int forwardLine = 3;  // 1-based line of "GOTO 20"
};

const GotoText& LongProgram() {
  static const std::unique_ptr<GotoText> text = [] {
    constexpr int kLines = 1'000'000;
    auto t = std::make_unique<GotoText>();
    t->lines.reserve(kLines);
    t->lines = {"O1(LONG)", "N10 G90 G00 X0 Y0", "GOTO 20"};
    while (static_cast<int>(t->lines.size()) < kLines - 2) t->lines.emplace_back("G01 X12.345 Y-6.789 F800.");
    t->lines.emplace_back("N20 M30");
    t->lines.emplace_back("GOTO 10");
    t->backLine = kLines;
    IndexLines(t->lines, t->index);
    return t;
  }();
  return *text;
}

struct GotoFixture {
  FakeTransferHost host;
  TTransferState state;
  TDncState dnc;
  TDncTargetSearch search;
  GotoFixture() : search(host, state, dnc, LongProgram().index) { host.lines = LongProgram().lines; }
};

// Every GOTO of a DNC send after the first one of its program.
void BM_DncGotoSearch(benchmark::State& st) {
  GotoFixture f;
  TDncTargetSearch::TextHold hold(f.search);
  const int from = st.range(0) == 0 ? LongProgram().backLine : LongProgram().forwardLine;
  int found = 0;
  for (auto _ : st) {
    found = f.search.FindDncTarget(from, 1);
    benchmark::DoNotOptimize(found);
  }
  if (found != (st.range(0) == 0 ? 2 : LongProgram().backLine - 1)) st.SkipWithError("wrong GOTO target");
  st.counters["lines"] = static_cast<double>(LongProgram().lines.size());
}
BENCHMARK(BM_DncGotoSearch)->Arg(0)->Arg(1)->ArgName("forward")->Unit(benchmark::kMicrosecond);

// The first GOTO of a program also reads the program's sequence numbers.
void BM_DncGotoSearchFirst(benchmark::State& st) {
  GotoFixture f;
  for (auto _ : st) {
    TDncTargetSearch::TextHold hold(f.search);
    benchmark::DoNotOptimize(f.search.FindDncTarget(LongProgram().backLine, 1));
  }
}
BENCHMARK(BM_DncGotoSearchFirst)->Unit(benchmark::kMillisecond);

void BM_DncSendPerByte(benchmark::State& st) {
  Fixture f;
  uint64_t sent = 0;
  for (auto _ : st) {
    const uint64_t before = f.line.writtenTotal();
    f.state.BeginLog(f.host.now(), "  送信\n");
    f.dncSend.SendDnc();
    if (!f.state.EndedNormally) {
      st.SkipWithError("the DNC send did not end normally");
      break;
    }
    sent += f.line.writtenTotal() - before;
  }
  st.SetBytesProcessed(static_cast<int64_t>(sent));
  st.counters["bytes_per_send"] = static_cast<double>(sent) / static_cast<double>(st.iterations());
  st.counters["cpu_time_per_byte"] =
      benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_DncSendPerByte)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
