// Sends that stop. The NC's CAN during the data or before the start: the program then stays open
// (only a normal end closes it); the test ends it once the NC is done. A line lost during a pause
// and a text that the code cannot send: the unattended run ends with 1.
#include "e2e/e2e_support.h"

using namespace e2e;

class SendStopTest : public QObject {
  Q_OBJECT

  struct Outcome {
    QByteArray received;
    QString log;
    bool stillRunning = false;
  };

  Outcome stoppedSend(const QByteArray& program, const QStringList& ncSteps, const char* waitMs = "0") {
    Outcome o;
    ProgramHome home;
    NcSim nc(home.path());
    if (!nc.start(ncSteps)) return o;
    home.writeSettings({{"Send1", {{"Port", nc.port().toStdString()}, {"Speed", "5"}, {"Code", "0"},
                                   {"Signal", "0"}, {"StartChar", "1"}, {"EndChar", "0"}, {"CRLF_Type", "0"},
                                   {"InvTime", waitMs}}}});
    writeBytes(home.file("a.nc"), program);
    RunningProgram app(home, {"S=" + home.file("a.nc"), "N=1", "END"});
    nc.waitFinished(30000);
    o.received = nc.received();
    // The ending writes the log before it closes the port; the finishing timer runs 2 s later.
    o.stillRunning = !app.waitFinished(3500);
    o.log = QString::fromStdString(cp932::toUtf8(home.log("_S.log").toStdString()));
    return o;
  }

  // A text that the send refuses: nothing at all goes on the wire, the log names the reason and then
  // the error ending, the message says what it names, and the run ends with 1.
  void checkRefusedSend(const char* code, const QByteArray& program, const char* logged, const char* shown) {
    ProgramHome home;
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", "sendhex:11", "sleep:30000"}));
    home.writeSettings({{"Send1", {{"Port", nc.port().toStdString()}, {"Speed", "5"}, {"Code", code}, {"Signal", "0"},
                                   {"StartChar", "1"}, {"EndChar", "0"}, {"CRLF_Type", "0"}}}});
    writeBytes(home.file("prog.nc"), program);
    Run r = runProgram(home, {"S=" + home.file("prog.nc"), "N=1", "END"}, 20000);
    QVERIFY2(r.finished, "the program did not end by itself");
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);
    QTest::qWait(500);  // a byte still on its way would be in the record by now
    QCOMPARE(nc.received().toHex(' '), QByteArray());
    const QString log = QString::fromStdString(cp932::toUtf8(home.log("_S.log").toStdString()));
    QVERIFY2(log.endsWith("  " + QString::fromUtf8(logged) + "\n" + log.section('\n', -2, -2) + "\n"), qPrintable(log));
    QVERIFY2(log.section('\n', -2, -2).endsWith(QString::fromUtf8("  送信中にｴﾗｰが発生した為中止")), qPrintable(log));
    QVERIFY2(r.prompts.contains(QString::fromUtf8(shown)), qPrintable(r.prompts));
  }

 private slots:
  void canDuringAPauseStopsTheSendWithoutAClosingDc4() {
    // Longer than a pseudo-terminal holds (about 64 KB), so that the pause finds the send still
    // writing however fast the writer fills the line.
    LongProgram p(10000);
    Outcome o = stoppedSend(p.file, {"wait-open", "sleep:300", "rate:40000", "sendhex:11", "expect:5000",
                                     "sendhex:93", "sleep:300", "cancel", "rate:0", "wait-close"});
    QVERIFY2(o.stillRunning, qPrintable(o.log));
    QByteArray all = iso(p.sentAscii);
    QVERIFY(o.received.size() >= 5000);
    QVERIFY(o.received.size() < all.size());
    QCOMPARE(o.received.toHex(), all.left(o.received.size()).toHex());   // no DC4 after a CAN
    QVERIFY2(o.log.contains(QString::fromUtf8("  送信中止　ｴﾗｰ番号 ")), qPrintable(o.log));
    QVERIFY(!o.log.contains(QString::fromUtf8("  送信完了")));
  }

  // The NC cancels in the middle of the data without a pause before: it takes nothing more, so the
  // send stops there as at a CAN in a pause, and the run has not completed.
  void canOutsideAPauseStopsTheSendWithoutAClosingDc4() {
    LongProgram p(10000);
    Outcome o = stoppedSend(p.file, {"wait-open", "sleep:300", "rate:40000", "sendhex:11", "expect:5000", "cancel",
                                     "sleep:300", "rate:0", "wait-close"});
    QVERIFY2(o.stillRunning, qPrintable(o.log));   // a completed run would have closed with 0
    QByteArray all = iso(p.sentAscii);
    QVERIFY(o.received.size() >= 5000);
    QVERIFY2(o.received.size() < all.size() / 2, qPrintable(QString::number(o.received.size())));
    QCOMPARE(o.received.toHex(), all.left(o.received.size()).toHex());   // no DC4 after a CAN
    const QString last = o.log.section('\n', -2, -2);
    QVERIFY2(QRegularExpression(QString::fromUtf8("  送信中止　ｴﾗｰ番号 101[46]$")).match(last).hasMatch(),
             qPrintable(o.log));
    QVERIFY(!o.log.contains(QString::fromUtf8("  送信完了")));
  }

  // The same CAN while the send waits after a character, with the longest wait the set allows: the
  // send stops then, not when the wait would end (never, for this run).
  void canDuringTheWaitAfterACharacterStopsTheSend() {
    const QByteArray program = "O1000\r\nG01X10.\r\nM30\r\n";
    Outcome o = stoppedSend(program, {"wait-open", "sleep:300", "sendhex:11", "sleep:1000", "cancel", "wait-close"},
                            "2147483647");
    QVERIFY2(o.stillRunning, qPrintable(o.log));
    const QByteArray all = iso("\n%O1000\nG01X10.\nM30\n\n%");
    QVERIFY2(!o.received.isEmpty() && o.received.size() < 8, qPrintable(o.received.toHex(' ')));
    QCOMPARE(o.received.toHex(' '), all.left(o.received.size()).toHex(' '));   // no DC4 after a CAN
    QVERIFY2(o.log.section('\n', -2, -2).endsWith(QString::fromUtf8("  送信中止　ｴﾗｰ番号 1014")), qPrintable(o.log));
    QVERIFY(!o.log.contains(QString::fromUtf8("  送信完了")));
  }

  void canBeforeTheStartStopsTheSendWithADc4() {
    Outcome o = stoppedSend("O1000\r\nM30\r\n", {"wait-open", "sleep:300", "cancel", "wait-close"});
    QVERIFY(o.stillRunning);
    QCOMPARE(o.received.toHex(' '), QByteArray("14"));
    QVERIFY2(o.log.endsWith(QString::fromUtf8("  NC機からの開始信号待ち\n") + o.log.section('\n', -2, -2) + "\n"),
             qPrintable(o.log));
    QVERIFY2(o.log.section('\n', -2, -2).endsWith(QString::fromUtf8("  送信中止　ｴﾗｰ番号 1003")), qPrintable(o.log));
  }

  // The NC pauses and its side of the line goes (an adapter pulled; here the simulated NC ends and
  // its pseudo-terminal closes): the send ends at once as on a lost line.
  void aLineLostDuringAPauseEndsTheSend() {
    LongProgram p(10000);
    ProgramHome home;
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", "rate:40000", "sendhex:11", "expect:5000", "sendhex:93", "sleep:300"}));
    home.writeSettings({{"Send1", {{"Port", nc.port().toStdString()}, {"Speed", "5"}, {"Code", "0"}, {"Signal", "0"},
                                   {"StartChar", "1"}, {"EndChar", "0"}, {"CRLF_Type", "0"}}}});
    writeBytes(home.file("a.nc"), p.file);
    Run r = runProgram(home, {"S=" + home.file("a.nc"), "N=1", "END"}, 20000);
    const QString log = QString::fromStdString(cp932::toUtf8(home.log("_S.log").toStdString()));
    QVERIFY2(r.finished, "the program still waits for the lost line");
    QCOMPARE(r.exitStatus, QProcess::NormalExit);
    QCOMPARE(r.exitCode, 1);
    QVERIFY2(log.endsWith(QString::fromUtf8("  NC機との回線が切断された為中止\n") + log.section('\n', -2, -2) + "\n"),
             qPrintable(log));
    QVERIFY2(log.section('\n', -2, -2).endsWith(QString::fromUtf8("  送信中にｴﾗｰが発生した為中止")), qPrintable(log));
  }

  // A wave dash (U+301C, as an input method types it) in a program read from a UTF-8 file would reach
  // the NC as "?".
  void aSendRefusesACharacterThatShiftJisLacks() {
    checkRefusedSend("0", "\xEF\xBB\xBFO9000\r\nG01X10.(A\xE3\x80\x9C" "B)\r\nM30\r\n",
                     "Shift-JISで表せない文字｢U+301C｣(2行目)の為送信中止", "Shift-JISで表せない文字｢〜｣があります｡(2行目)");
  }

  // EIA has no code for "#": sent, G65P9010A#1 would reach the NC as G65P9010A1.
  void anEiaSendRefusesACharacterWithoutAnEiaCode() {
    checkRefusedSend("1", "O9000\r\nG65P9010A#1\r\nM30\r\n", "EIAｺｰﾄﾞにない文字｢#｣(2行目)の為送信中止",
                     "EIAｺｰﾄﾞで送信できない文字｢#｣があります｡(2行目)");
  }
};

QTEST_MAIN(SendStopTest)
#include "send_stop_test.moc"
