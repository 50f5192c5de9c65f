// The DNC dialog: compact and full states, the start button, the data check with its two passes,
// numbers that cannot be read, and the add-file button.
#include "comm/qt/dnc_form.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <cstdlib>
#include <fstream>

#include "comm/dnc_target.h"
#include "comm/fake_transfer_host.h"
#include "editor/qt/program_index_combo.h"
#include "editor/text_lines.h"
#include "support/recording_prompts.h"
#include "support/temp_folder.h"
#include "util/cp932.h"
#include "util/window_bounds.h"

namespace {

// The main window as the dialog sees it: lines, index and target search.
struct Window {
  FakeTransferHost host;
  TTransferState state;
  TDncState dnc;
  TProgramIndex index;
  // Members are built in declaration order, so the search must stay below host, state, dnc and
  // index, which it is given.
  TDncTargetSearch search{host, state, dnc, index};
  std::string text;
  std::vector<std::string> appended;

  // Splits on '\n' into host.lines and rebuilds text with CRLF between lines and none after the
  // last, then rescans the index. For example, "A\nB" gives lines {"A", "B"} and text "A\r\nB". A
  // trailing '\n' adds an empty last line.
  void setText(const std::string& lines) {
    text.clear();
    host.lines.clear();
    std::string line;
    for (char c : lines) {
      if (c == '\n') {
        host.lines.push_back(line);
        text += line + "\r\n";
        line.clear();
      } else {
        line += c;
      }
    }
    host.lines.push_back(line);
    text += line;
    // The index is cleared first so programs from earlier text do not remain.
    index.clear();
    BufferLines view(text);
    index.scan(view, {false, false, false, -1});
  }
};

}  // namespace

class DncFormTest : public QObject {
  Q_OBJECT
 private:
  RecordingPrompts prompts_{IDYES};
  TDncForm* form_ = nullptr;
  Window win_;
  std::optional<std::string> fileToAdd_;
  std::vector<int> keptFilterIndexes_;

  // Prefixes each item with its check state, so a test can compare the whole list in one step.
  QStringList listItems() const {
    QStringList out;
    for (int i = 0; i < form_->CheckListBox1->count(); ++i) {
      QListWidgetItem* it = form_->CheckListBox1->item(i);
      out << (it->checkState() == Qt::Checked ? "[x] " : "[ ] ") + it->text();
    }
    return out;
  }

  // setCurrentIndex alone does not emit activated, so the signal is emitted by hand as a user's
  // pick would.
  void choose(int row) {
    form_->ComboBox1->setCurrentIndex(row);
    emit form_->ComboBox1->activated(row);
  }

 private slots:
  void initTestCase() {
    unsetenv("TESVOV3_PROMPTS");
    setPromptService(&prompts_);
  }
  void cleanupTestCase() { setPromptService(nullptr); }

  void init() {
    prompts_.shown.clear();
    prompts_.answer = IDYES;
    SavedMainBounds = {100, 200, 600, 800};
    win_.setText("O0001(MAIN)\nM98 P1000\nM98 P100\nG65 P9010 A1.\nM98 P1000 L2\nM30\nO1000\nM99\nO9010\nM99");
    win_.state.LogText.clear();
    win_.appended.clear();
    fileToAdd_.reset();
    form_ = new TDncForm;
    TDncForm::Host& h = form_->host;
    h.lineCount = [this] { return static_cast<int>(win_.host.lines.size()); };
    h.line = [this](int i) { return win_.host.lines.at(static_cast<size_t>(i)); };
    h.findDncTarget = [this](int line, int mode) { return win_.search.FindDncTarget(line, mode); };
    // The fake file dialog returns fileToAdd_ with filter index 3, or nothing when no file is set.
    h.chooseFile = [this]() -> std::optional<TDncForm::Host::FileChoice> {
      if (!fileToAdd_) return std::nullopt;
      return TDncForm::Host::FileChoice{*fileToAdd_, 3};
    };
    h.keepFilterIndex = [this](int index) { keptFilterIndexes_.push_back(index); };
    keptFilterIndexes_.clear();
    // Whatever the path holds, the fake appends an O100 program to the current lines and rescans,
    // so the next data check finds P100.
    h.appendFile = [this](const std::string& path) {
      win_.appended.push_back(path);
      std::string lines;
      for (const std::string& l : win_.host.lines) lines += l + "\n";
      win_.setText(lines + "O100\nM99");
      return true;
    };
    h.programItems = [this] { return win_.index.items(); };
    h.processMessages = [] { QCoreApplication::processEvents(); };
    form_->SetPrograms(win_.index.items());
  }
  void cleanup() {
    delete form_;
    form_ = nullptr;
  }

  // Opens at the compact 400×150 size with three start programs and none chosen. Its position is
  // centred as for the full 400×370 size: x = 200 + 400 - 200 = 400, y = 100 + 300 - 185 = 215.
  void opensCompactWithTheStartProgramsAndNoneChosen() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    QCOMPARE(form_->windowTitle(), QString::fromUtf8("ＤＮＣ設定画面"));
    QCOMPARE(form_->size(), QSize(400, 150));
    QVERIFY(form_->GroupBox1->isHidden());
    QVERIFY(form_->ProgressBar1->isHidden());
    QVERIFY(!form_->Button1->isEnabled());
    QVERIFY(form_->Button3->isEnabled());
    QCOMPARE(form_->Label1->text(), QString::fromUtf8("スタートプログラム番号を選択して下さい。"));
    QCOMPARE(form_->ComboBox1->count(), 3);
    QCOMPARE(form_->ComboBox1->itemText(0), QString("00001-O0001(MAIN)"));
    QCOMPARE(form_->ComboBox1->currentIndex(), -1);
    // Centred on the main window as for its full height.
    QCOMPARE(form_->pos(), QPoint(200 + 800 / 2 - 200, 100 + 600 / 2 - 185));
    // Every button's text is whole.
    for (QPushButton* b : {form_->Button1, form_->Button2, form_->Button3, form_->Button4})
      QVERIFY(b->fontMetrics().horizontalAdvance(b->text()) < b->width() - 8);
  }

  // Row 1 is O1000, so the start line becomes 7, its line counted from 1.
  void startButtonTakesTheChosenHeaderLine() {
    QTimer::singleShot(0, form_, [this] {
      choose(1);
      QVERIFY(form_->Button1->isEnabled());
      form_->Button1->click();
    });
    win_.dnc.StartLine = 0;
    QVERIFY(form_->Ask(win_.dnc));
    QCOMPARE(win_.dnc.StartLine, 7);
  }

  // Both Cancel and the close box make Ask return false.
  void cancelAndCloseBoxStopTheSend() {
    QTimer::singleShot(0, form_, [this] { form_->Button2->click(); });
    QVERIFY(!form_->Ask(win_.dnc));
    QTimer::singleShot(0, form_, [this] { form_->close(); });
    QVERIFY(!form_->Ask(win_.dnc));
  }

  void startWithoutAChoiceAsksFirst() {
    // No: the dialog stays open. Yes: it closes with OK and no start line.
    int answers = 0;
    // The first click is answered No and the dialog stays visible, which counts once. The second
    // is answered Yes and closes it with OK. Both clicks show the same warning.
    QTimer::singleShot(0, form_, [this, &answers] {
      prompts_.answer = IDNO;
      form_->Button1Click();
      answers += form_->isVisible() ? 1 : 0;
      prompts_.answer = IDYES;
      form_->Button1Click();
    });
    win_.dnc.StartLine = 0;
    QVERIFY(form_->Ask(win_.dnc));
    QCOMPARE(answers, 1);
    QCOMPARE(win_.dnc.StartLine, 0);
    QCOMPARE(prompts_.shown.size(), size_t(2));
    QCOMPARE(prompts_.shown[0].text, std::string("ｽﾀｰﾄﾌﾟﾛｸﾞﾗﾑ番号が選択されていません｡\nDNC送信を中止しますか「はい(Y)」"));
    QCOMPARE(prompts_.shown[0].caption, std::string("警告"));
    QCOMPARE(prompts_.shown[0].buttons, PromptButtons::YesNo);
  }

  void unattendedTakesTheFirstStartProgram() {
    qputenv("TESVOV3_PROMPTS", "yes");
    win_.dnc.StartLine = 0;
    const bool ok = form_->Ask(win_.dnc);
    qunsetenv("TESVOV3_PROMPTS");
    QVERIFY(ok);
    QCOMPARE(win_.dnc.StartLine, 1);
    QVERIFY(!form_->isVisible());
  }

  void dataCheckListsEveryDistinctCallAndCountsTheMissing() {
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    form_->Button3->click();
    QCOMPARE(form_->size(), QSize(400, 370));
    QVERIFY(form_->GroupBox1->isVisible());
    QVERIFY(form_->ProgressBar1->isVisible());
    // M98 P100 is listed beside M98 P1000, and found missing.
    QCOMPARE(listItems(), (QStringList{"[x] 00002:M98P1000", "[ ] 00003:M98P100", "[x] 00004:G65P9010"}));
    QCOMPARE(form_->Label2->text(), QString::fromUtf8("1個のﾌﾟﾛｸﾞﾗﾑ番号が見つかりませんでした｡ﾌｧｲﾙを追加して下さい｡"));
    QVERIFY(form_->Button3->isEnabled());
    QVERIFY(form_->Button4->isEnabled());
    QCOMPARE(form_->ProgressBar1->value(), 0);
    // Logged, never shown.
    QVERIFY(prompts_.shown.empty());
    // The log is kept in CP932, so it is converted before searching. The missing call is logged
    // with its line number, counted from 1.
    QVERIFY(cp932::toUtf8(win_.state.LogText).find("  ﾌﾟﾛｸﾞﾗﾑが見当たりません 3行目 \"M98 P100\" の番号 \"100\"\n") != std::string::npos);
  }

  // A file that does not exist raises an error, is not appended, and keeps no filter index. A file
  // that exists is appended and its filter index 3 is kept. The list and Label2 are then cleared,
  // and the combo is refilled with O100 added and nothing chosen.
  void addingAFileAppendsItAndOffersItsPrograms() {
    TempFolder dir;
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    form_->Button3->click();
    // A file that does not exist.
    fileToAdd_ = dir.file("missing.nc");
    form_->Button4->click();
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(prompts_.shown[0].text, "呼出ﾃﾞｰﾀ\n" + dir.file("missing.nc") + "が見つかりません｡");
    QCOMPARE(prompts_.shown[0].caption, std::string("エラー"));
    QVERIFY(win_.appended.empty());
    QVERIFY(keptFilterIndexes_.empty());   // the dialog's file type is not kept for it
    // One that does.
    std::ofstream(dir.file("sub.nc")) << "O100\r\nM99\r\n";
    // Now set to a file that does exist.
    fileToAdd_ = dir.file("sub.nc");
    form_->Button4->click();
    QCOMPARE(win_.appended, std::vector<std::string>{dir.file("sub.nc")});
    QCOMPARE(keptFilterIndexes_, std::vector<int>{3});
    // After the append, Add and Start are disabled until the next check and a new choice.
    QVERIFY(!form_->Button4->isEnabled());
    QVERIFY(!form_->Button1->isEnabled());
    QCOMPARE(form_->CheckListBox1->count(), 0);
    QVERIFY(form_->Label2->text().isEmpty());
    QCOMPARE(form_->ComboBox1->count(), 4);
    QCOMPARE(form_->ComboBox1->currentIndex(), -1);
    // Checked again, everything is found and both buttons rest.
    form_->Button3->click();
    // With everything found, the check and add buttons are both disabled.
    QCOMPARE(form_->Label2->text(), QString::fromUtf8("すべて見つかりました｡"));
    QVERIFY(!form_->Button3->isEnabled());
    QVERIFY(!form_->Button4->isEnabled());
    // The next show starts compact again.
    form_->hide();
    // Shown again after a hide, the dialog is back at the compact size with the check button
    // enabled.
    form_->show();
    QCOMPARE(form_->size(), QSize(400, 150));
    QVERIFY(form_->Button3->isEnabled());
  }

  // The header "O1000 MAIN" has text after the number, so it cannot be read as a number. The same
  // message goes to a prompt and to Label2, and both buttons stay enabled.
  void aNumberThatCannotBeReadIsReportedAndTheButtonsStayUsable() {
    win_.setText("O1000 MAIN\nM98 P2000\nO2000\nM99");
    form_->SetPrograms(win_.index.items());
    form_->show();
    QVERIFY(QTest::qWaitForWindowExposed(form_));
    form_->Button3->click();
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(prompts_.shown[0].text, std::string("\"1000 MAIN\" は番号として読めません｡"));
    QCOMPARE(form_->Label2->text(), QString::fromUtf8("\"1000 MAIN\" は番号として読めません｡"));
    QVERIFY(form_->Button3->isEnabled());
    QVERIFY(form_->Button4->isEnabled());
    QVERIFY(form_->isVisible());
  }
};

QTEST_MAIN(DncFormTest)
#include "dnc_form_test.moc"
