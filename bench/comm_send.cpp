// CPU cost of a whole send per byte: a program of about 10 MB sent on the fake line, which never
// pauses and drains at once, with the filters of a typical set (ISO, F decimal point and sequence
// numbers off, comments cut after ";"). Everything the send adds to the byte writer is in it: the
// lines from the host, the filters, the display per line, the framing and the endings.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "comm/comm_engine.h"
#include "comm/fake_line.h"
#include "comm/fake_transfer_host.h"
#include "comm/send_procedure.h"
#include "send_bench_support.h"
#include "util/prompts.h"

namespace {

std::vector<std::string> ProgramLines(size_t bytes) {
  const char* const body[] = {
      "N100 G01 X123.456 Y-78.9 Z0.5 F1200. (FINISH)",
      "G02 X10.5 Y20.25 I5. J0 F800.",
      "X-12.345 Y67.891",
      "M98 P1234 L2 ;CALL",
      "G00 Z50.",
  };
  std::vector<std::string> lines;
  size_t total = 0;
  for (int program = 1; total < bytes; ++program) {
    lines.push_back("O" + std::to_string(1000 + program % 9000) + "(PART)");
    for (int i = 0; i < 400 && total < bytes; ++i) {
      lines.emplace_back(body[i % 5]);
      total += lines.back().size() + 2;
    }
    lines.emplace_back("M30");
    lines.emplace_back("%");
  }
  return lines;
}

void BM_SendWholeText(benchmark::State& st) {
  char tmpl[] = "/tmp/tesvo_bench_send_XXXXXX";
  const char* home = mkdtemp(tmpl);
  if (!home) {
    st.SkipWithError("no temporary folder");
    return;
  }
  setenv("TESVOV3_HOME", home, 1);
  YesPrompts prompts;
  setPromptService(&prompts);

  FakeLine line;
  line.setRecordWrites(false);
  FakeTransferHost host;
  host.recordPanelLog = false;
  host.lines = ProgramLines(10u * 1000 * 1000);
  TTransferState state;
  TCommEngine engine(line, host, state);
  TSendProcedure send(engine);
  TCommSetting set;
  UseTypicalSendSet(set);
  TOptionValues options;
  send.UseSettings(&options, &set, 1);

  uint64_t sent = 0;
  for (auto _ : st) {
    const uint64_t before = line.writtenTotal();
    state.BeginLog(host.now(), "  送信\n");
    send.SendData();
    if (!state.EndedNormally) {
      st.SkipWithError("the send did not end normally");
      break;
    }
    sent += line.writtenTotal() - before;
  }
  st.SetBytesProcessed(static_cast<int64_t>(sent));
  st.counters["bytes_per_send"] = static_cast<double>(sent) / static_cast<double>(st.iterations());
  // CPU seconds per byte written (shown with its SI prefix, e.g. "80ns").
  st.counters["cpu_time_per_byte"] =
      benchmark::Counter(static_cast<double>(sent), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);

  setPromptService(nullptr);
  unsetenv("TESVOV3_HOME");
  std::error_code ec;
  std::filesystem::remove_all(home, ec);
}

BENCHMARK(BM_SendWholeText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace

BENCHMARK_MAIN();
