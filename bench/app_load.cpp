// Opening a ~100 MB NC text into the editor, beside the bare QScintilla set-text of the same text.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <Qsci/qsciscintilla.h>

#include <cstdio>
#include <string>

#include "app/main_form.h"
#include "nc_bench_text.h"
#include "editor/qt/nc_editor.h"
#include "util/cp932.h"

namespace {
// Built on the first call and kept for the whole process, so every benchmark here shares one copy
// of the text and pays for generating it only once.
const std::string& ncText() {
  static std::string text = makeNcBenchText();
  return text;
}

const std::string& ncFile() {
  // The lambda runs once, on the first call, and writes the text to disk; main removes the file
  // after all benchmarks have run.
  static std::string path = [] {
    std::string p = "/tmp/tesvo_bench_load.nc";
    writeBenchFile(p, ncText());
    return p;
  }();
  return path;
}

// About 100 MB that the whole-file reading rejects: it starts with a NUL byte, holds a few more,
// and has a line feed only every 4,000 bytes or so, so the line-by-line reading takes it piece by piece.
const std::string& nulFile() {
  static std::string path = [] {
    std::string t;
    t.reserve(105'000'000);
    t += '\0';
    char word[32];
    // Each word adds a CRLF after every 200th word and a NUL after every 5,000th, so one NUL falls
    // in every 25 lines.
    for (int i = 0; t.size() < 100'000'000; ++i) {
      std::snprintf(word, sizeof word, "N%05dG01X%d.Y%d.", i % 100000, i % 997, i % 313);
      t += word;
      if (i % 200 == 199) t += "\r\n";
      if (i % 5000 == 4999) t += '\0';
    }
    std::string p = "/tmp/tesvo_bench_load_nul.nc";
    writeBenchFile(p, t);
    return p;
  }();
  return path;
}

// The first ~1 MB of the text, for the open of a small program.
const std::string& smallFile() {
  static std::string path = [] {
    const std::string& t = ncText();
    std::string p = "/tmp/tesvo_bench_load_small.nc";
    // The cut ends at the first CRLF at or after byte 1,000,000, plus 2, so the small file ends on
    // a whole line.
    writeBenchFile(p, t.substr(0, t.find("\r\n", 1'000'000) + 2));
    return p;
  }();
  return path;
}

void BM_OpenSmallIntoEditor(benchmark::State& state) {
  TMainForm form;
  // The form is built outside the loop, so only LoadTextFile is timed, and each iteration opens
  // into the same editor.
  for (auto _ : state) benchmark::DoNotOptimize(form.LoadTextFile(form.RichEdit1, smallFile(), true));
}

void BM_BareSetTextSmall(benchmark::State& state) {
  QsciScintilla editor;
  editor.setUtf8(true);
  const std::string& t = ncText();
  // The text is converted once, outside the loop, with the same cut as smallFile, so the loop
  // times only the clear and the set-text and can be compared with BM_OpenSmallIntoEditor.
  std::string utf8 = cp932::toUtf8(std::string_view(t).substr(0, t.find("\r\n", 1'000'000) + 2));
  for (auto _ : state) {
    // Each set-text starts from an empty document.
    editor.SendScintilla(QsciScintilla::SCI_CLEARALL);
    editor.SendScintilla(QsciScintilla::SCI_SETTEXT, utf8.c_str());
  }
}

void BM_OpenLineByLine(benchmark::State& state) {
  qputenv("TESVOV3_PROMPTS", "yes");   // the format question is answered Yes
  TMainForm form;
  int64_t bytes = 0;
  for (auto _ : state) {
    double size = form.LoadTextFile(form.RichEdit1, nulFile(), true);
    // The byte rate uses the size returned by the last open.
    bytes = static_cast<int64_t>(size);
    benchmark::DoNotOptimize(size);
  }
  // This restores the value main set, so the benchmarks that follow get no format question.
  qputenv("TESVOV3_PROMPTS", "no");
  state.SetBytesProcessed(state.iterations() * bytes);
}

void BM_OpenIntoEditor(benchmark::State& state) {
  TMainForm form;
  for (auto _ : state) {
    double size = form.LoadTextFile(form.RichEdit1, ncFile(), true);
    benchmark::DoNotOptimize(size);
  }
  // The rate is counted in bytes of the CP932 file, not of its UTF-8 form.
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ncText().size()));
}

void BM_BareSetText(benchmark::State& state) {
  QsciScintilla editor;
  editor.setUtf8(true);
  std::string utf8 = cp932::toUtf8(ncText());
  for (auto _ : state) {
    editor.SendScintilla(QsciScintilla::SCI_CLEARALL);
    editor.SendScintilla(QsciScintilla::SCI_SETTEXT, utf8.c_str());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(ncText().size()));
}

// Each iteration of the large benchmarks handles about 100 MB, so their iteration counts are fixed
// at 3; the small ones let the library choose.
BENCHMARK(BM_OpenIntoEditor)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_BareSetText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenLineByLine)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenSmallIntoEditor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareSetTextSmall)->Unit(benchmark::kMillisecond);
}  // namespace

int main(int argc, char** argv) {
  // These are set before QApplication is created, so no display is needed and prompts are not
  // answered Yes.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TESVOV3_PROMPTS", "no");
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::remove(ncFile().c_str());
  std::remove(nulFile().c_str());
  std::remove(smallFile().c_str());
  return 0;
}
namespace {
// This times the CP932-to-UTF-8 decode alone, the part that BM_BareSetText leaves out of its loop.
void BM_Decode(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(cp932::toUtf8(ncText()));
}
// The same set-text as BM_BareSetText, but through NcEditor's own clear and set calls.
void BM_NcEditorSetText(benchmark::State& state) {
  NcEditor editor;
  std::string utf8 = cp932::toUtf8(ncText());
  for (auto _ : state) {
    editor.clearText();
    editor.setTextUtf8(utf8);
  }
}
// Registration happens at static initialisation, so these two benchmarks run with the rest even
// though they are declared after main.
BENCHMARK(BM_Decode)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NcEditorSetText)->Unit(benchmark::kMillisecond)->Iterations(3);
}
