// The main window's editor on large texts, driven as a user would: a key typed, the caret moved and
// a line selected near the start and near the end of a ~100 MB program, each until it is painted;
// then a ~100 MB program without line ends: its open beside the plain one, the CPU its focused window
// uses while idle, and a key typed at the end of its line. Run by hand; the figures go to the
// standard output.
//
//   bench_app_editor_keys [--long-mb N] [--skip-plain] [--skip-long] [--x11]
#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "editor/qt/nc_editor.h"
#include "nc_bench_text.h"

namespace {

double cpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) / 1e9;
}

// Runs the event loop for a while, as an idle window would.
void idle(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

void paintNow() {
  QApplication::processEvents();
  QApplication::processEvents();
}

void key(QWidget* w, int k, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {}) {
  QKeyEvent press(QEvent::KeyPress, k, mods, text);
  QApplication::sendEvent(w, &press);
  QKeyEvent release(QEvent::KeyRelease, k, mods, text);
  QApplication::sendEvent(w, &release);
}

// Milliseconds of one action until it is painted: the median and the slowest of a few.
template <typename Action>
void measure(const char* what, Action action) {
  std::vector<double> ms;
  for (int i = 0; i < 7; ++i) {
    QElapsedTimer t;
    t.start();
    action();
    paintNow();
    ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
  }
  std::sort(ms.begin(), ms.end());
  std::printf("  %-34s median %8.2f ms, slowest %8.2f ms\n", what, ms[ms.size() / 2], ms.back());
}

double openMs(TMainForm& form, const std::string& path) {
  QElapsedTimer t;
  t.start();
  form.LoadTextFile(form.RichEdit1, path, true);
  paintNow();
  return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

void showFocused(TMainForm& form) {
  form.resize(1000, 700);
  form.show();
  form.activateWindow();
  form.RichEdit1->setFocus();
  idle(300);
}

void typingAt(TMainForm& form, long pos, const char* where) {
  NcEditor* ed = form.RichEdit1;
  ed->setCaretPos(pos);
  paintNow();
  std::printf("%s (line %d of %d):\n", where, ed->lineOfPos(pos) + 1, ed->lineCountAll());
  measure("key typed", [&] { key(ed, Qt::Key_A, Qt::NoModifier, QStringLiteral("A")); });
  bool down = true;
  measure("caret moved a line", [&] {
    key(ed, down ? Qt::Key_Down : Qt::Key_Up);
    down = !down;
  });
  measure("line selected (Home, Shift+Down)", [&] {
    key(ed, Qt::Key_Home);
    key(ed, Qt::Key_Down, Qt::ShiftModifier);
  });
}

std::string longLineFile(int mb) {
  std::string t;
  t.reserve(static_cast<size_t>(mb) * 1'000'000 + 64);
  char word[40];
  for (int i = 0; t.size() < static_cast<size_t>(mb) * 1'000'000; ++i) {
    std::snprintf(word, sizeof word, "N%05dG01X%d.Y%d.", i % 100000, i % 997, i % 313);
    t += word;
  }
  const std::string path = "/tmp/tesvo_bench_keys_long.nc";
  writeBenchFile(path, t);
  return path;
}

}  // namespace

int main(int argc, char** argv) {
  int longMb = 100;
  bool plain = true, longLine = true, x11 = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--long-mb" && i + 1 < argc) longMb = std::atoi(argv[++i]);
    else if (a == "--skip-plain") plain = false;
    else if (a == "--skip-long") longLine = false;
    else if (a == "--x11") x11 = true;
  }
  if (!x11) qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("TESVOV3_PROMPTS", "no");
  QApplication app(argc, argv);

  const std::string plainPath = "/tmp/tesvo_bench_keys.nc";
  writeBenchFile(plainPath, makeNcBenchText());
  double plainOpen = 0;
  {
    TMainForm form;
    showFocused(form);
    plainOpen = openMs(form, plainPath);
    std::printf("plain ~100 MB program: open %.0f ms\n", plainOpen);
    if (plain) {
      const long length = form.RichEdit1->SendScintilla(QsciScintillaBase::SCI_GETLENGTH);
      typingAt(form, form.RichEdit1->lineStartPos(20), "near the start");
      typingAt(form, form.RichEdit1->lineStartPos(form.RichEdit1->lineOfPos(length) - 20), "near the end");
    }
  }
  std::remove(plainPath.c_str());

  if (longLine) {
    const std::string path = longLineFile(longMb);
    TMainForm form;
    showFocused(form);
    const double cpu0 = cpuSeconds();
    const double open = openMs(form, path);
    std::printf("one line of %d MB: open %.0f ms (%.2f x the plain program), CPU %.1f s\n", longMb, open,
                open / plainOpen, cpuSeconds() - cpu0);
    idle(2000);   // whatever the open left to do
    const double idle0 = cpuSeconds();
    idle(10000);
    std::printf("  focused idle window: %.2f%% of a core\n", 100.0 * (cpuSeconds() - idle0) / 10.0);
    NcEditor* ed = form.RichEdit1;
    ed->setCaretPos(ed->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
    paintNow();
    measure("key typed at the end of the line", [&] { key(ed, Qt::Key_A, Qt::NoModifier, QStringLiteral("A")); });
    std::remove(path.c_str());
  }
  return 0;
}
