/*
 * Tests the dialog that lists the programs in the editor text for split saving or selective
 * sending. Each test builds a fresh TReadForm in init() and wires its host callbacks to a Window
 * record, so every effect on the main window can be asserted afterwards. List entries come from
 * win_.text through the same indexing helpers the editor uses. Prompts, the settings file, the
 * screen-saver switch and the folder chooser are replaced by recorders or by paths inside a
 * per-test temp folder. cleanup() deletes the form before that folder.
 */
#include "comm/qt/read_form.h"

#include <QAction>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "comm/split_selection.h"
#include "config/main_ini.h"
#include "support/qt/file_dialog_driver.h"
#include "support/temp_folder.h"
#include "editor/program_index.h"
#include "editor/text_lines.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"
#include "util/utility.h"
#include "util/window_bounds.h"

namespace {


const char* const kText = "%\nO1000(MAIN)\n  G90\nM30\n%\nO2000\nM99\n";

// What the dialog did to the main window.
struct Window {
  // Every field starts at the value the form would find in an untouched main window, and init()
  // resets the whole record per test.
  std::string text = kText;
  std::string document = "/home/u/A.nc";
  bool modified = false;
  bool enabled = false;
  std::string title;
  // Keyed by status-bar panel index; each setEditStatus call overwrites the entry for its panel.
  std::map<int, std::string> panels;
  std::vector<LineTrim> trims;
  int focused = 0;
  // Counters record how many times each host callback ran, so tests can check that closing runs
  // its steps exactly once.
  int indexTimerStops = 0;
  int sends = 0;
  int finishingTimers = 0;
  std::vector<std::string> folderCaptions;
  // What chooseFolder returns; an empty optional stands for the user cancelling the folder choice.
  std::optional<std::string> folder;
};

}  // namespace

class ReadFormTest : public QObject {
  Q_OBJECT
 private:
  // Records every prompt shown; tests clear and inspect its shown list.
  RecordingPrompts prompts_{IDYES};
  TReadForm* form_ = nullptr;
  TempFolder* dir_ = nullptr;
  Window win_;
  std::vector<bool> screenSaver_;

  // init() creates this out folder and makes it chooseFolder's default answer, so files written by
  // a split save land here.
  std::string out(const std::string& name) const { return dir_->path() + "/out/" + name; }

  // split picks the entries the split-save list shows; otherwise those for selective sending. Both
  // come from the same program items found in win_.text.
  std::vector<ProgramEntry> indexEntries(bool split) {
    BufferLines lines(win_.text);
    std::vector<ProgramItem> items;
    extractProgramItems(lines, 0, items);
    return split ? splitSaveEntries(items, lines) : selectionSendEntries(items, lines);
  }

  void showForm() {
    form_->show();
    // Waiting for exposure makes geometry, visibility and focus checks reflect the shown window.
    QVERIFY(QTest::qWaitForWindowExposed(form_));
  }

  // Raw bytes, so tests can match the CRLF line ends and key order written to the settings file.
  std::string ini() const { return readBytes(IniPath); }

 private slots:
  void initTestCase() {
    // The recorder must see every prompt, so the unattended answers are switched off here.
    unsetenv("TESVOV3_PROMPTS");
    setPromptService(&prompts_);
    // Each switch request is appended, so a test can see both whether the screen saver was touched
    // and in what order.
    Utility.SetScreenSaverSwitch([this](bool active) { screenSaver_.push_back(active); });
  }
  void cleanupTestCase() {
    setPromptService(nullptr);
    Utility.SetScreenSaverSwitch(nullptr);
  }

  void init() {
    prompts_.shown.clear();
    screenSaver_.clear();
    // A new temp folder and settings path per test keep DirPath and option values written by one
    // test out of the next.
    dir_ = new TempFolder;
    std::filesystem::create_directory(dir_->path() + "/out");
    IniPath = dir_->file("TesvoV3.INI");
    SavedMainBounds = {100, 200, 600, 500};
    // The exclusion lists are globals, and tests assert their exact counts.
    ExcludedPrograms.clear();
    SplitExcludedPrograms.clear();
    win_ = Window{};
    win_.folder = dir_->path() + "/out";
    form_ = new TReadForm;
    // The lambdas capture this pointer rather than copies, so tests can change win_ after setup
    // and the form sees the change.
    Window* w = &win_;
    form_->host.text = [w] { return w->text; };
    form_->host.documentFileName = [w] { return w->document; };
    form_->host.isModified = [w] { return w->modified; };
    form_->host.setModified = [w](bool m) { w->modified = m; };
    form_->host.removeLeadingBlanks = [w](const std::vector<LineTrim>& t) { w->trims = t; };
    form_->host.setTitle = [w](const std::string& t) { w->title = t; };
    form_->host.setEditStatus = [w](int panel, const std::string& t) { w->panels[panel] = t; };
    form_->host.enableMainWindow = [w](bool on) { w->enabled = on; };
    form_->host.focusEditor = [w] { ++w->focused; };
    form_->host.stopIndexTimer = [w] { ++w->indexTimerStops; };
    form_->host.sendData = [w] { ++w->sends; };
    form_->host.startFinishingTimer = [w] { ++w->finishingTimers; };
    // The start-folder argument is ignored; the caption is recorded so tests can see which
    // directory the dialog announced.
    form_->host.chooseFolder = [w](const std::string& caption, const std::string&) {
      w->folderCaptions.push_back(caption);
      return w->folder;
    };
  }
  void cleanup() {
    // The form is deleted first, so anything it does on destruction still finds the temp folder
    // present.
    delete form_;
    form_ = nullptr;
    delete dir_;
    dir_ = nullptr;
  }

  void looksAsItShould() {
    QCOMPARE(form_->Client->size(), QSize(292, 373));
    // Equal minimum and maximum sizes mean the dialog cannot be resized.
    QCOMPARE(form_->minimumSize(), form_->maximumSize());
    QVERIFY(form_->Client->geometry().top() >= form_->MainMenu1->geometry().bottom());
    QCOMPARE(form_->CheckListBox1->geometry(), QRect(0, 0, 292, 300));
    QVERIFY(form_->CheckListBox1->font().fixedPitch());
    QCOMPARE(form_->CheckListBox1->font().families().value(0), QString::fromUtf8("ＭＳ ゴシック"));
    QCOMPARE(form_->ProgressBar1->geometry(), QRect(0, 353, 292, 20));
    QCOMPARE(form_->Label1->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(form_->OP1->title(), QString::fromUtf8("分割保存ｵﾌﾟｼｮﾝ"));
    const QList<QAction*> items = form_->OP1->actions();
    QCOMPARE(items.size(), 4);
    QCOMPARE(items[0]->text(), QString::fromUtf8("先頭に％付加"));
    QCOMPARE(items[1]->text(), QString::fromUtf8("末尾に％付加"));
    QVERIFY(items[2]->isSeparator());
    QCOMPARE(items[3]->text(), QString::fromUtf8("保存時連番付加"));
    QCOMPARE(form_->Button1->text(), QString::fromUtf8("選択保存"));
    QCOMPARE(form_->Button2->text(), QString::fromUtf8("中止"));
    QCOMPARE(form_->Button3->text(), QString::fromUtf8("選択解除"));
    QCOMPARE(form_->Button4->text(), QString::fromUtf8("全選択"));
    QCOMPARE(form_->Button5->text(), QString::fromUtf8("選択送信"));
    QCOMPARE(form_->Button6->text(), QString::fromUtf8("中止"));
    // Save and send buttons share positions because each mode shows only one pair.
    QCOMPARE(form_->Button5->geometry(), form_->Button1->geometry());
    QCOMPARE(form_->Button6->geometry(), form_->Button2->geometry());
    // Shown without a modal loop; at most its owner waits for it, never the whole program.
    QVERIFY(form_->windowModality() != Qt::ApplicationModal);
  }

  void splitSaveSetUp() {
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    QCOMPARE(form_->windowTitle(), QString::fromUtf8("分割保存"));
    QCOMPARE(form_->Label1->text(), QString::fromUtf8("ﾁｪｯｸを外すとﾌｧｲﾙ作成されません｡"));
    QVERIFY(form_->Button1->isVisible() && form_->Button2->isVisible());
    QVERIFY(form_->Button3->isVisible() && form_->Button4->isVisible());
    QVERIFY(!form_->Button5->isVisible() && !form_->Button6->isVisible());
    auto* model = form_->CheckListBox1->model();
    QCOMPARE(model->rowCount(), 2);
    QCOMPARE(model->index(0, 0).data().toString(), QString::fromUtf8("00002-O1000(MAIN)"));
    QCOMPARE(model->index(1, 0).data().toString(), QString::fromUtf8("00006-O2000"));
    // Every program starts marked.
    QCOMPARE(form_->marks(), (std::vector<bool>{true, true}));
    QCOMPARE(form_->windowModality(), Qt::WindowModal);   // the main window waits for it
  }

  void selectionSendSetUp() {
    form_->SetUpSelectionSend(indexEntries(false));
    showForm();
    QVERIFY(!form_->isModal());   // the main window's abort button stays usable
    QCOMPARE(form_->windowTitle(), QString::fromUtf8("選択送信"));
    QCOMPARE(form_->Label1->text(), QString::fromUtf8("ﾁｪｯｸが外れたﾃﾞｰﾀは送信されません"));
    QVERIFY(!form_->Button1->isVisible() && !form_->Button2->isVisible());
    QVERIFY(form_->Button5->isVisible() && form_->Button6->isVisible());
    QCOMPARE(form_->CheckListBox1->model()->index(0, 0).data().toString(), QString::fromUtf8("O1000(MAIN)"));
  }

  void placedOnTheMainWindow() {
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    const QSize size = form_->frameGeometry().size();
    // Saved main bounds {100, 200, 600, 500} are read as top, left, height, width: the form's
    // frame is centred at x = 200 + 250 and y = 100 + 300.
    QCOMPARE(form_->pos(), QPoint(200 + 500 / 2 - size.width() / 2, 100 + 600 / 2 - size.height() / 2));
    form_->close();
    SavedMainBounds = {10, 20, 100, 100};  // centred would be negative
    showForm();
    // With a 100 by 100 main window the centred corner would be negative, so the form takes the
    // main window's own left 20 and top 10 instead.
    QCOMPARE(form_->pos(), QPoint(20, 10));
  }

  void showReadsSubAndEmptyListDisables() {
    // The [Sub] section is read when the form is shown; N_Set=5 is not 0 or 1 yet still turns
    // NumberFiles on, so any nonzero value counts as set.
    writeBytes(IniPath, "[Sub]\r\nDirPath=/srv/nc\r\nF_Set=1\r\nB_Set=0\r\nN_Set=5\r\n");
    form_->SetUpSplitSave({});
    showForm();
    QCOMPARE(form_->DirPath, std::string("/srv/nc"));
    QVERIFY(form_->AddFirstPercent && !form_->AddLastPercent && form_->NumberFiles);
    QVERIFY(form_->op_f->isChecked() && !form_->op_b->isChecked() && form_->op_n->isChecked());
    // With no programs, save, clear-all and mark-all are disabled, but both cancel buttons stay
    // usable so the dialog can still be left.
    QVERIFY(!form_->Button1->isEnabled() && !form_->Button3->isEnabled() && !form_->Button4->isEnabled());
    QVERIFY(form_->Button2->isEnabled() && form_->Button6->isEnabled());
    QCOMPARE(form_->ProgressBar1->value(), 0);
  }

  void optionsFlipAndAreWrittenAtClose() {
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    // Toggling through the click slot and through the menu action must keep the flag and the menu
    // check mark in step.
    form_->op_fClick();
    form_->op_b->trigger();  // through the menu
    form_->op_nClick();
    QVERIFY(form_->AddFirstPercent && form_->AddLastPercent && form_->NumberFiles);
    QVERIFY(form_->op_f->isChecked() && form_->op_b->isChecked() && form_->op_n->isChecked());
    form_->op_b->trigger();
    QVERIFY(!form_->AddLastPercent && !form_->op_b->isChecked());
    // Three presses of op_b leave it on, so the file must show B_Set=1.
    form_->op_b->trigger();
    form_->move(33, 44);
    form_->close();
    QVERIFY(!form_->isVisible());
    const std::string text = ini();
    QVERIFY2(text.find("[Sub]\r\nLeft=") != std::string::npos, text.c_str());
    QVERIFY(text.find("F_Set=1\r\nB_Set=1\r\nN_Set=1\r\n") != std::string::npos);
    // The position written is the form's position at close, not the main window's.
    QVERIFY(text.find("Left=" + std::to_string(form_->x()) + "\r\nTop=" + std::to_string(form_->y())) !=
            std::string::npos);
    QVERIFY(win_.enabled);
    QCOMPARE(win_.focused, 1);
    QCOMPARE(win_.indexTimerStops, 1);
  }

  void splitSaveWritesFilesAndCloses() {
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    form_->DirPath = "/somewhere";
    form_->Button1Click();
    // The caption shows the form's DirPath before the choice; the chosen folder then replaces
    // DirPath and is saved.
    QCOMPARE(win_.folderCaptions, std::vector<std::string>{"現ﾃﾞｨﾚｸﾄﾘ /somewhere"});
    QVERIFY(prompts_.shown.empty());
    // Each file holds one program from its header to the line before the next "%" or program, with
    // leading blanks removed and CRLF line ends.
    QCOMPARE(readBytes(out("O1000.nc")), std::string("O1000(MAIN)\r\nG90\r\nM30\r\n"));
    QCOMPARE(readBytes(out("O2000.nc")), std::string("O2000\r\nM99\r\n"));
    // SplitFileName holds the last file written.
    QCOMPARE(form_->SplitFileName, out("O2000.nc"));
    QCOMPARE(form_->DirPath, *win_.folder);
    QVERIFY(!form_->isVisible());
    QVERIFY(win_.enabled);
    // One trim is expected, matching the two leading blanks of "  G90".
    QCOMPARE(win_.trims, (std::vector<LineTrim>{{2, 2}}));
    QVERIFY(!win_.modified);
    QCOMPARE(win_.title, std::string("<編集>/home/u/A.nc - TesvoV3"));
    // A successful split save clears status panel 2 and, for an unmodified document, resets the
    // title and modified flag.
    QCOMPARE(win_.panels[2], std::string());
    QVERIFY(ini().find("DirPath=" + *win_.folder) != std::string::npos);
  }

  // The real folder browser, given a folder whose name is Shift-JIS: it cannot show that folder, and
  // accepted as it comes up, it gives back the folder's own bytes, so the programs go into it.
  void splitSaveIntoAFolderWhoseNameIsNoUtf8() {
    const std::string name = "\x83\x65\x83\x58\x83\x67";
    const std::string folder = out(name);
    std::filesystem::create_directory(folder);
    // A null chooseFolder makes the form open its real folder dialog, which FileDialogDriver
    // answers by pressing Enter.
    form_->host.chooseFolder = nullptr;
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    form_->DirPath = folder;
    FileDialogDriver driver;
    driver.steps = {FileDialogDriver::pressEnter};
    form_->Button1Click();
    // Compared as hex so any changed byte in the path is visible in the failure message.
    QCOMPARE(QByteArray::fromStdString(form_->DirPath).toHex(' '), QByteArray::fromStdString(folder).toHex(' '));
    QCOMPARE(readBytes(folder + "/O1000.nc"), std::string("O1000(MAIN)\r\nG90\r\nM30\r\n"));
    std::vector<std::string> names;
    // Walking the whole out tree proves the files went into the named folder and no second folder
    // was created.
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir_->path() + "/out"))
      names.push_back(e.path().lexically_relative(dir_->path() + "/out").string());
    std::sort(names.begin(), names.end());
    QCOMPARE(names, (std::vector<std::string>{name, name + "/O1000.nc", name + "/O2000.nc"}));
    // The caption reads the name as Windows wrote it.
    QCOMPARE(driver.titles, QStringList{QString::fromStdString("現ﾃﾞｨﾚｸﾄﾘ " + out("テスト"))});
    QCOMPARE(driver.nameBoxes, QStringList{QString::fromStdString(name)});
  }

  void splitSaveOfAModifiedDocumentKeepsItModified() {
    win_.modified = true;
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    form_->Button1Click();
    // The modified state is remembered before the save and restored, so neither the flag nor the
    // title changes.
    QVERIFY(ModifiedBeforeSplit);
    QVERIFY(win_.modified);
    QVERIFY(win_.title.empty());
  }

  void unmarkedProgramGetsNoFile() {
    writeBytes(out("O2000_002.nc"), "before");
    // N_Set=1 turns on numbering, so files get the row's 1-based position as a three-digit suffix.
    writeBytes(IniPath, "[Sub]\r\nN_Set=1\r\n");
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    form_->setMark(1, false);
    form_->Button1Click();
    QCOMPARE(SplitExcludedPrograms.count(), std::size_t{1});
    QVERIFY(SplitExcludedPrograms.excludes(6));
    QVERIFY(fileExists(out("O1000_001.nc")));
    QCOMPARE(readBytes(out("O2000_002.nc")), std::string("before"));
  }

  void nothingMarkedRefusesTheSplitSave() {
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    form_->Button3Click();
    QCOMPARE(form_->marks(), (std::vector<bool>{false, false}));
    form_->Button1Click();
    QCOMPARE(prompts_.shown.size(), std::size_t{1});
    const Prompt& p = prompts_.shown[0];
    QCOMPARE(p.text,
             std::string("分割保存するﾃﾞｰﾀが見つかりません｡\n選択して分割保存するか中止してください｡"));
    QCOMPARE(p.caption, std::string("エラー"));
    QCOMPARE(p.buttons, PromptButtons::Yes);
    QVERIFY(p.placed);
    // The error prompt is placed 50 pixels right of and below the form's corner.
    QCOMPARE(p.left, form_->x() + 50);
    QCOMPARE(p.top, form_->y() + 50);
    // A refused save leaves the dialog open and the save button usable.
    QVERIFY(form_->isVisible());
    QVERIFY(form_->Button1->isEnabled());
    QVERIFY(!fileExists(out("O1000.nc")));
  }

  void cancelledFolderChoiceDoesNothing() {
    win_.folder.reset();
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    const std::string before = form_->DirPath;
    form_->Button1Click();
    QVERIFY(form_->isVisible());
    QCOMPARE(form_->DirPath, before);
    QVERIFY(prompts_.shown.empty());
    // Cancelling the folder choice leaves DirPath unchanged, shows no prompt and writes no file.
    QVERIFY(std::filesystem::is_empty(dir_->path() + "/out"));
  }

  void failedWriteIsReportedAndTheDialogStays() {
    // A directory with the target's name makes writing the second program fail.
    std::filesystem::create_directory(out("O2000.nc"));  // in the way of the second file
    win_.modified = false;
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    form_->Button1Click();
    QCOMPARE(prompts_.shown.size(), std::size_t{1});
    QVERIFY(prompts_.shown[0].text.find(out("O2000.nc")) != std::string::npos);
    QCOMPARE(prompts_.shown[0].caption, std::string("エラー"));
    QVERIFY(form_->isVisible());
    QVERIFY(form_->Button1->isEnabled() && form_->Button2->isEnabled());
    // After a failed write the main window stays disabled and the document untouched, because the
    // dialog is still open.
    QVERIFY(!win_.enabled);
    QVERIFY(win_.trims.empty());  // the document is left as it was
    QVERIFY(win_.title.empty());
    // Another folder then works.
    std::filesystem::create_directory(dir_->path() + "/other");
    win_.folder = dir_->path() + "/other";
    prompts_.shown.clear();
    // Retrying with a new folder runs the whole save again and closes the dialog.
    form_->Button1Click();
    QVERIFY(prompts_.shown.empty());
    QVERIFY(!form_->isVisible());
    QVERIFY(fileExists(dir_->path() + "/other/O2000.nc"));
  }

  void splitCancelEnablesTheWindow() {
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    form_->Button2Click();
    QVERIFY(!form_->isVisible());
    QVERIFY(win_.enabled);
    // Cancelling still writes the [Sub] settings, like any close.
    QVERIFY(ini().find("[Sub]") != std::string::npos);
  }

  void selectionSendSkipsByLine() {
    win_.text = "O1000\nM99\nO1000\nM99\nO2000\nM30\n";
    form_->SetUpSelectionSend(indexEntries(false));
    showForm();
    form_->setMark(1, false);
    form_->Button5Click();
    QVERIFY(!form_->isVisible());
    QCOMPARE(win_.sends, 1);
    QCOMPARE(ExcludedPrograms.count(), std::size_t{1});
    QVERIFY(!ExcludedPrograms.excludes(1));
    QVERIFY(ExcludedPrograms.excludes(3));
    QVERIFY(!ExcludedPrograms.excludes(5));
    QCOMPARE(ExcludedPrograms.entries()[0].header, std::string("O1000"));
  }

  void selectionSendWithNothingMarked() {
    form_->SetUpSelectionSend(indexEntries(false));
    showForm();
    form_->Button3Click();
    form_->Button5Click();
    QCOMPARE(prompts_.shown.size(), std::size_t{1});
    QCOMPARE(prompts_.shown[0].text,
             std::string("送信ﾃﾞｰﾀが見つかりません｡\n選択して送信するか中止してください｡"));
    QCOMPARE(prompts_.shown[0].left, form_->x() + 50);
    QVERIFY(form_->isVisible());
    QCOMPARE(win_.sends, 0);
    // Both unmarked programs stay on the exclusion list even though the send is refused.
    QCOMPARE(ExcludedPrograms.count(), std::size_t{2});
  }

  void selectionSendCancel() {
    form_->SetUpSelectionSend(indexEntries(false));
    showForm();
    form_->Button6Click();
    QVERIFY(!form_->isVisible());
    // Nothing held the screen saver before the send began, so nothing switches it on.
    QVERIFY(screenSaver_.empty());
    // Cancelling a send starts the finishing timer once and sends nothing.
    QCOMPARE(win_.finishingTimers, 1);
    QCOMPARE(win_.sends, 0);
  }

  void markAllAndClickOnTheList() {
    form_->SetUpSelectionSend(indexEntries(false));
    showForm();
    form_->Button3Click();
    form_->Button4Click();
    QCOMPARE(form_->marks(), (std::vector<bool>{true, true}));
    auto* model = form_->CheckListBox1->model();
    // Unchecking through the model must update marks() just as the buttons do.
    QVERIFY(model->setData(model->index(0, 0), Qt::Unchecked, Qt::CheckStateRole));
    QCOMPARE(form_->marks(), (std::vector<bool>{false, true}));
    QVERIFY(model->flags(model->index(0, 0)) & Qt::ItemIsUserCheckable);
    // The space key marks the current row again, as in any check list.
    form_->activateWindow();
    form_->CheckListBox1->setFocus();
    form_->CheckListBox1->setCurrentIndex(model->index(0, 0));
    QTest::keyClick(form_->CheckListBox1, Qt::Key_Space);
    QCOMPARE(form_->marks(), (std::vector<bool>{true, true}));
  }

  void closeWritesOnce() {
    form_->SetUpSplitSave(indexEntries(true));
    showForm();
    form_->close();
    form_->close();
    QCOMPARE(win_.indexTimerStops, 1);
    showForm();
    // reject() ends in the same close path; the second close() above added no stop, while reject()
    // after reshowing adds one more.
    form_->reject();  // Esc
    QCOMPARE(win_.indexTimerStops, 2);
  }
};

QTEST_MAIN(ReadFormTest)
#include "read_form_test.moc"
