// The jump-target search from the popup menu and the breakpoint gutter, driven through the window.
#include <QtTest>

#include <fstream>

#include "app/main_form.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"

// Each test builds its own window through formWith, while the temporary home and the recording
// prompt service are shared by every test. Because formWith clears prompts_ after loading, each
// check counts only the dialogs raised by its own steps.
class JumpGutterTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  // Dialogs go into this recorder instead of being shown. It is installed once in initTestCase and
  // answers for every window the tests create.
  RecordingPrompts prompts_;

  // Writes the text in binary mode so the CRLF line ends reach the file unchanged, then loads it
  // as a dropped file. It then waits for the program index scan to finish.
  std::unique_ptr<TMainForm> formWith(const std::string& text) {
    auto form = std::make_unique<TMainForm>();
    form->show();
    std::string path = home_.filePath("p.nc").toStdString();
    std::ofstream(path, std::ios::binary) << text;
    form->WMDropFiles({QString::fromStdString(path)});
    // Polls every 10 ms and stops as soon as the index reports Complete. After 1000 rounds, about
    // ten seconds, the test goes on whether or not the scan finished.
    for (int i = 0; i < 1000 && !form->ProgramIndex.Complete; ++i) QTest::qWait(10);
    // Dialogs raised by the load itself are dropped here, so the tests start counting from zero.
    prompts_.shown.clear();
    return form;
  }

  // A real click on the gutter beside the 0-based line: on the mark's column, or on the numbers.
  static void clickGutter(TMainForm& form, int line, bool onNumbers = false) {
    NcEditor* ed = form.RichEdit1;
    // Half of margin 0 lands in the middle of the numbers. Margin 0 plus half of margin 1 lands in
    // the middle of the mark column. For example, with widths 40 and 16, x is 20 or 48.
    int x = onNumbers ? ed->marginWidth(0) / 2 : ed->marginWidth(0) + ed->marginWidth(1) / 2;
    long pos = ed->lineStartPos(line);
    // The top of the line's pixel row plus half a text height puts the click in the vertical
    // middle of that line.
    int y = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos)) +
            static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL)) / 2;
    QTest::mouseClick(ed->viewport(), Qt::LeftButton, {}, QPoint(x, y));
  }
  // SCI_MARKERGET returns a bit mask of every marker on the line, so any nonzero value counts as
  // marked.
  static bool markedLine(TMainForm& form, int line) {
    return form.RichEdit1->SendScintilla(QsciScintilla::SCI_MARKERGET, static_cast<unsigned long>(line)) != 0;
  }
  static void caretTo(TMainForm& form, int line) {
    // The caret goes one position past the line start, which puts it inside the line rather than
    // on the boundary with the line before.
    form.RichEdit1->setCaretPos(form.RichEdit1->lineStartPos(line) + 1);
  }

 private slots:
  void initTestCase() {
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    setPromptService(&prompts_);
    // Starts from default options. Tests that change NoAutoIndex reset the options again when they
    // finish.
    OptionValues = TOptionValues{};
  }

  void theGutterIsVisibleBesideTheNumbers() {
    auto form = formWith("O1\r\nG00\r\n");
    QVERIFY(form->RichEdit1->marginWidth(0) > 0);
    QVERIFY(form->RichEdit1->marginWidth(1) > 0);
    // A sensitive margin reports clicks instead of letting them move the selection, which the
    // breakpoint toggle relies on.
    QVERIFY(form->RichEdit1->marginSensitivity(1));
  }

  void aClickSetsAndASecondClickClearsTheBreakpoint() {
    auto form = formWith("O1\r\nG00 X1.\r\n\r\nG01 Z-1.\r\nM30\r\n");
    QVERIFY(!form->jump_bp->isEnabled());
    clickGutter(*form, 3);
    QCOMPARE(form->Document.BreakpointLine, 4);
    QVERIFY(form->jump_bp->isEnabled());
    QVERIFY(markedLine(*form, 3));
    QVERIFY(form->RichEdit1->hasFocus() || !QApplication::focusWidget());

    // Another line's click changes nothing while line 4 holds the breakpoint.
    clickGutter(*form, 1, true);
    QCOMPARE(form->Document.BreakpointLine, 4);
    QVERIFY(!markedLine(*form, 1));

    // Clicking on the numbers of the marked line clears it too, so both margins toggle the
    // breakpoint.
    clickGutter(*form, 3, true);
    QCOMPARE(form->Document.BreakpointLine, -1);
    QVERIFY(!form->jump_bp->isEnabled());
    QVERIFY(!markedLine(*form, 3));

    // Never on the first line, never on an empty line.
    clickGutter(*form, 0);
    QCOMPARE(form->Document.BreakpointLine, -1);
    clickGutter(*form, 2);
    QCOMPARE(form->Document.BreakpointLine, -1);
    QVERIFY(!markedLine(*form, 0) && !markedLine(*form, 2));
  }

  void theMarkStaysOnItsLineNumberWhileTheTextChanges() {
    auto form = formWith("O1\r\nG00\r\nG01\r\nM30\r\n");
    clickGutter(*form, 2);
    QCOMPARE(form->Document.BreakpointLine, 3);
    form->RichEdit1->setCaretPos(0);
    QTest::keyClicks(form->RichEdit1, "(A)");
    QTest::keyClick(form->RichEdit1, Qt::Key_Return);
    QVERIFY(markedLine(*form, 2));
    QVERIFY(!markedLine(*form, 3));
    QCOMPARE(form->Document.BreakpointLine, 3);
  }

  void jumpBpSelectsTheBreakpointLine() {
    auto form = formWith("O1\r\nG00\r\nG01 X10.\r\nM30\r\n");
    form->jump_bp->trigger();   // disabled and without a breakpoint: nothing
    clickGutter(*form, 2);
    form->RichEdit1->setCaretPos(0);
    // The caret is moved to 0 first, so the jump must move it. The selection is the whole line
    // without its line end.
    form->jump_bp->trigger();
    QCOMPARE(form->Document.CaretLine, 3);
    QCOMPARE(form->RichEdit1->selectedText(), QString("G01 X10."));
  }

  void theProgramListFollowsTheJumpToTheBreakpoint() {
    auto form = formWith("O1\r\nG00\r\nO2\r\nG01 X10.\r\nM30\r\n");
    QCOMPARE(form->ComboBox1->count(), 2);
    clickGutter(*form, 3);
    caretTo(*form, 1);
    form->SelectProgramItem(2);
    QCOMPARE(form->IndexCombo->currentItem(), 0);
    form->jump_bp->trigger();
    QCOMPARE(form->Document.CaretLine, 4);
    QCOMPARE(form->IndexCombo->currentItem(), 1);
  }

  void newDocumentAndLoadResetTheBreakpoint() {
    auto form = formWith("O1\r\nG00\r\nM30\r\n");
    clickGutter(*form, 1);
    QCOMPARE(form->Document.BreakpointLine, 2);
    // After open1Click the breakpoint is gone from every place it is kept: the document, the
    // action, the editor's mark and the marker.
    form->open1Click();
    QCOMPARE(form->Document.BreakpointLine, -1);
    QVERIFY(!form->jump_bp->isEnabled());
    QCOMPARE(form->RichEdit1->breakpointMark(), -1);
    QVERIFY(!markedLine(*form, 1));

    std::string path = home_.filePath("q.nc").toStdString();
    std::ofstream(path, std::ios::binary) << "O2\r\nG00\r\nG01\r\nM30\r\n";
    form->WMDropFiles({QString::fromStdString(path)});
    clickGutter(*form, 2);
    QCOMPARE(form->Document.BreakpointLine, 3);
    form->RichEdit1->setModified(false);
    form->WMDropFiles({QString::fromStdString(path)});
    QCOMPARE(form->Document.BreakpointLine, -1);
    QVERIFY(!form->jump_bp->isEnabled());
    QVERIFY(!markedLine(*form, 2));
  }

  void theGutterIsLockedDuringATransfer() {
    auto form = formWith("O1\r\nG00\r\nM30\r\n");
    form->SetControlsForTransfer(false);
    QVERIFY(!form->RichEdit1->gutterEnabled());
    clickGutter(*form, 1);
    QCOMPARE(form->Document.BreakpointLine, -1);
    form->SetControlsForTransfer(true);
    clickGutter(*form, 1);
    QCOMPARE(form->Document.BreakpointLine, 2);
  }

  void jumpFindsTheCalledProgramAndTheGotoTarget() {
    auto form = formWith("O0001(MAIN)\r\nM98 P1000 L2\r\nGOTO 20\r\nN20 G00\r\nM30\r\nO1000(SUB)\r\nM99\r\n");
    QCOMPARE(form->ComboBox1->count(), 2);
    caretTo(*form, 1);
    form->jump->trigger();
    QCOMPARE(form->Document.CaretLine, 6);
    // A header selection runs up to the line feed, so it ends with the carriage return.
    QCOMPARE(form->RichEdit1->selectedText(), QString("O1000(SUB)\r"));
    QCOMPARE(form->ComboBox1->currentIndex(), 1);
    QCOMPARE(form->StatusBar1->panel(6), QString());
    QVERIFY(prompts_.shown.empty());

    caretTo(*form, 2);
    form->jump->trigger();
    QCOMPARE(form->Document.CaretLine, 4);
    QCOMPARE(form->RichEdit1->selectedText(), QString("N20"));
  }

  // The jump acts on the text as it is, whether or not the index has been rescanned since the edit.
  void theJumpFollowsEditsAtOnce_data() {
    QTest::addColumn<bool>("autoOff");
    QTest::addColumn<QString>("afterLine2");   // typed after an Enter at the end of line 2
    QTest::addColumn<QString>("atEnd");        // typed at the end of the text
    QTest::addColumn<int>("callLine");         // 0-based line of the call, after the typing
    QTest::addColumn<int>("target");           // 1-based header line the jump selects
    QTest::addColumn<QString>("selected");
    QTest::newRow("a line added above the header") << false << "" << "" << 3 << 8 << "O2000(SUB)\r";
    QTest::newRow("a program typed, automatic search on")
        << false << "M98 P3000" << "O3000(NEW)" << 2 << 12 << "O3000(NEW)\r";
    QTest::newRow("a program typed, automatic search off")
        << true << "M98 P3000" << "O3000(NEW)" << 2 << 12 << "O3000(NEW)\r";
  }
  void theJumpFollowsEditsAtOnce() {
    QFETCH(bool, autoOff);
    QFETCH(QString, afterLine2);
    QFETCH(QString, atEnd);
    QFETCH(int, callLine);
    QFETCH(int, target);
    QFETCH(QString, selected);
    OptionValues.NoAutoIndex = autoOff;
    auto form = formWith("O1000(MAIN)\r\nN10 G00 X0\r\nN20 M98 P2000\r\nN30 GOTO 50\r\nN40 G01 X1.\r\n"
                         "N50 M30\r\nO2000(SUB)\r\nN1 G00 X0\r\nN2 M99\r\n%\r\n");
    // With the automatic search off, the list is filled by clicking BitBtn1, so both rows start
    // from two indexed programs before the edit.
    if (autoOff) QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(form->ComboBox1->count(), 2);

    NcEditor* ed = form->RichEdit1;
    ed->setCaretPos(ed->SendScintilla(QsciScintilla::SCI_GETLINEENDPOSITION, 1UL));
    QTest::keyClick(ed, Qt::Key_Return);
    QTest::keyClicks(ed, afterLine2);
    if (!atEnd.isEmpty()) {
      ed->setCaretPos(ed->length());
      QTest::keyClicks(ed, atEnd);
      QTest::keyClick(ed, Qt::Key_Return);
      QTest::keyClicks(ed, "M99");
    }
    caretTo(*form, callLine);
    form->jump->trigger();

    QVERIFY(prompts_.shown.empty());
    QCOMPARE(form->Document.CaretLine, target);
    QCOMPARE(ed->selectedText(), selected);
    // The index combo's current entry must also point at the selected header line.
    auto item = form->IndexCombo->currentProgramItem();
    QVERIFY(item && item->line == target);
    OptionValues = TOptionValues{};
  }

  // A file loaded with the automatic search off, after a manual scan of the text before: the jump
  // scans the new text and selects the called header as in a scanned text.
  void theJumpScansAFileLoadedWithTheAutomaticSearchOff() {
    OptionValues.NoAutoIndex = true;
    auto form = formWith("O1\r\nG00\r\n");
    QTest::mouseClick(form->BitBtn1, Qt::LeftButton);
    QCOMPARE(form->ComboBox1->count(), 1);
    std::string path = home_.filePath("q.nc").toStdString();
    std::ofstream(path, std::ios::binary) << "O1000\r\nM98 P2000\r\nM30\r\nO2000\r\nM99\r\n";
    form->WMDropFiles({QString::fromStdString(path)});
    QCOMPARE(form->ComboBox1->count(), 0);
    caretTo(*form, 1);
    form->jump->trigger();
    QVERIFY(prompts_.shown.empty());
    QCOMPARE(form->Document.CaretLine, 4);
    QCOMPARE(form->RichEdit1->selectedText(), QString("O2000\r"));
    QCOMPARE(form->ComboBox1->count(), 2);
    OptionValues = TOptionValues{};
  }

  void jumpMessagesAndAnUnreadableNumber() {
    auto form = formWith("O1\r\nM98 P2000\r\nM98 P10 00\r\nG00\r\nM30\r\n");
    caretTo(*form, 1);
    form->jump->trigger();
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(prompts_.shown[0].caption), QString::fromUtf8("ﾒｲﾝﾌﾟﾛｸﾞﾗﾑ検索"));
    QCOMPARE(QString::fromStdString(prompts_.shown[0].text), QString::fromUtf8("ﾒｲﾝﾌﾟﾛｸﾞﾗﾑが見当たりません！"));
    QVERIFY(prompts_.shown[0].icon == PromptIcon::Information);
    QCOMPARE(form->StatusBar1->panel(6), QString());
    QCOMPARE(form->Document.CaretLine, 2);

    // A number split by a blank gives a second dialog quoting "10 00". The window stays enabled
    // afterwards.
    caretTo(*form, 2);
    form->jump->trigger();
    QCOMPARE(prompts_.shown.size(), size_t(2));
    QCOMPARE(QString::fromStdString(prompts_.shown[1].text), QString::fromUtf8("\"10 00\" は番号として読めません｡"));
    QCOMPARE(form->StatusBar1->panel(6), QString());
    QVERIFY(form->isEnabled());

    // A line with none of GOTO, M98 or G65 gives a dialog naming those three commands.
    caretTo(*form, 3);
    form->jump->trigger();
    QCOMPARE(QString::fromStdString(prompts_.shown.back().text),
             QString::fromUtf8("GOTO文､M98文,G65文を選択してください｡"));
  }

  void theSameProgramMessageIsThePlainDialog() {
    // N20 exists only in O2, but the GOTO sits in O1, so the search stays within O1 and fails.
    // Unlike a found target, this leaves the search text in status panel 6.
    auto form = formWith("O1\r\nGOTO 20\r\nM30\r\nO2\r\nN20\r\nM99\r\n");
    caretTo(*form, 1);
    form->jump->trigger();
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(prompts_.shown[0].caption), QString("TesvoV3"));
    QCOMPARE(QString::fromStdString(prompts_.shown[0].text),
             QString::fromUtf8("同ﾌﾟﾛｸﾞﾗﾑ内のｼｰｹﾝｽ番号20 は\n検索出来ませんでした｡!!"));
    QCOMPARE(form->StatusBar1->panel(6), QString::fromUtf8("GOTO 先検索中"));
  }
};

QTEST_MAIN(JumpGutterTest)
#include "jump_gutter_test.moc"
