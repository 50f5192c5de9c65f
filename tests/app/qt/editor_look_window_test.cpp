// How the window looks and follows the editor: the fonts that stand in for the Windows ones, Qt's
// own texts in Japanese, the line-number gutter, the port panel, the title and the selection
// panel after undo and loads, the program-number caption, the overwrite caret and the icon.
#include <QFileDialog>
#include <QFontInfo>
#include <QLabel>
#include <QTemporaryDir>
#include <QtTest>

#include <fstream>

#include "app/main_form.h"
#include "app/program_icon.h"
#include "app/ui_fonts.h"
#include "app/ui_language.h"
#include "config/comm_setting.h"
#include "config/options.h"
#include "editor/qt/nc_editor.h"
#include "support/qt/message_box_icon.h"
#include "support/recording_prompts.h"
#include "util/prompts.h"

namespace {
// Asks Scintilla how many pixels the UTF-8 text takes in the given style. Equal results for
// different strings show equal advances, which is how the tests check fixed pitch.
long textWidth(NcEditor* e, int style, const char* utf8) {
  return e->SendScintilla(QsciScintilla::SCI_TEXTWIDTH, static_cast<unsigned long>(style), utf8);
}

// How wide the ink of the line-number gutter is in a visible row, as the editor draws it.
int gutterInkWidth(NcEditor* e, int row) {
  const int width = static_cast<int>(e->SendScintilla(QsciScintilla::SCI_GETMARGINWIDTHN, 0UL));
  const int lineHeight = static_cast<int>(e->SendScintilla(QsciScintilla::SCI_TEXTHEIGHT, 0UL));
  const QImage image = e->viewport()->grab().toImage();
  // The colour of the row's top-left gutter pixel counts as paper, and any other pixel in the
  // gutter counts as ink.
  const QRgb paper = image.pixel(0, row * lineHeight);
  int left = width, right = -1;
  // The scan is also bounded by the image height, because a row at the bottom of the viewport may
  // be cut off.
  for (int y = row * lineHeight; y < (row + 1) * lineHeight && y < image.height(); ++y)
    for (int x = 0; x < width; ++x)
      if (image.pixel(x, y) != paper) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  // When no ink is found, right stays -1 and the result is 0. Otherwise the span is inclusive, so
  // ink from x=3 to x=40 gives 38.
  return right < left ? 0 : right - left + 1;
}
}  // namespace

// Every test shares one temporary home folder and one prompt recorder, which is constructed with
// IDNO.
class EditorLookWindowTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;
  RecordingPrompts prompts_{IDNO};

  // Resets the global options, set number and comm setting before building the form, so each test
  // starts from defaults whatever an earlier slot changed. The short wait lets the shown window
  // lay out before its geometry is measured.
  std::unique_ptr<TMainForm> makeForm() {
    OptionValues = TOptionValues{};
    CurrentSetNo = 1;
    config::currentCommSetting() = TCommSetting{};
    auto form = std::make_unique<TMainForm>();
    form->LoadCommSetting(1);
    form->show();
    QTest::qWait(10);
    return form;
  }
  // Written in binary so that bytes such as CR LF reach the file unchanged.
  std::string writeFile(const char* name, const std::string& bytes) {
    const std::string path = home_.filePath(name).toStdString();
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }

 private slots:
  void initTestCase() {
    // Set before any form exists, so the INI files of every test go to the temporary folder.
    qputenv("TESVOV3_HOME", home_.path().toUtf8());
    qunsetenv("TESVOV3_PROMPTS");
    setPromptService(&prompts_);
  }
  // Unhooks the recorder before the test object, and prompts_ with it, is destroyed.
  void cleanupTestCase() { setPromptService(nullptr); }

  void windowsFontNamesHaveTheirStandIns() {
    struct Case {
      const char* name;
      const char* family;
    } cases[] = {{"ＭＳ ゴシック", "Noto Sans Mono CJK JP"}, {"MS Gothic", "Noto Sans Mono CJK JP"},
                 {"ＭＳ Ｐゴシック", "Noto Sans CJK JP"},    {"MS PGothic", "Noto Sans CJK JP"},
                 {"ＭＳ 明朝", "Noto Serif CJK JP"},         {"DejaVu Sans Mono", "DejaVu Sans Mono"}};
    // The substitutions must be in place before QFontInfo resolves a family.
    installFontSubstitutions();
    for (const Case& c : cases) {
      QCOMPARE(fontFamilyFor(QString::fromUtf8(c.name)), QString::fromUtf8(c.family));
      // Any widget that names the Windows font gets the stand-in.
      QCOMPARE(QFontInfo(QFont(QString::fromUtf8(c.name))).family(), QString::fromUtf8(c.family));
    }
  }

  // NC coordinates line up, and Japanese comes from the same fixed-pitch font.
  void theEditorsFontIsFixedPitchForLatinAndJapanese() {
    auto form = makeForm();
    NcEditor* e = form->RichEdit1;
    char family[128] = {};
    e->SendScintilla(QsciScintilla::SCI_STYLEGETFONT, 0UL, family);
    QCOMPARE(QString::fromUtf8(family), QString("Noto Sans Mono CJK JP"));
    // In a fixed-pitch font, narrow and wide Latin glyphs advance alike.
    QCOMPARE(textWidth(e, 0, "X1111"), textWidth(e, 0, "XWWWW"));
    QCOMPARE(textWidth(e, 0, "X1111"), textWidth(e, 0, "Xi.,-"));
    // Two Japanese characters match four Latin ones, so each full-width character takes two cells.
    QCOMPARE(textWidth(e, 0, "あい"), textWidth(e, 0, "XXXX"));
  }

  void qtsOwnTextsAreJapanese() {
    // After the translator is installed, each source text must come back changed and contain kana
    // or a CJK ideograph.
    QVERIFY(installQtJapanese(*QCoreApplication::instance()));
    for (auto [context, text] : {std::pair{"QFileDialog", "Look in:"}, std::pair{"QFileDialog", "&Open"},
                                 std::pair{"QPlatformTheme", "Cancel"}, std::pair{"QFontDialog", "Select Font"}}) {
      const QString shown = QCoreApplication::translate(context, text);
      QVERIFY2(shown != QString::fromUtf8(text), text);
      QVERIFY2(shown.contains(QRegularExpression("[\\x{3040}-\\x{30FF}\\x{4E00}-\\x{9FFF}]")), qPrintable(shown));
    }
  }

  void theGutterKeepsEveryDigitOfTheLastLine() {
    auto form = makeForm();
    NcEditor* e = form->RichEdit1;
    auto gutter = [e] { return e->SendScintilla(QsciScintilla::SCI_GETMARGINWIDTHN, 0UL); };
    std::string text;
    // 123455 lines ending in CR LF leave an empty line after the last break, so the editor holds
    // 123456 lines and the gutter needs six digits.
    for (int i = 0; i < 123455; ++i) text += "G1\r\n";
    e->setTextUtf8(text);
    QVERIFY2(gutter() > textWidth(e, QsciScintilla::STYLE_LINENUMBER, "123456"), qPrintable(QString::number(gutter())));
    const long wide = gutter();
    // A larger font widens it again; a short text narrows it.
    QFont big = e->editorFont();
    big.setPointSize(big.pointSize() * 2);
    e->setEditorFont(big);
    QVERIFY(gutter() > textWidth(e, QsciScintilla::STYLE_LINENUMBER, "123456"));
    e->setEditorFont(form->RichEdit1->editorFont());
    // With a single line the gutter shrinks back. It still stays wider than four digits, because
    // numbers are padded to five.
    e->setTextUtf8("G1\r\n");
    QVERIFY(gutter() < wide * 2);
    QVERIFY(gutter() > textWidth(e, QsciScintilla::STYLE_LINENUMBER, "9999"));
  }

  // "00001" at the top; at the end of a text of seven-digit line numbers, every digit in the gutter
  // and in the caret panel.
  void lineNumbersShowFiveDigitsWithZerosAndEveryDigitOfLongOnes() {
    // lineNumberText takes a zero-based line and pads it to five digits. Longer numbers print in
    // full, so 3088166 gives "3088167".
    QCOMPARE(NcEditor::lineNumberText(0), QString("00001"));
    QCOMPARE(NcEditor::lineNumberText(99998), QString("99999"));
    QCOMPARE(NcEditor::lineNumberText(3088166), QString("3088167"));
    auto form = makeForm();
    NcEditor* e = form->RichEdit1;
    const long digit = textWidth(e, QsciScintilla::STYLE_LINENUMBER, "0");
    e->setTextUtf8("G1\r\nG2\r\n");
    // Row 0 shows "00001", so ink wider than four digits proves the leading zeros are drawn.
    QVERIFY2(gutterInkWidth(e, 0) > 4 * digit, qPrintable(QString::number(gutterInkWidth(e, 0))));

    std::string text;
    text.reserve(4 * 1234567);
    // 1234566 lines with CR LF plus a final "G1" with no line end give exactly 1234567 lines. The
    // reserve allows four bytes per line.
    for (int i = 1; i < 1234567; ++i) text += "G1\r\n";
    text += "G1";
    // The file is loaded through the drop path, so it is read the way the window reads a dropped
    // file.
    form->WMDropFiles({QString::fromStdString(writeFile("long.nc", text))});
    QCOMPARE(e->lineCountAll(), 1234567);
    e->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
    QVERIFY(e->SendScintilla(QsciScintilla::SCI_GETMARGINWIDTHN, 0UL) > textWidth(e, QsciScintilla::STYLE_LINENUMBER, "1234567"));
    // SCI_DOCUMENTEND brings the last line into view. Its index minus the first visible line gives
    // its row in the viewport.
    const int row = 1234566 - e->firstVisibleLine();
    QVERIFY2(gutterInkWidth(e, row) > 6 * digit, qPrintable(QString::number(gutterInkWidth(e, row))));
    form->ShowCaretPos();
    QLabel* caret = form->StatusBar1->label(1);
    // The caret panel reads "line , column". After "G1" the caret stands in column 3.
    QCOMPARE(caret->text(), QString("1234567 , 3"));
    QVERIFY(caret->contentsRect().width() >= caret->fontMetrics().horizontalAdvance(caret->text()));
  }

  // At the window's designed size every transfer text stays inside its own panel, and no panel
  // covers the next.
  void theTransferPanelsHoldTheirTexts() {
    auto form = makeForm();
    QVERIFY(form->width() <= 641);
    // The transfer panels live in the second status bar, so the bars are swapped before measuring.
    form->StatusBar1->hide();
    form->StatusBar2->show();
    QTest::qWait(10);
    StatusPanels* bar = form->StatusBar2;
    // The other panels are filled with typical texts, so that the loop checks them at realistic
    // widths.
    form->SetTransferStatus(2, "＜＜ 送信中 ＞＞");
    form->SetTransferStatus(3, "ISO  :19200, 1.5");
    form->SetTransferStatus(4, "/dev/pts/12");
    form->SetTransferStatus(5, "Y");
    form->SetTransferStatus(6, "送信:12");
    for (const char* text : {"残り 12,345,678ﾊﾞｲﾄ(約 0秒)", "残り 1,234ﾒｰﾄﾙ(約 2時05分)", "自動判別でISOｺｰﾄﾞ検出",
                             "<< DNC運転ﾓｰﾄﾞ >> ﾚﾍﾞﾙ1[L=12]"}) {
      form->SetTransferStatus(1, text);
      QCOMPARE(bar->label(1)->text(), QString::fromUtf8(text));
      QVERIFY(bar->label(1)->width() >= 180);
      // The loop starts at 1 so each panel can be compared with its left neighbour. The text must
      // fit inside the panel, and the neighbour's right edge must lie strictly left of the panel.
      for (int i = 1; i < bar->count(); ++i) {
        QLabel* l = bar->label(i);
        const QString context = QString("%1: panel %2").arg(QString::fromUtf8(text)).arg(i);
        QVERIFY2(l->contentsRect().width() >= l->fontMetrics().horizontalAdvance(l->text()), qPrintable(context));
        QVERIFY2(bar->label(i - 1)->geometry().right() < l->geometry().left(), qPrintable(context));
      }
    }
    // A long port path is shortened within its own panel.
    form->SetTransferStatus(4, "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    QLabel* port = bar->label(4);
    // U+2026 is the ellipsis that marks an elided path.
    QVERIFY(port->text().contains(QChar(0x2026)));
    QVERIFY(port->contentsRect().width() >= port->fontMetrics().horizontalAdvance(port->text()));
    QVERIFY(port->geometry().right() < bar->label(5)->geometry().left());
  }

  void thePortPanelShowsLinuxPortNames() {
    auto form = makeForm();
    form->StatusBar2->show();
    QLabel* port = form->StatusBar2->label(4);
    // Short names are shown whole and get no tooltip.
    for (const char* name : {"/dev/pts/1", "/dev/ttyUSB0", "COM1"}) {
      form->SetTransferStatus(4, name);
      QCOMPARE(port->text(), QString(name));
      QVERIFY2(port->width() > port->fontMetrics().horizontalAdvance(QString(name)), name);
      QVERIFY(port->toolTip().isEmpty());
    }
    const QString longName = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    // An elided name keeps its start and end. The tooltip and panel(4) still return the full name,
    // so panel() gives the stored text rather than the label's shown text.
    form->SetTransferStatus(4, longName.toStdString());
    QVERIFY(port->text().contains(QChar(0x2026)));
    QVERIFY(port->text().startsWith("/dev") && port->text().endsWith("port0"));
    QCOMPARE(port->toolTip(), longName);
    QCOMPARE(form->StatusBar2->panel(4), longName);
  }

  void undoBackToTheSavedTextClearsTheChangeMark() {
    const std::string file = writeFile("undo.nc", "O1\r\n");
    auto form = makeForm();
    form->WMDropFiles({QString::fromStdString(file)});
    // The title right after the load is the unmodified title that undo must restore.
    const QString saved = form->windowTitle();
    QTest::keyClicks(form->RichEdit1, "g");
    QVERIFY(form->windowTitle().contains(QString::fromUtf8("<変更>")));
    QCOMPARE(form->StatusBar1->panel(4), QString::fromUtf8("<変更>"));
    // Undoing back to the save point clears the modified flag, the change mark in the title and
    // panel 4, and leaves TitleMode at 1.
    form->RichEdit1->undo();
    QVERIFY(!form->RichEdit1->isModified());
    QCOMPARE(form->windowTitle(), saved);
    QCOMPARE(form->StatusBar1->panel(4), QString());
    QCOMPARE(form->Document.TitleMode, 1);
    // Changed again, the mark comes back.
    QTest::keyClicks(form->RichEdit1, "x");
    QVERIFY(form->windowTitle().contains(QString::fromUtf8("<変更>")));
  }

  void theSelectionPanelAndCutFollowALoad() {
    const std::string a = writeFile("a.nc", "O1\r\nG1\r\n"), b = writeFile("b.nc", "O2\r\n");
    auto form = makeForm();
    form->WMDropFiles({QString::fromStdString(a)});
    // Polls with event processing until ProgramIndex.Complete is true.
    QTRY_VERIFY(form->ProgramIndex.Complete);
    form->RichEdit1->setFocus();
    // Ctrl+A selects everything. Panel 5 then names the selection, and cut, copy and speed button
    // 4 become enabled.
    QTest::keyClick(form->RichEdit1, Qt::Key_A, Qt::ControlModifier);
    QVERIFY(form->RichEdit1->hasSelectedText());
    QCOMPARE(form->StatusBar1->panel(5), QString::fromUtf8("選択範囲"));
    QVERIFY(form->EditCut->isEnabled() && form->EditCopy->isEnabled() && form->SpeedButton[4]->isEnabled());
    // Loading another file must clear the selection and disable cut, copy and speed buttons 4 and
    // 5.
    form->WMDropFiles({QString::fromStdString(b)});
    QCOMPARE(form->Document.DocFileName, b);
    QVERIFY(!form->RichEdit1->hasSelectedText());
    QCOMPARE(form->StatusBar1->panel(5), QString());
    QVERIFY(!form->EditCut->isEnabled() && !form->EditCopy->isEnabled());
    QVERIFY(!form->SpeedButton[4]->isEnabled() && !form->SpeedButton[5]->isEnabled());
    // The checks are repeated once indexing of the new file completes, showing that completion
    // does not bring the selection state back.
    QTRY_VERIFY(form->ProgramIndex.Complete);
    QCOMPARE(form->StatusBar1->panel(5), QString());
    QVERIFY(!form->EditCut->isEnabled() && !form->SpeedButton[4]->isEnabled());
  }

  void theProgramNumberCaptionIsNotCovered() {
    auto form = makeForm();
    QLabel* caption = form->Label1;
    // The caption must be wide enough for its text and must end before the combo box starts.
    QVERIFY(caption->width() >= caption->fontMetrics().horizontalAdvance(caption->text()));
    QVERIFY2(caption->geometry().right() < form->ComboBox1->geometry().left(),
             qPrintable(QString("%1 %2").arg(caption->geometry().right()).arg(form->ComboBox1->geometry().left())));
  }

  // Half the font's pixel height, for a size given in points.
  void theOverwriteCaretIsABlockHalfTheFontHeightWide() {
    auto form = makeForm();
    NcEditor* e = form->RichEdit1;
    QFont f = e->editorFont();
    f.setPointSize(20);
    e->setEditorFont(f);
    // Pixel size is points times dpi over 72, so more than 20 pixels means a resolution above 72
    // dpi.
    const int height = QFontInfo(f).pixelSize();
    QVERIFY(height > 20);
    e->setFocus();
    // Insert switches to overwrite. The block is height / 2 wide, so 27 pixels gives 13. The block
    // comes from blockCaretRect while Scintilla's own caret is invisible.
    QTest::keyClick(e, Qt::Key_Insert);
    QVERIFY(e->overwriteMode());
    QCOMPARE(form->StatusBar1->panel(3), QString::fromUtf8("上書"));
    QCOMPARE(e->caretWidthPixels(), height / 2);
    QCOMPARE(e->blockCaretRect().width(), height / 2);
    QVERIFY(e->blockCaretRect().height() >= height);
    QCOMPARE(e->SendScintilla(QsciScintilla::SCI_GETCARETSTYLE), long(QsciScintilla::CARETSTYLE_INVISIBLE));
    // A second Insert goes back to a one-pixel line caret with an empty block rectangle.
    QTest::keyClick(e, Qt::Key_Insert);
    QCOMPARE(form->StatusBar1->panel(3), QString::fromUtf8("挿入"));
    QCOMPARE(e->caretWidthPixels(), 1);
    QVERIFY(e->blockCaretRect().isEmpty());
    QCOMPARE(e->SendScintilla(QsciScintilla::SCI_GETCARETSTYLE), long(QsciScintilla::CARETSTYLE_LINE));
  }

  void theWindowAndTheAboutBoxShowTheProgramIcon() {
    // The icon must provide 32×32, both alone and as a size listed by the window icon. The version
    // menu's box must show it too.
    QVERIFY(!programIcon().pixmap(32, 32).isNull());
    auto form = makeForm();
    QVERIFY(!form->windowIcon().isNull());
    QVERIFY(form->windowIcon().availableSizes().contains(QSize(32, 32)));
    QVERIFY(messageBoxShowsIcon(form->Menu_ver));
  }
};

// Builds the application and runs the private slots in declaration order. The moc include is
// needed because the Q_OBJECT class is declared in this source file.
QTEST_MAIN(EditorLookWindowTest)
#include "editor_look_window_test.moc"
