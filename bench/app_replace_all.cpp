// Replace all of about a million occurrences in a ~100 MB NC text through the window's replace
// dialog, beside the bare QScintilla set-text of the same text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <Qsci/qsciscintilla.h>

#include <string>

#include "app/main_form.h"
#include "editor/find_replace.h"
#include "editor/qt/find_dialogs.h"
#include "editor/qt/nc_editor.h"

namespace {
// 48,000 programs of 50 lines, about 100 MB; every other block holds "G01" or "g01", 1.18 million
// in all.
const std::string& ncText() {
  static std::string text = [] {
    std::string body;
    for (int i = 1; i < 50; ++i) {
      const char* motion = i % 2 == 0 ? "G00" : i % 4 == 1 ? "G01" : "g01";
      body += "N" + std::to_string(i * 10) + " " + motion + " X" + std::to_string(i * 37 % 997) + ".125 Y-" +
              std::to_string(i * 13 % 313) + ".5 Z-2.0 S1000 F1200\r\n";
    }
    std::string t;
    t.reserve(48'000 * (body.size() + 20));
    for (int program = 0; program < 48'000; ++program) t += "O" + std::to_string(program % 10000) + "(MAIN)\r\n" + body;
    return t;
  }();
  return text;
}

void BM_ReplaceAll(benchmark::State& state) {
  TMainForm form;
  form.ReplaceDialog1->setFindText("G01");
  form.ReplaceDialog1->setReplaceText("G02");
  for (auto _ : state) {
    state.PauseTiming();
    form.RichEdit1->setTextUtf8(ncText());
    state.ResumeTiming();
    form.ReplaceDialog1Replace(true);
  }
  if (form.RichEdit1->textView().find("G01") != std::string_view::npos) state.SkipWithError("not all replaced");
  state.counters["hits"] = 48'000 * 25;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ncText().size()));
  state.counters["MB"] = static_cast<double>(ncText().size()) / 1e6;
}

// The pass over the text alone, without the editor.
void BM_ReplaceAllPass(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(replaceAllOccurrences(ncText(), "G01", "G02"));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ncText().size()));
}

void BM_BareSetText(benchmark::State& state) {
  QsciScintilla editor;
  editor.setUtf8(true);
  for (auto _ : state) {
    editor.SendScintilla(QsciScintilla::SCI_CLEARALL);
    editor.SendScintilla(QsciScintilla::SCI_SETTEXT, ncText().c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ncText().size()));
}

BENCHMARK(BM_ReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReplaceAllPass)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareSetText)->Unit(benchmark::kMillisecond)->Iterations(3);
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TESVOV3_PROMPTS", "no");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
