// A long receive that the program holds back with DC3 and lets go on with DC1, appended to the file
// in chunks.
#include "e2e/e2e_support.h"

using namespace e2e;

class ReceiveLongTest : public QObject {
  Q_OBJECT

  void longReceive(const QString& ncStep, bool ncHonoursPause) {
    ProgramHome home;
    QByteArray sent = "%\n", stored;
    for (int i = 1; i <= 3500; ++i) {
      QByteArray line = "N" + QByteArray::number(i) + " G01 X" + QByteArray::number(i % 97) + ". Y-" +
                        QByteArray::number(i % 31) + ".5";
      sent += line + "\n";
      stored += line + "\r\n";
    }
    sent += "%\n";
    writeBytes(home.file("stream.bin"), iso(sent));
    NcSim nc(home.path());
    QVERIFY(nc.start({"wait-open", "sleep:300", ncStep + home.file("stream.bin"), "wait-close"}));
    home.writeSettings({{"Read1", receiveKeys(nc.port(), "3")}});
    Run r = runProgram(home, {"R=" + home.file("long.nc"), "N=1", "END"});
    QVERIFY2(r.finished, "the program did not end by itself");
    QVERIFY(nc.waitFinished());
    QCOMPARE(nc.exitCode(), 0);
    QByteArray file = readAll(home.file("long.nc"));
    QCOMPARE(file.size(), stored.size());
    QVERIFY(file == stored);
    // The program paused the NC (DC3 as 0x93 in ISO) and let it go on (DC1) at least once, and
    // closed with DC4.
    QByteArray toNc = nc.received();
    if (ncHonoursPause) QVERIFY2(toNc.count('\x93') >= 1 && toNc.count('\x11') >= 1, toNc.toHex(' ').constData());
    QCOMPARE(toNc.right(1), QByteArray("\x14"));
  }

 private slots:
  void longProgramWithFlowControlAndSeveralAppends() { longReceive("stream:", true); }

  // An NC that does not stop on DC3: the line's own queue takes what comes meanwhile.
  void longProgramFromAnNcThatIgnoresThePause() { longReceive("sendfile:", false); }

};

QTEST_MAIN(ReceiveLongTest)
#include "receive_long_test.moc"
