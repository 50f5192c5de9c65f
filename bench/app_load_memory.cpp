// The memory of opening a ~100 MB CP932 NC program: the peak resident size during the open against
// the resident size once the program is shown, in a process that has done nothing else yet. Run by
// hand; the figures go to the standard output.
#include <QApplication>
#include <QElapsedTimer>
#include <QThread>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "app/main_form.h"
#include "editor/qt/nc_editor.h"
#include "nc_bench_text.h"

namespace {
// A "Vm...:" line of /proc/self/status in kB.
long statusKb(const char* key) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string prefix = std::string(key) + ":";
  while (std::getline(in, line))
    if (line.compare(0, prefix.size(), prefix) == 0) return std::stol(line.substr(prefix.size()));
  return -1;
}

void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

void settle(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) {
    QApplication::processEvents(QEventLoop::AllEvents, 50);
    QThread::msleep(10);
  }
}
}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TESVOV3_PROMPTS", "no");
  const std::string path = "/tmp/tesvo_bench_load_memory_" + std::to_string(::getpid()) + ".nc";
  size_t bytes = 0;
  {
    // The text is written and freed before anything is measured.
    std::string text = makeNcBenchText();
    bytes = text.size();
    writeBenchFile(path, text);
  }
  QApplication app(argc, argv);
  auto* form = new TMainForm;
  form->show();
  settle(500);
  const long before = statusKb("VmRSS");
  resetPeak();
  QElapsedTimer timer;
  timer.start();
  form->LoadTextFile(form->RichEdit1, path, true);
  const qint64 openMs = timer.elapsed();
  const long peakOpen = statusKb("VmHWM");
  const long afterOpen = statusKb("VmRSS");
  resetPeak();   // what the window does afterwards is told apart
  settle(3000);   // the window paints and the program index is built
  const long shown = statusKb("VmRSS");
  const long peakShow = statusKb("VmHWM");
  std::remove(path.c_str());

  std::printf("file                 %zu bytes, %d characters in the editor\n", bytes, form->RichEdit1->length());
  std::printf("open                 %lld ms\n", static_cast<long long>(openMs));
  std::printf("VmRSS before open    %ld MB\n", before / 1024);
  std::printf("VmHWM during open    %ld MB\n", peakOpen / 1024);
  std::printf("VmRSS after open     %ld MB\n", afterOpen / 1024);
  std::printf("VmHWM while shown    %ld MB (painting, program index)\n", peakShow / 1024);
  std::printf("VmRSS once shown     %ld MB\n", shown / 1024);
  std::printf("open peak / shown    %.2f\n", static_cast<double>(peakOpen) / static_cast<double>(shown));
  std::fflush(stdout);
  delete form;
  return 0;
}
