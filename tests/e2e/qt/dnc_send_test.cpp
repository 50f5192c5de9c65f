// DNC sends with the real program: "S=<file> N=1 END" with a set in DNC mode feeds the simulated
// NC from the first program of the text (the unattended DNC dialog takes it), following calls,
// repeats, returns and GOTO jumps. The NC must receive exactly the expected bytes, and "_D.log"
// must tell what happened.
#include "e2e/e2e_support.h"

using namespace e2e;

namespace {

struct Outcome {
  QByteArray received;
  QStringList log;     // the lines of "_D.log" without their date and time
  QString prompts;
  bool endedByItself = false;
  Run run;   // the program's exit
};

// The set: ISO, the NC's DC1 starts, start code "%", end code line end + "%", LF, DNC on.
Outcome runDnc(const QByteArray& text, bool normalEnd, const QByteArray& mainIni = {}) {
  Outcome o;
  ProgramHome home;
  NcSim nc(home.path());
  if (!nc.start({"wait-open", "sleep:300", "sendhex:11", "wait-close"})) return o;
  home.writeSettings({{"Send1", {{"Port", nc.port().toStdString()}, {"Speed", "5"}, {"Code", "0"},
                                 {"Signal", "0"}, {"StartChar", "1"}, {"EndChar", "0"}, {"CRLF_Type", "0"},
                                 {"DNC_Send", "1"}}}});
  if (!mainIni.isEmpty()) writeBytes(home.file("TesvoV3.INI"), mainIni);
  writeBytes(home.file("a.nc"), text);
  RunningProgram app(home, {"S=" + home.file("a.nc"), "N=1", "END"});
  nc.waitFinished(30000);
  o.received = nc.received();
  // A normal end closes the program; an aborted one leaves it open (the finishing timer runs 2 s
  // after the log is written).
  o.endedByItself = app.waitFinished(normalEnd ? 30000 : 3500);
  app.stop();
  o.run = app.result();
  o.prompts = o.run.prompts;
  const QString log = QString::fromStdString(cp932::toUtf8(home.log("_D.log").toStdString()));
  QRegularExpression stamp("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}:\\d{2}(  .*)$");
  for (const QString& line : log.split('\n', Qt::SkipEmptyParts)) {
    QRegularExpressionMatch m = stamp.match(line);
    o.log << (m.hasMatch() ? m.captured(1) : "<no date> " + line);
  }
  return o;
}

QString u(const char* s) { return QString::fromUtf8(s); }

// The log lines from the first one equal to `from` on.
QStringList linesFrom(const QStringList& log, const QString& from) {
  const qsizetype i = log.indexOf(from);
  return i < 0 ? QStringList{"<missing> " + from} : log.mid(i);
}

}  // namespace

class DncSendTest : public QObject {
  Q_OBJECT

  static void compareWire(const Outcome& o, const QByteArray& ascii) {
    QCOMPARE(o.received.toHex(' '), iso(ascii).toHex(' '));
  }

 private slots:
  void callsRepeatsJumpsAndComments() {
    const QByteArray text =
        "%\r\n"
        "O0001(MAIN)\r\n"
        "N1 G90 M98 P1000\r\n"     // a call whose remainder G90 goes out with the next sent line
        "M98 P2000 L2\r\n"         // twice
        "(M98 P3000) G04 X1.\r\n"  // a call inside a comment is an ordinary line
        "G01 X10 (END M30)\r\n"    // so is an end word inside a comment
        "GOTO 20\r\n"
        "N10 M30\r\n"
        "N20 X20\r\n"
        "M98 P4000\r\n"            // which calls 5000: two deep
        "GOTO 10\r\n"              // backwards
        "O1000\r\n"
        "G00 Z5\r\n"
        "M99\r\n"
        "O2000\r\n"
        "X2\r\n"
        "M99\r\n"
        "O4000\r\n"
        "Y4\r\n"
        "M98 P5000\r\n"
        "Y44\r\n"
        "M99\r\n"
        "O5000\r\n"
        "Z5\r\n"
        "M99\r\n"
        "%\r\n";
    Outcome o = runDnc(text, true);
    QVERIFY2(o.endedByItself, qPrintable(o.log.join('\n')));
    QCOMPARE(o.run.exitStatus, QProcess::NormalExit);
    QCOMPARE(o.run.exitCode, 0);
    compareWire(o, "\n%O0001(MAIN)\nG00 Z5G90\nX2\nX2\n(M98 P3000) G04 X1.\nG01 X10 (END M30)\nN20 X20\nY4\nZ5\n"
                   "Y44\nN10 M30\n\n%");
    QVERIFY2(o.log.size() > 9, qPrintable(o.log.join('\n')));
    QCOMPARE(o.log.mid(0, 2), (QStringList{u("  送信"), u("  DNC送信")}));
    QVERIFY(o.log[2].startsWith(u("  送信ﾌｧｲﾙ名は")) && o.log[2].endsWith("/a.nc"));
    const QStringList tail = linesFrom(o.log, u("  送信ｺｰﾄﾞはISOｺｰﾄﾞ"));
    QCOMPARE(tail.mid(0, 4), (QStringList{u("  送信ｺｰﾄﾞはISOｺｰﾄﾞ"), u("  NC機からの開始信号待ち"),
                                          u("  NC機より送信開始信号を受信"), u("  DNC送信開始")}));
    QCOMPARE(tail.size(), 6);
    QVERIFY2(QRegularExpression(u("^  経過時間 0:00:0\\d$")).match(tail[4]).hasMatch(), qPrintable(tail[4]));
    QCOMPARE(tail[5], u("  DNC送信完了"));
    QVERIFY2(o.prompts.isEmpty(), qPrintable(o.prompts));
  }

  void optionReturnAndAnM99AtLevelZero() {
    const QByteArray text =
        "O0001\r\n"
        "M98 P1000 L3\r\n"
        "X1\r\n"
        "M99\r\n"  // level 0: the run ends here
        "X9\r\n"
        "O1000\r\n"
        "Y1\r\n"
        "M30\r\n"  // returns at once with the option, the passes left are dropped
        "Y9\r\n";
    Outcome o = runDnc(text, true, "[Options]\r\nop15=Y\r\n");
    QVERIFY2(o.endedByItself, qPrintable(o.log.join('\n')));
    compareWire(o, "\n%O0001\nY1\nX1\n\n%");
    QCOMPARE(o.log.last(), u("  DNC送信完了"));
  }

  void aProgramThatIsNotFoundAbortsWithItsStep() {
    Outcome o = runDnc("O0001\r\nX1\r\nM98 P7777\r\nX2\r\nO1000\r\nM99\r\n", false);
    QVERIFY(!o.endedByItself);
    compareWire(o, "\n%O0001\nX1\n\x14");
    QVERIFY2(o.log.size() >= 2, qPrintable(o.log.join('\n')));
    const QString named = u(" 3行目 \"M98 P7777\" の番号 \"7777\"");
    QCOMPARE(o.log.mid(o.log.size() - 2),
             (QStringList{u("  ﾌﾟﾛｸﾞﾗﾑが見当たりません") + named, u("  送信中止　ｴﾗｰ番号 3026")}));
    QVERIFY2(o.prompts.contains(u("ﾌﾟﾛｸﾞﾗﾑが見当たりません?") + named + u("\\n送信を中止します｡")), qPrintable(o.prompts));
  }

  // Whatever blanks the P word holds, only the rest of the call line follows the sub's first line;
  // with comments sent (op7 = Y) the rest goes in front of the comment that ends that line.
  void callWordsStayOffTheWire() {
    const QByteArray text =
        "O0001\r\n"
        "M98 P 100\r\n"
        "N1 G90 M98 P200 ;SUB A\r\n"
        "M30\r\n"
        "O100\r\n"
        "Y1\r\n"
        "M99\r\n"
        "O200\r\n"
        "Y2;note\r\n"
        "M99\r\n";
    Outcome o = runDnc(text, true, "[Options]\r\nop7=Y\r\n");
    QVERIFY2(o.endedByItself, qPrintable(o.log.join('\n')));
    compareWire(o, "\n%O0001\nY1\nY2G90;note\nM30\n\n%");
    QCOMPARE(o.log.last(), u("  DNC送信完了"));
  }

  // GOTOs that come round with no line sent would feed nothing for ever: the run ends through the
  // abort with the GOTO's step, the line named in the log and in the message.
  void aGotoLoopThatSendsNothingEnds_data() {
    QTest::addColumn<QByteArray>("loop");
    QTest::addColumn<QString>("named");
    QTest::newRow("onto itself") << QByteArray("N10 GOTO 10\r\n") << u("3行目 \"N10 GOTO 10\"");
    QTest::newRow("macro wait") << QByteArray("N10 IF[#1000EQ0]GOTO10\r\n") << u("3行目 \"N10 IF[#1000EQ0]GOTO10\"");
    QTest::newRow("two lines") << QByteArray("N10 GOTO 20\r\nN20 GOTO 10\r\n") << u("3行目 \"N10 GOTO 20\"");
  }
  void aGotoLoopThatSendsNothingEnds() {
    QFETCH(QByteArray, loop);
    QFETCH(QString, named);
    Outcome o = runDnc("O0001\r\nX1\r\n" + loop + "M30\r\n", false);
    compareWire(o, "\n%O0001\nX1\n\x14");
    QVERIFY2(o.log.size() >= 2, qPrintable(o.log.join('\n')));
    QCOMPARE(o.log.mid(o.log.size() - 2),
             (QStringList{"  " + named + u(" から送信する行の無いﾙｰﾌﾟの為中止"), u("  送信中止　ｴﾗｰ番号 3027")}));
    QVERIFY2(o.prompts.contains(named + u(" から送信する行が無いままﾙｰﾌﾟします｡")), qPrintable(o.prompts));
  }

  // A call that cannot be read is refused with its line and what could not be read; the
  // unattended run ends.
  void anUnreadableCallEndsTheUnattendedRun_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QString>("named");
    QTest::newRow("L without digits") << QByteArray("O0001\r\nX1\r\nM98 P200 ;CALL\r\nM30\r\nO200\r\nM99\r\n")
                                      << u("3行目 \"M98 P200 ;CALL\" の繰返し回数 \"L\" が読めません");
    QTest::newRow("header with text") << QByteArray("O0001\r\nX1\r\nM98 P4000\r\nM30\r\nO4000 MAIN\r\nM99\r\n")
                                      << u("5行目 \"O4000 MAIN\" の番号 \"4000 MAIN\" が読めません");
  }
  void anUnreadableCallEndsTheUnattendedRun() {
    QFETCH(QByteArray, text);
    QFETCH(QString, named);
    Outcome o = runDnc(text, true);
    QVERIFY2(o.endedByItself, qPrintable(o.log.join('\n')));
    QCOMPARE(o.run.exitStatus, QProcess::NormalExit);
    QCOMPARE(o.run.exitCode, 1);   // the run did not complete
    compareWire(o, "\n%O0001\nX1\n");
    QVERIFY2(o.log.size() >= 2, qPrintable(o.log.join('\n')));
    QCOMPARE(o.log.mid(o.log.size() - 2), (QStringList{"  " + named, u("  DNC送信中にｴﾗｰが発生した為中止")}));
    QVERIFY2(o.prompts.contains(named + u("｡\\n送信を中止します｡")), qPrintable(o.prompts));
  }

  void aTenthNestedCallIsRefused() {
    QByteArray text = "O0001\r\nX0\r\nM98 P2\r\nM30\r\n";
    for (int n = 2; n <= 11; ++n)
      text += "O" + QByteArray::number(n) + "\r\nX" + QByteArray::number(n) + "\r\nM98 P" + QByteArray::number(n + 1) +
              "\r\nM99\r\n";
    Outcome o = runDnc(text, false);
    QVERIFY(!o.endedByItself);
    // Nine calls nest: programs 2 to 10 send their first line, the tenth call is refused.
    QByteArray wire = "\n%O0001\nX0\n";
    for (int n = 2; n <= 10; ++n) wire += "X" + QByteArray::number(n) + "\n";
    compareWire(o, wire + "\x14");
    QCOMPARE(o.log.mid(o.log.size() - 2),
             (QStringList{u("  ｻﾌﾞﾌﾟﾛｸﾞﾗﾑの呼出しが9重を超えた為中止"), u("  送信中止　ｴﾗｰ番号 3026")}));
  }
};

QTEST_MAIN(DncSendTest)
#include "dnc_send_test.moc"
