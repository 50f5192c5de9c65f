// The file-search dialog driven through the main window: a search over a small folder tree, its
// history, a stop, and opening a hit as the document.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QToolButton>
#include <QtTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

#include "app/forms.h"
#include "app/main_form.h"
#include "config/comm_setting.h"
#include "config/ini_file.h"
#include "config/main_ini.h"
#include "editor/qt/nc_editor.h"
#include "editor/file_search.h"
#include "editor/qt/search_files_dialog.h"
#include "editor/qt/search_hit_model.h"
#include "support/recording_prompts.h"

namespace {
// Opens in binary mode so the CRLF line ends reach the file unchanged. The stream is a temporary,
// so it is flushed and closed before the next statement reads the file.
void writeBytes(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}
// Collects the display text of each row of the hit model in row order. The tests compare whole
// lists, so both order and count matter.
QStringList listed(const TSearchFiles* d) {
  QStringList out;
  for (int i = 0; i < d->hitModel()->rowCount(); ++i) out << d->hitModel()->index(i, 0).data().toString();
  return out;
}

// A worker that the kernel holds: it reads a pipe that stays empty until release(), whatever the
// stop flag says, then reports a hit.
struct HeldWorker {
  // fds[0] is the read end and fds[1] the write end. Setting the write end to -1 marks it closed,
  // so a second release() does nothing.
  int fds[2] = {-1, -1};
  // Set by the worker thread and read by the test thread, so it must be atomic.
  std::atomic<bool> ended{false};
  HeldWorker() { QVERIFY(::pipe(fds) == 0); }
  // Releases first so a worker still blocked in read() can finish. It then waits up to 10 s for it
  // before closing the read end the worker was using.
  ~HeldWorker() {
    release();
    QTRY_VERIFY_WITH_TIMEOUT(ended.load(), 10000);
    ::close(fds[0]);
  }
  // Nothing is ever written to the pipe. Closing the write end makes the blocked read() return at
  // end of file, which frees the worker.
  void release() {
    if (fds[1] < 0) return;
    ::close(fds[1]);
    fds[1] = -1;
  }
  // The lambda captures this, so the HeldWorker must outlive the worker thread; the destructor's
  // wait ensures that.
  auto runner() {
    return [this](const filesearch::Request&, filesearch::SearchSink& sink, const std::atomic<bool>&) {
      // This blocks until release() and ignores the stop flag, so the dialog cannot count on the
      // worker ending when stopped.
      char c;
      (void)::read(fds[0], &c, 1);
      // This hit arrives only after release(), so the test can check that a stopped or closed
      // search drops it.
      sink.hit({"/held.nc", 1, "G01"});
      ended = true;
    };
  }
};
}  // namespace

// init() gives each test a fresh home folder and folder tree, and cleanup() detaches the prompt
// recorder.
class FileSearchWindowTest : public QObject {
  Q_OBJECT
  std::unique_ptr<QTemporaryDir> home_;
  std::unique_ptr<QTemporaryDir> tree_;
  // Records prompts instead of showing them; init() sets its answer to IDNO.
  RecordingPrompts prompts_;

  // Tests read the SearchFiles dialog only after this has run. Old prompt records are cleared so
  // each test counts only its own.
  std::unique_ptr<TMainForm> makeForm() {
    auto form = std::make_unique<TMainForm>();
    form->show();
    setPromptService(&prompts_);
    prompts_.shown.clear();
    createForms(form.get());
    return form;
  }
  std::string tree(const char* name = "") const { return tree_->filePath(name).toStdString(); }

  // Shows the dialog without its own event loop, so the test can drive it.
  TSearchFiles* openDialog() {
    // show() rather than a modal run, so the caller keeps control and can click buttons itself.
    SearchFiles->show();
    return SearchFiles;
  }
  // Fills all three inputs and then clicks OK, the same path a user takes.
  void search(TSearchFiles* d, const QString& text, const QString& dir, const QString& masks) {
    d->ComboBoxStr->setEditText(text);
    d->ComboBoxDir->setEditText(dir);
    d->ComboBoxFile->setEditText(masks);
    d->OKBtn->click();
  }

 private slots:
  // Runs before every test. It points TESVOV3_HOME at the per-test home and removes
  // TESVOV3_PROMPTS from the environment.
  void init() {
    home_ = std::make_unique<QTemporaryDir>();
    tree_ = std::make_unique<QTemporaryDir>();
    qputenv("TESVOV3_HOME", home_->path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    prompts_.answer = IDNO;
    std::filesystem::create_directories(tree("sub"));
    writeBytes(tree("O1000.NC"), "O1000\r\nG01X1.\r\nM30\r\n");
    writeBytes(tree("o2000.nc"), "O2000\r\nG00\r\nG01Y2.\r\nG01Z3.\r\n");
    writeBytes(tree("sub/O3(old).NC"), "O3\r\nG01\r\n");
  }
  void cleanup() { setPromptService(nullptr); }

  void searchesTheTreeAndKeepsTheHistory() {
    auto form = makeForm();
    TSearchFiles* d = openDialog();
    QCOMPARE(d->windowTitle(), QString::fromUtf8("ﾌｧｲﾙ検索"));
    QCOMPARE(d->CancelBtn->text(), QString::fromUtf8("戻る"));
    const QString dir = tree_->path();
    // With sub-folders included, all four G01 lines are expected.
    d->CheckBoxSubDir->setChecked(true);
    search(d, "G01", dir, "*.NC");
    // While the search runs, the cancel button reads 中止 and OK is disabled.
    QCOMPARE(d->CancelBtn->text(), QString::fromUtf8("中止"));
    QVERIFY(!d->OKBtn->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(!d->searching(), 30000);
    QCOMPARE(d->CancelBtn->text(), QString::fromUtf8("戻る"));
    QVERIFY(d->OKBtn->isEnabled());
    const QStringList hits = listed(d);
    QCOMPARE(hits, (QStringList{dir + "/O1000.NC(2): G01X1.", dir + "/o2000.nc(3): G01Y2.",
                                dir + "/o2000.nc(4): G01Z3.", dir + "/sub/O3(old).NC(2): G01"}));

    // First hit per file only, and without sub-folders.
    d->CheckBox1->setChecked(true);
    d->CheckBoxSubDir->setChecked(false);
    search(d, "G01", dir, "*.NC");
    QTRY_VERIFY_WITH_TIMEOUT(!d->searching(), 30000);
    QCOMPARE(listed(d), (QStringList{dir + "/O1000.NC(2): G01X1.", dir + "/o2000.nc(3): G01Y2."}));

    // The same text twice is kept once, on top; the INI file holds the history.
    search(d, "M30", dir, "*.NC");
    QTRY_VERIFY_WITH_TIMEOUT(!d->searching(), 30000);
    // G01 was searched twice but is stored once; the newest text, M30, sits at index 0.
    QCOMPARE(d->ComboBoxStr->count(), 2);
    QCOMPARE(d->ComboBoxStr->itemText(0), QString("M30"));
    QCOMPARE(d->ComboBoxStr->itemText(1), QString("G01"));
    // Index 0 of each key in the INI history is the newest entry.
    config::IniFile ini(IniPath);
    QCOMPARE(ini.readString("FILE SEARCH", "FSStr0", ""), std::string("M30"));
    QCOMPARE(ini.readString("FILE SEARCH", "FSStr1", ""), std::string("G01"));
    QCOMPARE(ini.readString("FILE SEARCH", "FSDir0", ""), dir.toStdString());
    QCOMPARE(ini.readString("FILE SEARCH", "FSFile0", ""), std::string("*.NC"));

    // Typed letters of the search text become upper case.
    d->ComboBoxStr->setEditText("");
    // Typed as lowercase; the dialog turns it into G01.
    QTest::keyClicks(d->ComboBoxStr->lineEdit(), "g01");
    QCOMPARE(d->ComboBoxStr->currentText(), QString("G01"));

    // A malformed mask is reported once for the whole search.
    prompts_.shown.clear();
    // The mask is malformed, and prompts_ must record exactly one prompt, not one per file.
    search(d, "G01", dir, "*[.NC");
    QTRY_VERIFY_WITH_TIMEOUT(!d->searching(), 30000);
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(prompts_.shown[0].text, std::string("*[.NC：不適切なﾌｧｲﾙ名です"));

    // Empty inputs start nothing.
    d->ComboBoxStr->setEditText("");
    // With empty search text, OK starts no search.
    d->OKBtn->click();
    QVERIFY(!d->searching());

    d->CancelBtn->click();   // 戻る closes
    QVERIFY(!d->isVisible());
    // Closing with 戻る stores the dialog position in the INI file.
    QVERIFY(config::IniFile(IniPath).valueExists("FileSearchPos", "Left"));
  }

  // The history is written before the dialog opens. FSFile0 is not written, so the mask input
  // stays empty.
  void historyIsLoadedWhenTheDialogOpens() {
    {
      auto form = makeForm();
      config::IniFile ini(IniPath);
      ini.writeString("FILE SEARCH", "FSStr0", "M98");
      ini.writeString("FILE SEARCH", "FSStr1", "G65");
      ini.writeString("FILE SEARCH", "FSDir0", tree_->path().toStdString());
      // Flushed so the dialog reads the entries when it opens.
      QVERIFY(ini.flush());
      TSearchFiles* d = openDialog();
      QCOMPARE(d->ComboBoxStr->currentText(), QString("M98"));
      QCOMPARE(d->ComboBoxStr->count(), 2);
      QCOMPARE(d->ComboBoxDir->currentText(), tree_->path());
      QCOMPARE(d->ComboBoxFile->currentText(), QString());
      d->close();
    }
  }

  void stopEndsALongSearch() {
    // A 64 GB sparse file of long lines: reading it to the end would take far longer than the test.
    const std::string big = tree("big.nc");
    {
      int fd = ::open(big.c_str(), O_CREAT | O_WRONLY, 0644);
      QVERIFY(fd >= 0);
      // Step is 32 MiB. Writes land at 32 MiB, 64 MiB, … below 64 GiB, which is 2047 newlines,
      // each after about 32 MiB of zero bytes.
      const off_t step = off_t(32) << 20;
      for (off_t at = step; at < (off_t(64) << 30); at += step) QVERIFY(::pwrite(fd, "\n", 1, at) == 1);
      ::close(fd);
    }
    auto form = makeForm();
    TSearchFiles* d = openDialog();
    search(d, "G01", tree_->path(), "*.NC");
    QVERIFY(d->searching());
    QTest::qWait(200);
    // Still running after 200 ms, so the stop below really interrupts a search.
    QVERIFY(d->searching());
    d->CancelBtn->click();   // 中止
    // The button switches back to 戻る at once and the dialog stays open; searching() may stay true
    // until the reader notices the stop.
    QCOMPARE(d->CancelBtn->text(), QString::fromUtf8("戻る"));
    QVERIFY(d->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!d->searching(), 10000);
    QVERIFY(d->OKBtn->isEnabled());
    d->CancelBtn->click();   // now 戻る closes
    QVERIFY(!d->isVisible());
    std::filesystem::remove(big);
  }

  // A hit on a line of megabytes lists the line's start only, and still stands for its file.
  void aHitOnAVeryLongLineListsItsStart() {
    const std::string head = "N1G01X1.(" + std::string(400, 'A') + ")";
    writeBytes(tree("long.nc"), "O1\r\n" + head + std::string(9 << 20, 'B') + "G01\r\nM30\r\n");
    auto form = makeForm();
    TSearchFiles* d = openDialog();
    // Only long.nc ends in LONG.NC, so it is the only file searched.
    search(d, "G01", tree_->path(), "*LONG.NC");
    QTRY_VERIFY_WITH_TIMEOUT(!d->searching(), 30000);
    // The text is cut to kHitTextChars characters plus an ellipsis, while hitPath still returns
    // the full path.
    QCOMPARE(listed(d), QStringList{QString::fromStdString(tree("long.nc") + "(2): " +
                                                           head.substr(0, filesearch::kHitTextChars)) +
                                    QString::fromUtf8("…")});
    QCOMPARE(d->hitPath(0), tree("long.nc"));
  }

  // Stop and close end the search at once, also while its worker is held in a read that does not
  // return; what the worker finds afterwards is never listed.
  void stopAndCloseDoNotWaitForAHeldWorker() {
    auto form = makeForm();
    TSearchFiles* d = openDialog();
    {
      HeldWorker held;
      // Replaces the real file search with the held worker.
      d->searchRunner = held.runner();
      search(d, "G01", tree_->path(), "*.NC");
      QVERIFY(d->searching());
      d->CancelBtn->click();   // 中止
      // Unlike stopEndsALongSearch, searching() is already false right after 中止, without waiting.
      QVERIFY(!d->searching());
      QVERIFY(d->OKBtn->isEnabled());
      QCOMPARE(d->CancelBtn->text(), QString::fromUtf8("戻る"));
      held.release();
      QTRY_VERIFY_WITH_TIMEOUT(held.ended.load(), 10000);
      // Gives any queued delivery of the late hit time to arrive. It must not.
      QTest::qWait(100);
      QCOMPARE(d->hitModel()->rowCount(), 0);
    }
    // The second worker is never released before close(), so ended stays false. Its destructor at
    // scope end releases it and waits.
    HeldWorker held;
    d->searchRunner = held.runner();
    search(d, "G01", tree_->path(), "*.NC");
    d->close();
    QVERIFY(!d->isVisible());
    QVERIFY(!d->searching());
    QVERIFY(!held.ended.load());
  }

  // Hits reach the list in batches while the search runs; after 中止 no further hit is listed.
  void hitsComeInBatchesAndStopAtTheStop() {
    auto form = makeForm();
    TSearchFiles* d = openDialog();
    // Shared so the worker's copy of the lambda keeps the counter alive.
    auto produced = std::make_shared<std::atomic<long>>(0);
    d->searchRunner = [produced](const filesearch::Request&, filesearch::SearchSink& sink,
                                 const std::atomic<bool>& stop) {
      // Stops producing once stop is set, then stays alive until then, so the search ends only
      // through 中止.
      for (long i = 1; i <= 300000 && !stop.load(); ++i) {
        sink.hit({"/many.nc", i, "G01"});
        *produced = i;
      }
      while (!stop.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    std::vector<int> inserts;
    // Records the size of each batch added to the model.
    connect(d->hitModel(), &QAbstractItemModel::rowsInserted, d,
            [&](const QModelIndex&, int first, int last) { inserts.push_back(last - first + 1); });
    search(d, "G01", tree_->path(), "*.NC");
    QTRY_VERIFY_WITH_TIMEOUT(d->hitModel()->rowCount() > 100000, 30000);
    d->CancelBtn->click();   // 中止
    const int listedAtStop = d->hitModel()->rowCount();
    // The worker has produced more hits than are listed, so some were still queued when stopped.
    QVERIFY(*produced > listedAtStop);   // the worker was ahead of the list
    QTest::qWait(200);
    // The queued hits were dropped, not listed late.
    QCOMPARE(d->hitModel()->rowCount(), listedAtStop);
    // Fewer than one insert per 100 rows: with 100001 rows, that is under 1000 rowsInserted
    // signals, so batches average over 100 rows.
    QVERIFY(inserts.size() < static_cast<size_t>(listedAtStop) / 100);
    // Row n shows line n, so hits are listed in order with none skipped.
    QCOMPARE(d->hitModel()->index(listedAtStop - 1, 0).data().toString(),
             QString("/many.nc(%1): G01").arg(listedAtStop));
  }

  void openingAHitLoadsTheDocument() {
    auto form = makeForm();
    bool done = false;
    // A zero timer runs inside the modal loop that trigger() below starts.
    QTimer::singleShot(0, [&] {
      TSearchFiles* d = SearchFiles;
      QVERIFY(d->isVisible());
      d->CheckBoxSubDir->setChecked(true);
      search(d, "G01", tree_->path(), "*(OLD).NC");
      QTRY_VERIFY_WITH_TIMEOUT(!d->searching(), 30000);
      QCOMPARE(d->hitModel()->rowCount(), 1);
      d->ListBox1->setCurrentIndex(d->hitModel()->index(0, 0));
      // Calls the double-click handler directly on the selected row.
      d->ListBox1DblClick();
      done = true;
    });
    // Does not return until the dialog closes after opening the hit.
    form->FileSearch1->trigger();   // modal until the hit is opened
    QVERIFY(done);
    QVERIFY(!SearchFiles->isVisible());
    const std::string path = tree("sub/O3(old).NC");
    QCOMPARE(form->Document.DocFileName, path);
    QCOMPARE(form->SaveDialogFileName, path);
    QCOMPARE(form->RichEdit1->textUtf8(), std::string("O3\r\nG01\r\n"));
    // The freshly loaded file is unmodified and is first in the recent list.
    QVERIFY(!form->RichEdit1->isModified());
    QCOMPARE(form->Document.RecentFiles[0], path);
    QVERIFY(form->windowTitle().contains(QString::fromStdString(path)));
  }

  void bothMenuItemsOpenItButNotDuringATransfer() {
    auto form = makeForm();
    int shown = 0;
    for (QAction* item : {form->FileSearch, form->FileSearch1}) {
      // Counts the dialog as shown inside each menu action's modal run, then closes it with 戻る so
      // trigger() returns.
      QTimer::singleShot(0, [&] {
        if (SearchFiles->isVisible()) ++shown;
        SearchFiles->CancelBtn->click();
      });
      item->trigger();
    }
    QCOMPARE(shown, 2);
    form->TransferLocked = true;
    // During a transfer the handler leaves the dialog hidden.
    form->FileSearchClick();
    QVERIFY(!SearchFiles->isVisible());
  }

  void folderButtonTakesTheChosenFolder() {
    auto form = makeForm();
    TSearchFiles* d = openDialog();
    std::string caption;
    // Stands in for the folder picker and captures the caption it was given.
    d->folderDialogHook = [&](const std::string& c, const std::string&) {
      caption = c;
      return std::optional<std::string>(tree("sub"));
    };
    d->therDir->click();
    QCOMPARE(d->ComboBoxDir->currentText(), QString::fromStdString(tree("sub")));
    // rfind at position 0 tests that the caption starts with the prefix.
    QVERIFY(caption.rfind("検索ﾌｫﾙﾀﾞ ", 0) == 0);
    // An empty optional means the picker was cancelled. The typed folder must stay even though the
    // comm setting names a missing folder.
    d->folderDialogHook = [](const std::string&, const std::string&) { return std::optional<std::string>(); };
    d->ComboBoxDir->setEditText("/kept");
    config::currentCommSetting().Folder = "/no/such/folder";
    d->therDir->click();
    QCOMPARE(d->ComboBoxDir->currentText(), QString("/kept"));
    d->close();
  }
};

QTEST_MAIN(FileSearchWindowTest)
#include "file_search_window_test.moc"
