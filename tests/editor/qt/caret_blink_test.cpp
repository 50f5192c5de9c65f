// The caret stays lit on a very long line, whose every repaint walks the whole line, and blinks
// again elsewhere.
#include "editor/qt/nc_editor.h"

#include <QTest>

class CaretBlinkTest : public QObject {
  Q_OBJECT

 private slots:
  void litOnLongLines() {
    NcEditor ed;
    ed.resize(400, 200);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    const long blink = ed.SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD);
    QVERIFY(blink > 0);
    ed.setTextUtf8("O1000\r\n" + std::string(200'000, 'X') + "\r\nM30\r\n");
    ed.setCaretPos(7);
    QTRY_COMPARE(ed.SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD), 0L);
    ed.setCaretPos(2);
    QTRY_COMPARE(ed.SendScintilla(QsciScintillaBase::SCI_GETCARETPERIOD), blink);
  }
};

QTEST_MAIN(CaretBlinkTest)
#include "caret_blink_test.moc"
