// The edit commands in the window: find down and up, find next from the button and from F3, replace
// and replace all with their messages, the scan timer and undo, the date stamps, the clipboard and
// delete commands, and the lock of all of them while a transfer holds the window.
#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include "app/main_form.h"
#include "config/options.h"
#include "editor/qt/find_dialogs.h"
#include "editor/qt/nc_editor.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"

namespace {
// The message each not-found search here expects; lastPrompt compares it byte for byte with the
// recorded text, so it must match the program's wording exactly, exclamation mark included.
const char* const kNotFound = "検索文字列が見当たりません！";
// Builds a QString from a UTF-8 literal; used for the Japanese status-bar text compared with panel
// 5.
QString u(const char* s) { return QString::fromUtf8(s); }
}  // namespace

// Each slot builds its own window through makeForm. Prompts go to the recorder rather than to
// message boxes, so a test checks the caption, text and icon of what would have been shown, and an
// empty list proves that nothing was.
class EditCommandsTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  // Collects every prompt the program raises once makeForm has installed it; its answer field is
  // never set here, since none of these commands asks a question.
  RecordingPrompts prompts_;

  // The window is shown and given 10 ms so its start-up events run before the text is set. The
  // recorded list is emptied after that, so each test starts with no prompts. The caret is put at
  // 0 and the editor gets focus, because the searches start from the caret.
  std::unique_ptr<TMainForm> makeForm(const std::string& text) {
    auto form = std::make_unique<TMainForm>();
    form->show();
    QTest::qWait(10);
    setPromptService(&prompts_);
    prompts_.shown.clear();
    form->RichEdit1->setTextUtf8(text);
    form->RichEdit1->setCaretPos(0);
    form->RichEdit1->setFocus();
    return form;
  }
  // The editor's text as UTF-8 bytes, compared whole so that line ends and NUL bytes count.
  static std::string text(const TMainForm& f) { return f.RichEdit1->textUtf8(); }
  // Asks Scintilla for the selection start as a byte offset. With "G01 X1\r\n" lines each line is
  // 8 bytes, so lines start at 0, 8 and 16.
  static long selStart(const TMainForm& f) { return f.RichEdit1->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART); }
  // Sets the selection from anchor 'from' to caret 'to', both byte offsets.
  static void select(TMainForm& f, long from, long to) { f.RichEdit1->SendScintilla(QsciScintilla::SCI_SETSEL, from, to); }
  // True only when the latest prompt has both the caption and the text; an earlier matching prompt
  // does not count.
  bool lastPrompt(const char* caption, const char* message) const {
    return !prompts_.shown.empty() && prompts_.shown.back().caption == caption && prompts_.shown.back().text == message;
  }

 private slots:
  // Settings go to the temporary home, and the options are reset to their defaults, so that
  // earlier runs do not change what the tests see.
  void initTestCase() {
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    OptionValues = TOptionValues{};
  }

  // The find text in lower case finds "G01" too, so the search ignores case. The dialog button,
  // the menu item, tool button 12 and FindNextClick all continue the same search: hits at 0, 8 and
  // 16, then the not-found message.
  void findDownWalksThroughAllThenReportsNotFound() {
    auto form = makeForm("G01 X1\r\ng01 Y2\r\nG01 Z3\r\n");
    form->FindDo_s->trigger();
    QVERIFY(form->FindDialog1->isVisible());
    form->FindDialog1->setFindText("g01");
    QVERIFY(form->FindDialog1->searchDown());
    QTest::mouseClick(form->FindDialog1->FindButton, Qt::LeftButton);
    QCOMPARE(selStart(*form), 0L);
    QCOMPARE(form->RichEdit1->selectedText(), QString("G01"));
    form->FindNext->trigger();
    QCOMPARE(selStart(*form), 8L);
    QCOMPARE(form->RichEdit1->selectedText(), QString("g01"));
    QCOMPARE(form->Document.CaretLine, 2);
    form->SpeedButton[12]->click();
    QCOMPARE(selStart(*form), 16L);
    QVERIFY(prompts_.shown.empty());
    form->FindNextClick();
    QVERIFY(lastPrompt("編集", kNotFound));
    QCOMPARE(prompts_.shown.back().icon, PromptIcon::Information);
    QCOMPARE(selStart(*form), 16L);   // the selection stays
    QCOMPARE(form->RichEdit1->selectedText(), QString("G01"));
    QVERIFY(form->FindDialog1->isVisible());
  }

  void findUpTakesTheNearestOccurrenceAndItsProgram() {
    auto form = makeForm("O1000\r\nG01 G01\r\nX1\r\nO2000\r\nN1 g01 X2 Y3\r\n");
    form->BitBtn1Click();
    QCOMPARE(form->ComboBox1->count(), 2);
    form->FindDialog1->setFindText("G01");
    form->FindDialog1->setSearchDown(false);
    // The caret inside the occurrence on line 5 selects that occurrence.
    const long line5 = form->RichEdit1->lineStartPos(4);
    form->RichEdit1->setCaretPos(line5 + 4);
    form->FindDialog1Find();
    QCOMPARE(selStart(*form), line5 + 3);
    QCOMPARE(form->RichEdit1->selectedText(), QString("g01"));
    // Then the later of the two on line 2, across the line with the other program's header.
    form->FindNextClick();
    QCOMPARE(selStart(*form), form->RichEdit1->lineStartPos(1) + 4);
    QCOMPARE(form->IndexCombo->currentItem(), 0);
    form->FindNextClick();
    QCOMPARE(selStart(*form), form->RichEdit1->lineStartPos(1));
    form->FindNextClick();
    QVERIFY(lastPrompt("編集", kNotFound));
    // After not found, the selection stays on the last hit, as it does when searching down.
    QCOMPARE(selStart(*form), form->RichEdit1->lineStartPos(1));
  }

  // The selection 0..7 covers "G01\r\nX1" (3 + 2 + 2 bytes). The line break is dropped to give
  // "G01X1", which starts at 9, on the third line after the two earlier lines of 5 and 4 bytes.
  void twoSelectedLinesBecomeOneFindText() {
    auto form = makeForm("G01\r\nX1\r\nG01X1\r\n");
    select(*form, 0, 7);
    form->FindDo->trigger();
    QCOMPARE(form->FindDialog1->findText(), QString("G01X1"));
    form->FindDialog1->FindButton->click();
    QCOMPARE(selStart(*form), 9L);
  }

  // With no find text, F3 neither opens the dialog nor prompts. With one, it searches from the
  // caret: 0, then 5, since "G01\r\n" is 5 bytes. F3 sets no abort while no transfer runs.
  void f3FindsNextOnlyWithAFindText() {
    auto form = makeForm("G01\r\nG01\r\n");
    QTest::keyClick(form->RichEdit1, Qt::Key_F3);
    QVERIFY(!form->FindDialog1->isVisible());
    QVERIFY(prompts_.shown.empty());
    form->FindDialog1->setFindText("G01");
    QTest::keyClick(form->RichEdit1, Qt::Key_F3);
    QCOMPARE(form->RichEdit1->selectedText(), QString("G01"));
    QCOMPARE(selStart(*form), 0L);
    QTest::keyClick(form->RichEdit1, Qt::Key_F3);
    QCOMPARE(selStart(*form), 5L);
    QCOMPARE(form->RichEdit1->selectedText(), QString("G01"));
    QVERIFY(!form->Transfer.AbortRequested);
  }

  // Find next with no text opens the dialog instead, and its Find button stays off until a text is
  // typed.
  void findNextWithoutAFindTextAsksForOne() {
    auto form = makeForm("G01\r\n");
    form->SpeedButton[12]->click();
    QVERIFY(form->FindDialog1->isVisible());
    QVERIFY(!form->FindDialog1->FindButton->isEnabled());
    QVERIFY(prompts_.shown.empty());
  }

  // The timer is stopped first so that its interval shows what each click schedules. The lowercase
  // selection is not replaced; the click only moves on to the hit at 8. It schedules nothing, so
  // the interval stays 60000, not the 1000 that an edit sets.
  void replaceWritesUpperCaseAndSkipsALowerCaseSelection() {
    auto form = makeForm("g00 X1\r\nG00 Y2\r\n");
    form->Replace_s->trigger();
    QVERIFY(form->ReplaceDialog1->isVisible());
    form->ReplaceDialog1->setFindText("g00");
    form->ReplaceDialog1->setReplaceText("g01");
    select(*form, 0, 3);   // "g00": only the upper-case find text is replaced
    form->Timer4->stop();
    form->ReplaceDialog1->ReplaceButton->click();
    QCOMPARE(text(*form), std::string("g00 X1\r\nG00 Y2\r\n"));
    QCOMPARE(selStart(*form), 8L);
    QCOMPARE(form->Timer4->interval(), 60000);
    form->ReplaceDialog1->ReplaceButton->click();
    // The second click writes the replacement in upper case ("G01"), searches on, finds nothing
    // and reports under the replace caption. Cancel then sets the interval to 100.
    QCOMPARE(text(*form), std::string("g00 X1\r\nG01 Y2\r\n"));
    QVERIFY(lastPrompt("置換", kNotFound));
    // The change asks for a scan one second later.
    QVERIFY(form->Timer4->isActive());
    QCOMPARE(form->Timer4->interval(), 1000);
    // Find next of the dialog searches downwards from the start of the text.
    form->RichEdit1->setCaretPos(0);
    form->ReplaceDialog1->FindButton->click();
    QCOMPARE(selStart(*form), 0L);
    form->ReplaceDialog1->CancelButton->click();
    QVERIFY(!form->ReplaceDialog1->isVisible());
    QCOMPARE(form->Timer4->interval(), 100);
  }

  void replaceAllIsOnePassAndOneUndoStep() {
    const std::string before = "G00 X1\r\ng00 Y2\r\nN3 G00G00\r\n（G00）\r\n";
    auto form = makeForm(before);
    QVERIFY(!form->RichEdit1->canUndo());
    form->RichEdit1->setCaretPos(20);
    form->ReplaceClick();
    form->ReplaceDialog1->setFindText("G00");
    form->ReplaceDialog1->setReplaceText("g00g00");   // holds the find text: must not run on
    form->ReplaceDialog1->ReplaceAllButton->click();
    const std::string after = "G00G00 X1\r\nG00G00 Y2\r\nN3 G00G00G00G00\r\n（G00G00）\r\n";
    QCOMPARE(text(*form), after);
    QVERIFY(lastPrompt("すべて置換", "すべて置換しました｡"));
    QVERIFY(!form->ReplaceDialog1->isVisible());
    // The headers may have changed: a scan follows as after any edit.
    QVERIFY(form->Timer4->isActive());
    QCOMPARE(form->Timer4->interval(), 1000);
    QCOMPARE(form->RichEdit1->caretPos(), 0L);
    QVERIFY(!form->RichEdit1->hasSelectedText());
    QVERIFY(form->RichEdit1->isModified());

    // The menu refresh enables the undo tool button (7); a single click restores the whole text,
    // and nothing is left to undo after it.
    form->EditMenuClick();
    QVERIFY(form->SpeedButton[7]->isEnabled());
    form->SpeedButton[7]->click();   // one undo brings the whole text back
    QCOMPARE(text(*form), before);
    QVERIFY(!form->RichEdit1->canUndo());
    QVERIFY(!form->SpeedButton[7]->isEnabled());
  }

  // A replacement holding a NUL (pasted into the dialog) is written whole by both buttons, and the
  // single replace goes on behind all of it.
  void replaceAndReplaceAllWriteTheSameText() {
    // "G1\0X9" is 5 bytes, so each replaced line is 10 bytes, and the whole text after both
    // replacements is 20. The length is given explicitly because the literal holds NULs.
    const std::string before = "G00 X1\r\nG00 Y2\r\n";
    const QString with = QString("g1") + QChar(0) + "x9";
    const std::string after = std::string("G1\0X9 X1\r\nG1\0X9 Y2\r\n", 20);

    auto single = makeForm(before);
    single->ReplaceClick();
    single->ReplaceDialog1->setFindText("G00");
    single->ReplaceDialog1->setReplaceText(with);
    QCOMPARE(single->ReplaceDialog1->replaceText(), with);
    single->ReplaceDialog1->FindButton->click();
    QCOMPARE(selStart(*single), 0L);
    single->ReplaceDialog1->ReplaceButton->click();
    // The first line is now 10 bytes, 8 of them ahead of the untouched second line, giving 18. The
    // search goes on from the end of the replacement and selects the next "G00" at 10, not a point
    // inside the NUL.
    QCOMPARE(text(*single), std::string("G1\0X9 X1\r\nG00 Y2\r\n", 18));
    QCOMPARE(selStart(*single), 10L);   // the next occurrence, behind the whole replacement
    QCOMPARE(single->RichEdit1->selectedText(), QString("G00"));
    single->ReplaceDialog1->ReplaceButton->click();
    QCOMPARE(text(*single), after);
    QVERIFY(lastPrompt("置換", kNotFound));
    // The caret ends at 15, behind the second 5-byte replacement that starts at 10.
    QCOMPARE(single->RichEdit1->caretPos(), 15L);
    single->ReplaceDialog1->CancelButton->click();

    auto all = makeForm(before);
    all->ReplaceClick();
    all->ReplaceDialog1->setFindText("G00");
    all->ReplaceDialog1->setReplaceText(with);
    all->ReplaceDialog1->ReplaceAllButton->click();
    QCOMPARE(text(*all), after);
  }

  // Replace all with no hit prompts under its own caption, keeps the dialog open and leaves no
  // undo step.
  void replaceAllWithNothingToReplace() {
    auto form = makeForm("X1\r\n");
    form->ReplaceClick();
    form->ReplaceDialog1->setFindText("G00");
    form->ReplaceDialog1->ReplaceAllButton->click();
    QVERIFY(lastPrompt("すべて置換", kNotFound));
    QVERIFY(form->ReplaceDialog1->isVisible());
    QCOMPARE(text(*form), std::string("X1\r\n"));
    QVERIFY(!form->RichEdit1->canUndo());
  }

  // The stamp replaces the selection "(OLD)" (bytes 3 to 8) with "( date )". The day is read
  // before and after the command, so a run across midnight still matches one of them.
  void dateStampsReplaceTheSelection() {
    auto form = makeForm("N1 (OLD) X1\r\n");
    const QLocale locale = QLocale::system();
    const QString dayBefore = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    select(*form, 3, 8);
    form->EditDate_s->trigger();
    const QString dayAfter = locale.toString(QDate::currentDate(), QLocale::ShortFormat);
    const QString got = QString::fromStdString(text(*form));
    QVERIFY2(got == "N1 ( " + dayBefore + " ) X1\r\n" || got == "N1 ( " + dayAfter + " ) X1\r\n", qPrintable(got));

    form->RichEdit1->setTextUtf8("X1");
    form->RichEdit1->setCaretPos(2);
    form->EditDateTime->trigger();
    const QString stamped = QString::fromStdString(text(*form));
    // The date-time stamp is inserted at the caret behind "X1". The time part needs hours, minutes
    // and seconds, and it must carry no zone name or offset.
    QRegularExpression shape("^X1\\( (.+) (\\d{1,2}\\D\\d{2}\\D\\d{2}.*) \\)$");
    QRegularExpressionMatch m = shape.match(stamped);
    QVERIFY2(m.hasMatch(), qPrintable(stamped));
    QVERIFY(m.captured(1) == dayBefore || m.captured(1) == locale.toString(QDate::currentDate(), QLocale::ShortFormat));
    QVERIFY2(!m.captured(2).contains("UTC") && !m.captured(2).contains(QRegularExpression("[+-]\\d\\d:?\\d\\d$")),
             qPrintable(stamped));
  }

  // Nothing selected: cut and tool button 5 are off. Once 0..3 is selected, tool button 5 copies
  // "G01", cut removes it, and tool button 6 pastes it at byte 3.
  void clipboardDeleteAndSelectAll() {
    auto form = makeForm("G01 X1\r\n");
    form->EditMenuClick();
    QVERIFY(!form->EditCut->isEnabled());
    QVERIFY(!form->SpeedButton[5]->isEnabled());
    select(*form, 0, 3);
    form->EditMenuClick();
    QVERIFY(form->EditCopy->isEnabled() && form->EditCut_s->isEnabled() && form->SpeedButton[4]->isEnabled());
    form->SpeedButton[5]->click();
    QCOMPARE(QApplication::clipboard()->text(), QString("G01"));
    form->EditCut_s->trigger();
    QCOMPARE(text(*form), std::string(" X1\r\n"));
    QVERIFY(!form->EditCut->isEnabled());   // nothing selected any more
    form->RichEdit1->setCaretPos(3);
    form->SpeedButton[6]->click();
    QCOMPARE(text(*form), std::string(" X1G01\r\n"));

    // Ctrl+Delete clears the selection, not the word behind the caret.
    select(*form, 0, 3);
    form->EditMenuClick();
    // Ctrl+Delete here removes the selected " X1" and leaves "G01\r\n".
    QTest::keyClick(form->RichEdit1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(text(*form), std::string("G01\r\n"));

    // In insert mode, select all shows the selection text in panel 5; the next test checks that
    // overwrite mode does not.
    form->EditAll_s->trigger();
    QCOMPARE(form->RichEdit1->selectedText(), QString("G01\r\n"));
    QCOMPARE(form->StatusBar1->panel(5), u("選択範囲"));
    QVERIFY(form->EditDelete->isEnabled());
    form->EditDelete->trigger();
    QCOMPARE(text(*form), std::string());

    // While the abort button is enabled (a transfer or a scan runs) cut, copy and delete stay off.
    form->RichEdit1->setTextUtf8("G01");
    // Tool button 13 enabled stands for a running transfer or scan. The menu refresh reads it and
    // turns cut, copy and delete off even with a selection. It is switched back off so the window
    // ends unlocked.
    select(*form, 0, 3);
    form->SpeedButton[13]->setEnabled(true);
    form->EditMenuClick();
    QVERIFY(!form->EditCopy->isEnabled() && !form->EditDelete_s->isEnabled() && !form->SpeedButton[4]->isEnabled());
    form->SpeedButton[13]->setEnabled(false);
  }

  // The keyboard stays with the dialog: the second Enter is find next again, not a line break in
  // the editor that shows the hit.
  void enterTwiceInTheFindAndReplaceDialogsFindsTwice() {
    // Runs twice, once with the find dialog and once with the replace dialog.
    const std::string before = "G01 X1\r\nG01 Y2\r\nG01 Z3\r\n";
    for (bool replace : {false, true}) {
      auto form = makeForm(before);
      QVERIFY(QTest::qWaitForWindowActive(form.get()));
      SearchDialogBase* dialog = replace ? static_cast<SearchDialogBase*>(form->ReplaceDialog1) : form->FindDialog1;
      (replace ? form->Replace : form->FindDo)->trigger();
      QVERIFY(QTest::qWaitForWindowActive(dialog));
      QTRY_COMPARE(QGuiApplication::focusWindow(), dialog->windowHandle());
      // Keys sent to no widget go to whichever widget has focus, as real typing does. Two Enters
      // must give hits 0 and 8 with the text unchanged, so neither Enter reaches the editor.
      QTest::keyClicks(static_cast<QWidget*>(nullptr), "G01");   // to whatever has the keyboard, as typed
      QCOMPARE(dialog->findText(), QString("G01"));
      for (long hit : {0L, 8L}) {
        QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_Return);
        QCOMPARE(text(*form), before);
        QCOMPARE(selStart(*form), hit);
        QCOMPARE(form->RichEdit1->selectedText(), QString("G01"));
      }
      QCOMPARE(QApplication::activeWindow(), dialog);
      QCOMPARE(QApplication::focusWidget(), dialog->FindEdit);
      QVERIFY(prompts_.shown.empty());
    }
  }

  // Find next from the window gives the keys back to the editor (F3 goes on from there).
  void findNextFromTheWindowGivesTheEditorTheKeys() {
    // The tool-bar click activates the window, and ComboBox1 takes focus. After find next, focus
    // must be in the editor, so F3 continues from the hit at 0 to the one at 5.
    auto form = makeForm("G01\r\nG01\r\n");
    form->FindDo->trigger();
    QVERIFY(QTest::qWaitForWindowActive(form->FindDialog1));
    form->FindDialog1->setFindText("G01");
    form->activateWindow();   // as the click on the tool bar does
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    form->ComboBox1->setFocus();
    form->SpeedButton[12]->click();
    QCOMPARE(selStart(*form), 0L);
    QCOMPARE(QApplication::focusWidget(), form->RichEdit1);
    QTest::keyClick(static_cast<QWidget*>(nullptr), Qt::Key_F3);
    QCOMPARE(selStart(*form), 5L);
  }

  // Insert switches to overwrite mode. For both select-all actions, panel 5 stays empty while cut
  // and tool button 5 are still enabled.
  void selectAllInOverwriteModeLeavesPanel5() {
    auto form = makeForm("G01 X1\r\n");
    QTest::keyClick(form->RichEdit1, Qt::Key_Insert);
    QVERIFY(!form->InsertMode);
    for (QAction* all : {form->EditAll, form->EditAll_s}) {
      form->RichEdit1->setCaretPos(0);
      QCOMPARE(form->StatusBar1->panel(5), QString());
      all->trigger();
      QCOMPARE(form->RichEdit1->selectedText(), QString("G01 X1\r\n"));
      QCOMPARE(form->StatusBar1->panel(5), QString());
      QVERIFY(form->EditCut->isEnabled() && form->SpeedButton[5]->isEnabled());
    }
    // Clearing the selection still clears a panel set by hand.
    form->StatusBar1->setPanel(5, u("選択範囲"));
    form->RichEdit1->setCaretPos(0);
    QCOMPARE(form->StatusBar1->panel(5), QString());
  }

  // While a manual scan locks the edit commands, the editor's own keys for them do nothing either.
  void theEditorsOwnEditingKeysObeyTheLock() {
    // Each key is pressed with 0..3 selected while the extraction lock is on. The text and the
    // clipboard must stay as they were; the key's name is printed when one fails.
    const std::string before = "G01 X1\r\nG02 Y2\r\n";
    struct Key {
      Qt::Key key;
      Qt::KeyboardModifiers mods;
    } keys[] = {{Qt::Key_X, Qt::ControlModifier}, {Qt::Key_Delete, Qt::ShiftModifier},
                {Qt::Key_V, Qt::ControlModifier}, {Qt::Key_Insert, Qt::ShiftModifier},
                {Qt::Key_Z, Qt::ControlModifier}, {Qt::Key_L, Qt::ControlModifier},
                {Qt::Key_D, Qt::ControlModifier},
                {Qt::Key_Backspace, {}},          {Qt::Key_Delete, {}},
                {Qt::Key_Return, {}},             {Qt::Key_Enter, Qt::KeypadModifier},
                {Qt::Key_Tab, {}},                {Qt::Key_G, {}},
                {Qt::Key_Space, {}}};
    auto form = makeForm(before);
    // Deleting the first "G" and typing it again leaves the text as it was but puts a step on the
    // undo stack, so Ctrl+Z has something it must not undo.
    QTest::keyClick(form->RichEdit1, Qt::Key_Delete);   // an edit to undo
    QTest::keyClicks(form->RichEdit1, "G");
    const std::string edited = text(*form);
    QVERIFY(form->RichEdit1->canUndo());
    QApplication::clipboard()->setText("PASTED");
    form->SetControlsForExtraction(false);
    for (const Key& k : keys) {
      select(*form, 0, 3);
      QTest::keyClick(form->RichEdit1, k.key, k.mods);
      QVERIFY2(text(*form) == edited, qPrintable(QKeySequence(QKeyCombination(k.mods, k.key)).toString()));
      QCOMPARE(QApplication::clipboard()->text(), QString("PASTED"));
    }
    // Copy and select all are locked as their menu items; moving the caret is not.
    select(*form, 0, 3);
    QTest::keyClick(form->RichEdit1, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("PASTED"));
    QTest::keyClick(form->RichEdit1, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(form->RichEdit1->selectedText(), QString("G01"));
    QTest::keyClick(form->RichEdit1, Qt::Key_Down);
    QCOMPARE(form->RichEdit1->lineOfPos(form->RichEdit1->caretPos()), 1);

    // Once unlocked, Ctrl+X works again and cuts the first three bytes.
    form->SetControlsForExtraction(true);
    select(*form, 0, 3);
    QTest::keyClick(form->RichEdit1, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), QString("G01"));
    QCOMPARE(text(*form), edited.substr(3));
  }

  // Enabling is refreshed when the menu opens, so a stale disabled copy item becomes enabled
  // again. The menu's opening also gives the items their icons.
  void editMenuOpeningRefreshesItsItems() {
    auto form = makeForm("G01");
    select(*form, 0, 3);
    form->EditCopy->setEnabled(false);   // stale: the selection already enables it, the menu must too
    emit form->EditMenu->aboutToShow();
    QVERIFY(form->EditCopy->isEnabled());
    QVERIFY(!form->EditUndo->icon().isNull());
    emit form->FindMenu->aboutToShow();
    QVERIFY(!form->FindDo->icon().isNull());
  }

  // The dialogs hold find and replace texts before the lock, so the unlock at the end can show
  // that replace all works again.
  void everythingIsOffWhileATransferHoldsTheWindow() {
    auto form = makeForm("G00 X1\r\nG00 Y2\r\n");
    form->FindDialog1->setFindText("G00");
    form->FindDo->trigger();
    form->ReplaceDialog1->setFindText("G00");
    form->ReplaceDialog1->setReplaceText("G01");
    form->ReplaceClick();
    form->RichEdit1->setFocus();
    form->RichEdit1->setCaretPos(0);
    // As the send button locks it.
    form->SetControlsForTransfer(false);
    form->RichEdit1->setReadOnly(true);
    form->Transfer.Active = true;

    QVERIFY(!form->FindDialog1->isEnabled());
    QVERIFY(!form->ReplaceDialog1->isEnabled());
    for (QAction* a : {form->FindDo_s, form->Replace_s, form->EditDate_s, form->EditDateTime_s, form->EditPaste_s,
                       form->EditAll_s, form->EditCut_s, form->EditUndo_s})
      QVERIFY2(!a->isEnabled(), qPrintable(a->objectName()));
    QVERIFY(!form->FindMenu->isEnabled() && !form->EditMenu->isEnabled() && !form->SpeedButton[12]->isEnabled());

    // F3 asks for the abort and finds nothing.
    QTest::keyClick(form->RichEdit1, Qt::Key_F3);
    // During a transfer, F3 requests the abort instead of searching.
    QVERIFY(form->Transfer.AbortRequested);
    QVERIFY(!form->RichEdit1->hasSelectedText());
    // Handlers reached any other way do nothing.
    form->FindNextClick();
    form->ReplaceDialog1Replace(true);
    form->ReplaceDialog1Replace(false);
    form->EditDateClick();
    form->FindDoClick();
    QTest::keyClick(form->RichEdit1, Qt::Key_Delete, Qt::ControlModifier);
    QCOMPARE(text(*form), std::string("G00 X1\r\nG00 Y2\r\n"));
    QVERIFY(!form->RichEdit1->hasSelectedText());
    QVERIFY(prompts_.shown.empty());

    // The abort flag is cleared and the controls are enabled again. Replace all then uses the
    // texts set before the lock and changes both lines.
    form->Transfer.Active = false;
    form->Transfer.AbortRequested = false;
    form->SetControlsForTransfer(true);
    QVERIFY(form->FindDialog1->isEnabled() && form->ReplaceDialog1->isEnabled());
    QVERIFY(form->FindDo_s->isEnabled() && form->Replace_s->isEnabled() && form->EditDate_s->isEnabled());
    form->ReplaceDialog1->ReplaceAllButton->click();
    QCOMPARE(text(*form), std::string("G01 X1\r\nG01 Y2\r\n"));
  }
};

// QTEST_MAIN builds the application object and runs every private slot in order; the moc include
// compiles the Q_OBJECT class declared in this file.
QTEST_MAIN(EditCommandsTest)
#include "edit_commands_test.moc"
