// What a transfer shows in the window: reports come to the screen at display rate with their latest
// values, received lines reach the editor as one append per line would have put them there, and the
// end of a transfer shows everything at once.
#include <QApplication>
#include <QTemporaryDir>
#include <QtTest>

#include "app/main_form.h"
#include "app/transfer_display.h"
#include "editor/qt/nc_editor.h"

class TransferDisplayTest : public QObject {
  Q_OBJECT
  QTemporaryDir home_;

  std::unique_ptr<TMainForm> makeForm() {
    auto form = std::make_unique<TMainForm>();
    form->show();
    return form;
  }

 private slots:
  void initTestCase() { qputenv("TESVOV3_HOME", home_.path().toUtf8()); }

  void reportsShowTheirLatestValueAtDisplayRate() {
    auto form = makeForm();
    TransferDisplay& d = form->Host->display();
    form->SetTransferStatus(1, "");
    for (int i = 0; i <= 500; ++i) d.setTransferStatus(1, "残り " + std::to_string(500 - i));
    d.setTransferLabel("送信中のﾌﾟﾛｸﾞﾗﾑ番号 => O0001");
    d.setCtsLamp(" ○");
    // Nothing is painted per report...
    QCOMPARE(form->StatusBar2->panel(1), QString());
    // ...and the last one shows within the display interval.
    QTRY_COMPARE_WITH_TIMEOUT(form->StatusBar2->panel(1), QString::fromUtf8("残り 0"), 5000);
    QCOMPARE(form->Label2->text(), QString::fromUtf8("送信中のﾌﾟﾛｸﾞﾗﾑ番号 => O0001"));
    QCOMPARE(form->LabeledEdit2->text(), QString::fromUtf8(" ○"));
  }

  void theLineBeingSentIsSelected() {
    auto form = makeForm();
    form->RichEdit1->setTextUtf8("O1\r\nG01X1.\r\nG01X22.\r\nM30\r\n");
    TransferDisplay& d = form->Host->display();
    for (int i = 0; i < 3; ++i) d.selectEditorLine(i);
    d.flush();
    NcEditor* ed = form->RichEdit1;
    QCOMPARE(ed->SendScintilla(QsciScintilla::SCI_GETSELECTIONSTART), ed->lineStartPos(2));
    QCOMPARE(ed->selectedText(), QString("G01X22."));
  }

  void receivedLinesArriveAsOneAppendPerLineWouldPutThem_data() {
    QTest::addColumn<QString>("before");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("after");
    QTest::newRow("empty editor") << "" << QStringList{"%", "O1", "M30"} << "%\r\nO1\r\nM30";
    QTest::newRow("empty first line") << "" << QStringList{"", "O1", ""} << "O1\r\n";
    QTest::newRow("text before") << "X" << QStringList{"", "Y"} << "X\r\n\r\nY";
  }
  void receivedLinesArriveAsOneAppendPerLineWouldPutThem() {
    QFETCH(QString, before);
    QFETCH(QStringList, lines);
    QFETCH(QString, after);
    auto form = makeForm();
    form->RichEdit1->setTextUtf8(before.toStdString());
    form->RichEdit1->setReadOnly(true);
    TransferDisplay& d = form->Host->display();
    for (const QString& l : lines) d.appendEditorLine(l.toStdString());
    QTRY_COMPARE_WITH_TIMEOUT(QString::fromStdString(form->RichEdit1->textUtf8()), after, 5000);
    QVERIFY(form->RichEdit1->isReadOnly());
  }

  // Received lines below the view leave what the editor shows alone; lines within it, and a
  // gutter that widens for more digits, repaint it.
  void onlyReceivedLinesThatShowRepaintTheEditor() {
    auto form = makeForm();
    NcEditor* ed = form->RichEdit1;
    TransferDisplay& d = form->Host->display();
    struct PaintCounter : QObject {
      int paints = 0;
      bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        return false;
      }
    } counter;
    ed->viewport()->installEventFilter(&counter);
    auto paintsAfterAppending = [&](int from, int count) {
      QApplication::processEvents();
      counter.paints = 0;
      for (int i = from; i < from + count; ++i) d.appendEditorLine("N" + std::to_string(i) + " G01");
      d.flush();
      QApplication::processEvents();
      return counter.paints;
    };
    QVERIFY(paintsAfterAppending(1, 3) > 0);  // the first lines show
    const long shown = ed->SendScintilla(QsciScintilla::SCI_LINESONSCREEN);
    QVERIFY(shown > 0 && shown < 500);
    paintsAfterAppending(4, static_cast<int>(shown) + 5);
    QCOMPARE(paintsAfterAppending(1000, 50), 0);
    QCOMPARE(ed->lineCountAll(), static_cast<int>(shown) + 5 + 3 + 50);
    QCOMPARE(QString::fromStdString(ed->textUtf8()).section("\r\n", -1), QString("N1049 G01"));
    // The gutter holds five digits from the start: a hundred thousand lines need a wider one.
    QVERIFY(paintsAfterAppending(2000, 100000) > 0);
  }

  void linesDroppedBeforeAClearNeverShow() {
    auto form = makeForm();
    TransferDisplay& d = form->Host->display();
    d.appendEditorLine("N1");
    d.dropEditorLines();
    d.appendEditorLine("N2");
    d.flush();
    QCOMPARE(QString::fromStdString(form->RichEdit1->textUtf8()), QString("N2"));
  }

  void theEndOfATransferShowsEverythingAtOnce() {
    auto form = makeForm();
    form->Host->setTransferStatus(2, "送信完了");
    form->Host->setTransferStatus(1, "");
    form->Host->startFinishingTimer();
    QCOMPARE(form->StatusBar2->panel(2), QString::fromUtf8("送信完了"));
    form->Timer1->stop();

    form->Host->setDsrLamp(LampColor::Blue);
    form->Host->showTransferView(false);
    QVERIFY(form->LabeledEdit1->styleSheet().contains("blue"));
  }
};

QTEST_MAIN(TransferDisplayTest)
#include "transfer_display_test.moc"
