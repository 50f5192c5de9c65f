// The program-number index in the window: the scan after a load and after edits, choosing an item,
// the program selection and the abort of a scan.
#include <QtTest>

#include <fstream>

#include "app/main_form.h"
#include "config/options.h"
#include "editor/qt/find_dialogs.h"
#include "editor/qt/nc_editor.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"

class ProgramIndexWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

  // Writes the text to p.nc in the temporary home, drops it onto a shown window and polls every 10
  // ms, at most 100 times (about one second), until ProgramIndex.Complete is set. It returns the
  // window even if the scan has not finished, so tests that depend on completion check the flag
  // themselves.
  std::unique_ptr<TMainForm> formWith(const std::string& text) {
    auto form = std::make_unique<TMainForm>();
    form->show();
    std::string path = home_.filePath("p.nc").toStdString();
    // Binary mode keeps the "\r\n" and "\n" line ends exactly as each test wrote them.
    std::ofstream(path, std::ios::binary) << text;
    form->WMDropFiles({QString::fromStdString(path)});
    for (int i = 0; i < 100 && !form->ProgramIndex.Complete; ++i) QTest::qWait(10);
    return form;
  }

 private slots:
  void initTestCase() {
    // Set before any window exists, so every window reads its files from the temporary folder.
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qputenv("TESVOV3_PROMPTS", "yes");
    // Starts from default options; tests that change them restore these defaults at their end.
    OptionValues = TOptionValues{};
  }

  void aLoadFillsTheListAndEditsRescan() {
    auto form = formWith("%\r\nO1000(MAIN)\r\nG01\r\nM30\r\n:2000(SUB)\r\nM99\r\n");
    QVERIFY(form->ProgramIndex.Complete);
    QCOMPARE(form->ComboBox1->count(), 2);
    QCOMPARE(form->ComboBox1->itemText(0), QString("00002-O1000(MAIN)"));
    QCOMPARE(form->ComboBox1->itemText(1), QString("00005-:2000(SUB)"));
    // The prefix stays "O" even though the second header begins with ":".
    QCOMPARE(form->ProgramIndex.Prefix, std::string("O"));

    // Typing a new header at the end: the scan follows one second after the change.
    form->ProgramIndex.Complete = false;
    form->RichEdit1->setCaretPos(form->RichEdit1->length());
    QTest::keyClicks(form->RichEdit1, "o3000");
    // The 3 s limit leaves room for the one-second delay before the rescan.
    QTRY_COMPARE_WITH_TIMEOUT(form->ComboBox1->count(), 3, 3000);
    QCOMPARE(form->ComboBox1->itemText(2), QString("00007-O3000"));
  }

  // Replace all may change headers: the list follows, so the jump search finds the renamed program.
  void replaceAllRebuildsTheListUnlessTheAutomaticSearchIsOff() {
    // The first pass keeps the automatic index on and the second turns it off. Options are set
    // only after the load, so both passes start from a list that holds O2000.
    for (bool autoOff : {false, true}) {
      auto form = formWith("O1000\r\nM98 P2000\r\nM30\r\nO2000(SUB1)\r\nM99\r\n");
      QCOMPARE(form->ComboBox1->itemText(1), QString("00004-O2000(SUB1)"));
      OptionValues.NoAutoIndex = autoOff;
      RecordingPrompts prompts;
      setPromptService(&prompts);
      form->ReplaceClick();
      form->ReplaceDialog1->setFindText("2000");
      form->ReplaceDialog1->setReplaceText("2500");
      // "2000" occurs twice, in "M98 P2000" and in the header "O2000", so both are replaced.
      form->ReplaceDialog1->ReplaceAllButton->click();
      QCOMPARE(form->RichEdit1->lineTextUtf8(1), std::string("M98 P2500"));
      if (autoOff) {
        // This waits past the one-second delay with a margin; with NoAutoIndex set, the list must
        // still show the old header.
        QTest::qWait(1300);
        QCOMPARE(form->ComboBox1->itemText(1), QString("00004-O2000(SUB1)"));
      } else {
        QTRY_COMPARE_WITH_TIMEOUT(form->ComboBox1->itemText(1), QString("00004-O2500(SUB1)"), 3000);
        form->RichEdit1->setCaretPos(form->RichEdit1->lineStartPos(1));
        prompts.shown.clear();
        form->jump->trigger();
        QVERIFY(prompts.shown.empty());
        QCOMPARE(form->Document.CaretLine, 4);
      }
      // Unhooks the recorder before it goes out of scope at the end of the pass.
      setPromptService(nullptr);
    }
    OptionValues = TOptionValues{};
  }

  void choosingAnItemSelectsItsHeaderLine() {
    auto form = formWith("O1000\r\nG01\r\nO2000\r\nM30\r\n");
    form->ComboBox1->setCurrentIndex(1);
    form->ComboBox1Click();
    QCOMPARE(form->Document.CaretLine, 3);
    QCOMPARE(form->RichEdit1->selectedText(), QString("O2000"));
  }

  void aTextWithoutHeadersGivesAnEmptyCompleteIndex() {
    // Neither line starts a program, so the "O1" inside "GOTO1" does not make an item, yet the
    // scan still completes.
    auto form = formWith("G01 GOTO1\r\nM30\r\n");
    QVERIFY(form->ProgramIndex.Complete);
    QCOMPARE(form->ComboBox1->count(), 0);
  }

  void programSelectionRunsToTheNextHeader() {
    // The last line has no line break, so the second program's selection runs to the very end of
    // the text.
    auto form = formWith("O1\r\nG01\r\nO2\r\nG02\r\nM30");
    form->RichEdit1->setCaretPos(form->RichEdit1->lineStartPos(1));
    form->FileNukidasiClick();
    // The selection stops just before the next header and includes the line break of the line
    // before it.
    QCOMPARE(form->RichEdit1->selectedText(), QString("O1\r\nG01\r\n"));
    // Line index 4 is "M30", which lies inside program O2.
    form->RichEdit1->setCaretPos(form->RichEdit1->lineStartPos(4));
    form->FileNukidasiClick();
    QCOMPARE(form->RichEdit1->selectedText(), QString("O2\r\nG02\r\nM30"));
  }

  void programSelectionInALineFeedOnlyText() {
    // The same check with LF-only line ends: the selection keeps the "\n" endings and stops before
    // O2000.
    auto form = formWith("O1000\nG00X0\nG01Y1\nO2000\nM30\n");
    form->RichEdit1->setCaretPos(form->RichEdit1->lineStartPos(1));
    form->FileNukidasiClick();
    QCOMPARE(form->RichEdit1->selectedText(), QString("O1000\nG00X0\nG01Y1\n"));
  }

  void aScanThatFallsDueDuringATransferRunsAfterIt() {
    auto form = formWith("G01\r\n");
    // Replaces the loaded text, which had no headers, so the empty list is stale until a scan
    // runs.
    form->RichEdit1->setText("O1\r\nO2\r\n");
    form->Transfer.Active = true;
    // The timer handler fires while Transfer.Active is set, and the list stays empty.
    form->Timer4Timer();
    QCOMPARE(form->ComboBox1->count(), 0);
    form->Transfer.Active = false;
    // Unlocking the controls after the transfer lets the deferred scan run, which finds O1 and O2.
    form->SetControlsForTransfer(true);
    QTRY_COMPARE(form->ComboBox1->count(), 2);
  }

  void cutAndCopyFollowTheSelectionAfterAManualScan() {
    auto form = formWith("O1\r\nG01\r\nO2\r\nM30\r\n");
    // "O1\r\n" is 4 bytes, so the selection from 4 to 7 covers exactly "G01".
    form->RichEdit1->SendScintilla(QsciScintilla::SCI_SETSEL, 4L, 7L);
    form->EditMenuClick();
    QVERIFY(form->EditCut->isEnabled());
    // BitBtn1 starts a manual scan. Once it ends, the abort button SpeedButton[13] is disabled
    // again and the selection is unchanged.
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QVERIFY(!form->SpeedButton[13]->isEnabled());
    QCOMPARE(form->RichEdit1->selectedText(), QString("G01"));
    for (QAction* a : {form->EditCut, form->EditCut_s, form->EditCopy, form->EditCopy_s, form->EditDelete})
      QVERIFY2(a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(form->SpeedButton[4]->isEnabled() && form->SpeedButton[5]->isEnabled());
  }

  void theAbortButtonEndsAScan() {
    auto form = formWith("O1\r\n");
    form->ProgramIndex.Complete = false;
    // Fakes a running scan: the index is incomplete and the abort button is enabled.
    form->SpeedButton[13]->setEnabled(true);
    form->SpeedButton13Click();
    QVERIFY(form->ProgramIndex.Complete);
    QVERIFY(!form->SpeedButton[13]->isEnabled());
    // The abort marks the index complete, disables the abort button and re-enables
    // SpeedButton[10].
    QVERIFY(form->SpeedButton[10]->isEnabled());
  }
};

QTEST_MAIN(ProgramIndexWindowTest)
#include "program_index_window_test.moc"
