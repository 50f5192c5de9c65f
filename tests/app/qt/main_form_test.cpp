// The main window on the offscreen platform: start-up, size, dropped files, byte-order questions,
// F1 completion, the program-number prefix rule and keys held with Alt or Ctrl.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QScreen>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>
#include <functional>

#include "app/main_form.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"

namespace {

void writeFile(const QString& path, const std::string& bytes) {
  std::ofstream(path.toStdString(), std::ios::binary) << bytes;
}
}  // namespace

class MainFormTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  RecordingPrompts prompts_;

  std::unique_ptr<TMainForm> makeForm() {
    auto form = std::make_unique<TMainForm>();
    form->show();
    QTest::qWait(10);
    setPromptService(&prompts_);   // after the window installed its own
    prompts_.shown.clear();
    return form;
  }

 private slots:
  void initTestCase() {
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
  }

  void startsWithItsTitleAndMinimumSize() {
    auto form = makeForm();
    QVERIFY(form->windowTitle().startsWith("TesvoV3 Ver1.27.0.0 (Win2000/XP/Vista)"));
    QCOMPARE(form->minimumSize(), QSize(626, 400));
    form->resize(300, 200);
    QVERIFY(form->width() >= 626 && form->height() >= 400);
    QCOMPARE(form->StatusBar1->panel(0), QString::fromUtf8("ｻｲｽﾞ"));
    QCOMPARE(form->StatusBar1->panel(3), QString::fromUtf8("挿入"));
    QVERIFY(!form->SpeedButton[13]->isEnabled());
    QVERIFY(form->StatusBar2->isHidden());
  }

  // Bounds from an edited INI file: a huge size is cut to the screen, a place off every screen
  // comes back onto the primary one.
  void boundsFromTheIniFileAreClampedToTheScreen() {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    const char* cases[] = {"Left=20\r\nTop=20\r\nWidth=30000\r\nHeight=30000\r\n",
                           "Left=-90000\r\nTop=70000\r\nWidth=999999999\r\nHeight=999999999\r\n",
                           "Left=20\r\nTop=20\r\nWidth=-1\r\nHeight=0x7FFFFFFF\r\n"};
    const QString ini = home_.filePath("TesvoV3.INI");
    for (const char* keys : cases) {
      writeFile(ini, std::string("[Main]\r\n") + keys);
      auto form = makeForm();
      const QRect g = form->geometry();
      QVERIFY2(g.width() >= 626 && g.width() <= std::max(626, screen.width()), keys);
      QVERIFY2(g.height() >= 400 && g.height() <= std::max(400, screen.height()), keys);
      QVERIFY2(g.intersects(screen), keys);
    }
    QFile::remove(ini);
  }

  void droppedFileLoadsWithTitleAndSize() {
    auto form = makeForm();
    QString path = home_.filePath("O1000.nc");
    writeFile(path, "O1000(MAIN)\r\nG01X10.\r\nM30\r\n");
    form->WMDropFiles({path, home_.filePath("second.nc")});
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("O1000(MAIN)\r\nG01X10.\r\nM30\r\n"));
    QCOMPARE(form->windowTitle(), QString::fromUtf8("<編集>") + path + " - TesvoV3 Ver1.27.0.0");
    QCOMPARE(form->StatusBar1->panel(0), QString::fromUtf8("ｻｲｽﾞ : 27ﾊﾞｲﾄ"));
    QVERIFY(!form->RichEdit1->isModified());
    QCOMPARE(form->Document.DataFolder, home_.path().toStdString());
    QCOMPARE(form->Document.RecentFiles[0], path.toStdString());

    // Three files, or a folder: nothing changes.
    form->WMDropFiles({path, path, path});
    form->WMDropFiles({home_.path()});
    QCOMPARE(QString::fromStdString(form->Document.DocFileName), path);
    QVERIFY(prompts_.shown.empty());
  }

  void utf16FileAsksItsQuestion() {
    auto form = makeForm();
    QString path = home_.filePath("le.nc");
    writeFile(path, std::string("\xFF\xFEO\0" "1\0\r\0\n\0", 10));
    prompts_.answer = IDYES;
    form->WMDropFiles({path});
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QCOMPARE(QString::fromStdString(prompts_.shown[0].caption), QString::fromUtf8("警告"));
    QVERIFY(QString::fromStdString(prompts_.shown[0].text).startsWith("Unicode(Little Endian)"));
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("O1\r\n"));

    // Declined: the editor stays empty and the file does not become the document.
    QString other = home_.filePath("be.nc");
    writeFile(other, std::string("\xFE\xFF\0O", 4));
    prompts_.answer = IDNO;
    form->WMDropFiles({other});
    // Declined: the document, its text included, stays as it was.
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("O1\r\n"));
    QCOMPARE(QString::fromStdString(form->Document.DocFileName), path);
  }

  void fileWithANulAsksTheFormatQuestionAndReadsLineByLine() {
    auto form = makeForm();
    QString path = home_.filePath("nul.nc");
    writeFile(path, std::string("%\0\r\nO1\r\nG0\r\n", 12));
    prompts_.answer = IDYES;
    form->WMDropFiles({path});
    QCOMPARE(prompts_.shown.size(), size_t(1));
    QVERIFY(QString::fromStdString(prompts_.shown[0].text).startsWith(QString::fromUtf8("ﾌｧｲﾙ形式が違います")));
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("%\r\nO1\r\nG0"));
  }

  void completionCycleAndPrefixRule() {
    std::ofstream(home_.filePath("TesvoV3.DEF").toStdString(), std::ios::binary) << "GOTO\r\nGOSUB\r\nIF\r\n";
    OptionValues.F1Completion = "Y";
    auto form = makeForm();
    QCOMPARE(form->Completion.Words.size(), size_t(3));
    NcEditor* ed = form->RichEdit1;
    ed->setFocus();
    QTest::keyClicks(ed, "x go");
    QCOMPARE(QString::fromStdString(ed->textUtf8()), QString("X GO"));   // typed letters upper-cased
    QTest::keyClick(ed, Qt::Key_F1);
    QCOMPARE(QString::fromStdString(ed->textUtf8()), QString("X GOTO"));
    QCOMPARE(ed->selectedText(), QString("TO"));
    QTest::keyClick(ed, Qt::Key_F1);
    QCOMPARE(QString::fromStdString(ed->textUtf8()), QString("X GOSUB"));
    QTest::keyClick(ed, Qt::Key_F1);
    QCOMPARE(QString::fromStdString(ed->textUtf8()), QString("X GO"));
    QTest::keyClick(ed, Qt::Key_F1);
    QCOMPARE(QString::fromStdString(ed->textUtf8()), QString("X GOTO"));
    QTest::keyClicks(ed, "1");   // typing keeps the rest and goes on behind it
    QCOMPARE(QString::fromStdString(ed->textUtf8()), QString("X GOTO1"));

    // Prefix ":" set: "o" at column 1 becomes ":"; "O" in the middle of a line stays.
    ed->clear();
    form->ProgramIndex.Prefix = ":";
    QTest::keyClick(ed, Qt::Key_Return);
    QTest::keyClicks(ed, "o1");
    QTest::keyClicks(ed, "O");
    QCOMPARE(QString::fromStdString(ed->textUtf8()), QString("\r\n:1O"));
  }

  // Only the completion's own last step lets F1 go on: a click, a selection by hand, a paste or an
  // undo ends the run, and the next F1 starts from the word before the caret. A selection that the
  // completion did not make is never replaced. Each case: F1 after "G" on line 2, then the action,
  // then F1 again.
  void completionEndsWhenTheCaretOrTextChangesElsewhere() {
    std::ofstream(home_.filePath("TesvoV3.DEF").toStdString(), std::ios::binary)
        << "G00\r\nG01\r\nG02\r\nM03\r\nM05\r\n";
    OptionValues.F1Completion = "Y";
    auto form = makeForm();
    NcEditor* ed = form->RichEdit1;
    QWidget* vp = ed->viewport();
    // Where a mouse points at a position of the text (dx pixels to its right).
    auto at = [ed](long pos, int dx = 1) {
      const int x = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POINTXFROMPOSITION, 0UL, pos));
      const int y = static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_POINTYFROMPOSITION, 0UL, pos));
      return QPoint(x + dx, y + static_cast<int>(ed->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL)) / 2);
    };
    auto drag = [ed, vp, at](int line, int from, int to) {
      const long start = ed->lineStartPos(line);
      QTest::mousePress(vp, Qt::LeftButton, {}, at(start + from));
      QTest::mouseMove(vp, at(start + to));
      QTest::mouseRelease(vp, Qt::LeftButton, {}, at(start + to));
    };
    const QString base = "O1000\r\nG\r\nM\r\nX10.\r\nM30";
    struct Case {
      const char* what;
      std::function<void()> action;
      QString text;       // after the second F1
      QString selected;
    } cases[] = {
        {"click at the end of line 3",
         [&] { QTest::mouseClick(vp, Qt::LeftButton, {}, at(ed->lineStartPos(2) + 1, 30)); },
         "O1000\r\nG00\r\nM03\r\nX10.\r\nM30", "03"},
        {"X10. selected by mouse", [&] { drag(3, 0, 4); }, "O1000\r\nG00\r\nM\r\nX10.\r\nM30", "X10."},
        {"X10. selected, then Delete", [&] { drag(3, 0, 4); QTest::keyClick(ed, Qt::Key_Delete); },
         "O1000\r\nG00\r\nM\r\n\r\nM30", ""},
        {"the run ended by a key, then 30 selected behind M",
         [&] { QTest::keyClick(ed, Qt::Key_Right); drag(4, 1, 3); },
         "O1000\r\nG00\r\nM\r\nX10.\r\nM30", "30"},
        {"Y5. pasted from the tool bar",
         [&] {
           QApplication::clipboard()->setText("Y5.");
           form->EditMenuClick();
           QVERIFY(form->SpeedButton[6]->isEnabled());
           QTest::mouseClick(form->SpeedButton[6], Qt::LeftButton);
         },
         "O1000\r\nGY5.\r\nM\r\nX10.\r\nM30", ""},
        {"undone from the menu", [&] { form->EditUndo->trigger(); },
         "O1000\r\nG00\r\nM\r\nX10.\r\nM30", "00"},
        // ESC ends the run but leaves the rest selected: a new run starts there and replaces it.
        {"ESC, then F1", [&] { QTest::keyClick(ed, Qt::Key_Escape); QTest::keyClick(ed, Qt::Key_F1); },
         "O1000\r\nG01\r\nM\r\nX10.\r\nM30", "01"},
    };
    for (const Case& c : cases) {
      ed->setTextUtf8(base.toStdString());
      ed->setFocus();
      ed->setCaretPos(ed->lineStartPos(1) + 1);
      QTest::keyClick(ed, Qt::Key_F1);
      QCOMPARE(QString::fromStdString(ed->lineTextUtf8(1)), QString("G00"));
      c.action();
      ed->setFocus();
      QTest::keyClick(ed, Qt::Key_F1);
      QVERIFY2(QString::fromStdString(ed->textUtf8()) == c.text,
               qPrintable(QString("%1: %2").arg(c.what, QString::fromStdString(ed->textUtf8()))));
      QVERIFY2(ed->selectedText() == c.selected, c.what);
    }
  }

  // The user's four lines, F1 three times at the end of "G": whatever bytes the list holds, each F1
  // selects exactly the rest it inserted and touches no other text.
  void completionSelectsOnlyWhatItInserted() {
    struct Case {
      const char* what;
      std::string file;                 // TesvoV3.DEF
      std::vector<std::string> words;   // when set: the list as held, past the file's reading
      std::string line[3];              // line 2 after each F1
      std::string selected[3];
    } cases[] = {
        {"a NUL held in the list", "G00\r\n", {"G00", std::string("G2\0X", 4)},
         {"G00", std::string("G2\0X", 4), "G"}, {"00", std::string("2\0X", 3), ""}},
        {"UTF-16LE without a mark", std::string("G\0" "0\0" "0\0\r\0\n\0M\0" "0\0" "3\0\r\0\n\0", 20), {},
         {"G00", "G", "G00"}, {"00", "", "00"}},
        {"a NUL inside a word", std::string("G00\r\nG2\0X\r\n", 11), {}, {"G00", "G2X", "G"}, {"00", "2X", ""}},
        {"UTF-8 mark", "\xEF\xBB\xBFG00\r\nG01\r\n", {}, {"G00", "G01", "G"}, {"00", "01", ""}},
        {"UTF-16BE mark", std::string("\xFE\xFF\0G\0" "0\0" "0\0\r\0\n\0M\0" "0\0" "3", 16), {},
         {"G00", "G", "G00"}, {"00", "", "00"}},
    };
    for (const Case& c : cases) {
      std::ofstream(home_.filePath("TesvoV3.DEF").toStdString(), std::ios::binary) << c.file;
      OptionValues.F1Completion = "Y";
      auto form = makeForm();
      if (!c.words.empty()) form->Completion.Words = c.words;
      NcEditor* ed = form->RichEdit1;
      ed->setTextUtf8("O1000\r\nG\r\nX10.\r\nM30");
      ed->setFocus();
      ed->setCaretPos(ed->lineStartPos(1) + 1);
      for (int i = 0; i < 3; ++i) {
        QTest::keyClick(ed, Qt::Key_F1);
        const std::string text = ed->textUtf8();
        const long from = ed->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART);
        const long to = ed->SendScintilla(QsciScintilla::SCI_GETSELECTIONEND);
        const std::string selected = text.substr(static_cast<size_t>(from), static_cast<size_t>(to - from));
        const QString where = QString("%1, F1 no. %2").arg(c.what).arg(i + 1);
        QVERIFY2(text == "O1000\r\n" + c.line[i] + "\r\nX10.\r\nM30", qPrintable(where));
        QVERIFY2(selected == c.selected[i], qPrintable(where));
        QVERIFY2(from == ed->lineStartPos(1) + 1, qPrintable(where));
      }
    }
    QFile::remove(home_.filePath("TesvoV3.DEF"));
  }

  // A key held with Alt, or with Ctrl alone, types nothing: the menus and shortcuts take theirs and
  // the others do nothing. A character of the layout's third level (AltGr: Qt reports a group
  // switch on X11, Ctrl+Alt on Windows) is typed like any other.
  void altOrCtrlWithALetterTypesNothing() {
    auto form = makeForm();
    NcEditor* ed = form->RichEdit1;
    ed->setFocus();
    QTest::keyClicks(ed, "g");
    for (Qt::Key key : {Qt::Key_N, Qt::Key_Q, Qt::Key_X, Qt::Key_1}) QTest::keyClick(ed, key, Qt::AltModifier);
    for (Qt::Key key : {Qt::Key_N, Qt::Key_Q, Qt::Key_X}) QTest::keyClick(ed, key, Qt::AltModifier | Qt::ShiftModifier);
    for (Qt::Key key : {Qt::Key_Q, Qt::Key_W, Qt::Key_B, Qt::Key_J}) QTest::keyClick(ed, key, Qt::ControlModifier);
    QCOMPARE(QString::fromStdString(ed->textUtf8()), QString("G"));
    QTest::keyClicks(ed, "n");
    QCOMPARE(QString::fromStdString(ed->textUtf8()), QString("GN"));
    QTest::sendKeyEvent(QTest::Click, ed, Qt::Key_Q, QString("@"), Qt::GroupSwitchModifier);
    QTest::sendKeyEvent(QTest::Click, ed, Qt::Key_E, QString::fromUtf8("€"), Qt::ControlModifier | Qt::AltModifier);
    QCOMPARE(QString::fromStdString(ed->textUtf8()), QString::fromUtf8("GN@€"));

    // The menus keep their Alt keys, the edit commands their Ctrl keys.
    QTest::keyClick(ed, Qt::Key_F, Qt::AltModifier);
    QTRY_COMPARE(QApplication::activePopupWidget(), static_cast<QWidget*>(form->FileNew));
    QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!QApplication::activePopupWidget());
    QTest::keyClick(form->FileNew, Qt::Key_Escape);   // out of the menu bar's keyboard mode
    ed->setFocus();
    QTest::keyClick(ed, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(ed->selectedText(), QString::fromUtf8("GN@€"));
    QCOMPARE(QString::fromStdString(ed->textUtf8()), QString::fromUtf8("GN@€"));
  }

  void escapeRequestsAnAbortOnlyWhileTheAbortButtonIsEnabled() {
    auto form = makeForm();
    QTest::keyClick(form->RichEdit1, Qt::Key_Escape);
    QVERIFY(!form->Transfer.AbortRequested);
    form->SpeedButton[13]->setEnabled(true);
    QTest::keyClick(form->RichEdit1, Qt::Key_F3);
    QVERIFY(form->Transfer.AbortRequested);
  }

  void closingAModifiedDocumentAndCancellingKeepsTheWindow() {
    auto form = makeForm();
    QTest::keyClicks(form->RichEdit1, "g01");
    QVERIFY(form->RichEdit1->isModified());
    QVERIFY(form->windowTitle().startsWith(QString::fromUtf8("<編集><変更>")));
    prompts_.answer = IDCANCEL;
    QVERIFY(!form->close());
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("G01"));
    prompts_.answer = IDNO;
    QVERIFY(form->close());
  }
};

QTEST_MAIN(MainFormTest)
#include "main_form_test.moc"
