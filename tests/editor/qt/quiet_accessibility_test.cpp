// The editor's changes keep their reports while the control's accessibility work stays off until
// assistive technology listens.
#include "editor/qt/nc_editor.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>

#include <vector>

namespace {

// Each report of an insert or delete: kind, position, length, lines added.
struct Report {
  int type, position, length, lines;
};
std::vector<Report> reportsOf(NcEditor& ed, std::vector<Report>& into) {
  QObject::connect(&ed, &QsciScintillaBase::SCN_MODIFIED, &ed,
                   [&into](int pos, int type, const char*, int len, int added, int, int, int, int, int) {
                     if (type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT))
                       into.push_back({type & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT),
                                       pos, len, added});
                   });
  return into;
}

}  // namespace

class QuietAccessibilityTest : public QObject {
  Q_OBJECT

 private slots:
  void cleanup() { QAccessible::setActive(false); }

  // With nothing listening, the control has no accessible object of its own to update at each paint,
  // and reports no insert or delete itself: for each it would count the characters up to the change.
  void noCountingWhileNothingListens() {
    QVERIFY(!QAccessible::isActive());
    NcEditor ed;
    ed.resize(400, 200);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    ed.setFocus();
    ed.setTextUtf8("O1000\r\nG01 X1.\r\nM30\r\n");
    ed.setCaretPos(8);
    QTest::keyClicks(&ed, "AB");
    QTest::keyClick(&ed, Qt::Key_Return);
    QTest::keyClick(&ed, Qt::Key_Backspace);
    ed.repaint();
    QCoreApplication::processEvents();
    const long mask = ed.SendScintilla(QsciScintillaBase::SCI_GETMODEVENTMASK);
    QCOMPARE(mask & (QsciScintillaBase::SC_MOD_INSERTTEXT | QsciScintillaBase::SC_MOD_DELETETEXT |
                     QsciScintillaBase::SC_PERFORMED_USER), 0L);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&ed);
    QVERIFY(iface);
    QVERIFY(!iface->textInterface());
  }

  // Every insert and delete is still reported, synchronously, with the lines it added or removed, and
  // the editor's own signals follow.
  void changesAreReported() {
    NcEditor ed;
    std::vector<Report> reports;
    reportsOf(ed, reports);
    QSignalSpy text(&ed, &QsciScintilla::textChanged);
    QSignalSpy lines(&ed, &QsciScintilla::linesChanged);
    ed.setTextUtf8("O1000\r\nM30\r\n");
    QCOMPARE(reports.size(), 1u);
    QCOMPARE(reports[0].lines, 2);
    QCOMPARE(text.count(), 1);
    QCOMPARE(lines.count(), 1);

    ed.setCaretPos(7);
    QTest::keyClicks(&ed, "G");
    QCOMPARE(reports.size(), 2u);
    QCOMPARE(reports[1].type, int(QsciScintillaBase::SC_MOD_INSERTTEXT));
    QCOMPARE(reports[1].position, 7);
    QCOMPARE(reports[1].lines, 0);
    QVERIFY(ed.isModified());

    QTest::keyClick(&ed, Qt::Key_Return);   // CR LF: one line more
    QCOMPARE(reports.back().lines, 1);
    QCOMPARE(lines.count(), 2);

    ed.replaceRange(0, 10, "");   // "O1000\r\nG" and the new line end
    QCOMPARE(reports.back().type, int(QsciScintillaBase::SC_MOD_DELETETEXT));
    QCOMPARE(reports.back().position, 0);
    QCOMPARE(reports.back().length, 10);
    QCOMPARE(reports.back().lines, -2);
    QCOMPARE(ed.textUtf8(), std::string("M30\r\n"));

    // An edit made straight through the control is reported by the time the event loop runs.
    const size_t before = reports.size();
    ed.SendScintilla(QsciScintillaBase::SCI_INSERTTEXT, 0UL, "N1\r\n");
    QCoreApplication::processEvents();
    QCOMPARE(reports.size(), before + 1);
    QCOMPARE(reports.back().lines, 1);
    ed.undo();
    QCoreApplication::processEvents();
    QCOMPARE(reports.size(), before + 2);
    QCOMPARE(reports.back().type, int(QsciScintillaBase::SC_MOD_DELETETEXT));
    QCOMPARE(reports.back().lines, -1);
  }

  // Once assistive technology listens, the control's full accessibility is back: its text interface
  // and its own reports of every change, each once.
  void screenReaderGetsTheText() {
    NcEditor ed;
    ed.resize(400, 200);
    ed.show();
    QVERIFY(QTest::qWaitForWindowExposed(&ed));
    ed.setTextUtf8("O1000\r\nM30\r\n");
    QVERIFY(!QAccessible::queryAccessibleInterface(&ed)->textInterface());
    QAccessible::setActive(true);
    QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(&ed);
    QVERIFY(iface && iface->textInterface());
    QCOMPARE(iface->textInterface()->characterCount(), 12);
    std::vector<Report> reports;
    reportsOf(ed, reports);
    ed.setCaretPos(7);
    QTest::keyClicks(&ed, "G");
    QCoreApplication::processEvents();
    QCOMPARE(reports.size(), 1u);
    QCOMPARE(iface->textInterface()->characterCount(), 13);
    QAccessible::setActive(false);
    QVERIFY(!QAccessible::queryAccessibleInterface(&ed)->textInterface());
  }
};

QTEST_MAIN(QuietAccessibilityTest)
#include "quiet_accessibility_test.moc"
